// Sizes of the desktop the program's windows are shown on.
#pragma once

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
// The size a maximized window gets on the primary screen: the screen less the desktop's panels.
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;

// The metric in pixels; 0 for an unknown index or before the window system runs.
int GetSystemMetrics(int index);

// How much larger than usual the desktop's text is, in thousandths: 1000 for a desktop font of
// up to 10 points (and before the window system runs), 1600 for a 16-point font. Text the
// program sizes in pixels of its own (the map's labels) follows it.
int DesktopTextScale();
// `pixels` scaled by DesktopTextScale, rounded to the nearest pixel.
int ScaledForDesktopText(int pixels);
