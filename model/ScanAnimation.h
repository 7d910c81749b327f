// The four pictures of the scan animation (resources 114 to 117: a drive, folders and a
// magnifying glass searching them), loaded as the application keeps them for the progress
// dialog (see model/FolderDialog.h).
#pragma once

#include "platform/Types.h"

class CBitmap;

constexpr UINT kScanBitmapIds[4] = {114, 115, 116, 117};

// Loads frames 0 to 3 into `frames` (an array of four) and fits them to the desktop: their
// greys become its 3-D colours, and the colour of each picture's top-left pixel, its backdrop,
// becomes the dialog background (the 3-D face), so the picture sits on the dialog without a
// box. Returns how many of the four loaded; a frame that failed stays invalid.
int LoadScanBitmaps(CBitmap* frames);
