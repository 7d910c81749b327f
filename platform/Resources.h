// Pictures of the program's resources by number, as the layer loads them. Layer-internal.
#pragma once

#include <QImage>

// A null image when the program has no picture with that number.
QImage LoadResourceImage(int id);
