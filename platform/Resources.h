// Pictures of the program's resources by number, as the layer loads them. Layer-internal.
#pragma once

#include <QImage>

// A null image when the program has no picture with that number.
QImage LoadResourceImage(int id);
// The picture drawn for a screen of that density (device pixels per unit), its device pixel
// ratio set; the plain picture where the program has none drawn for it.
QImage LoadResourceImage(int id, int scale);
// Device pixels per unit of the primary screen (1 or 2), 1 before the window system runs.
int ScreenScale();
