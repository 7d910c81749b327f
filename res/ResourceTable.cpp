/*
 * Finds a compiled-in picture by number and scale; the included XPM files define the arrays that
 * kPictures points to, and callers get those arrays themselves, not copies.
 */
#include "res/ResourceTable.h"

#include "res/icon100.xpm"
#include "res/scan114-2x.xpm"
#include "res/scan114.xpm"
#include "res/scan115-2x.xpm"
#include "res/scan115.xpm"
#include "res/scan116-2x.xpm"
#include "res/scan116.xpm"
#include "res/scan117-2x.xpm"
#include "res/scan117.xpm"
#include "res/toolbar103-2x.xpm"
#include "res/toolbar103.xpm"

namespace {
struct XpmEntry {
    int id;
    const char* const* xpm;
    const char* const* xpm2x; // the same drawing at twice the resolution, or null
};

const XpmEntry kPictures[] = {
    {100, icon100_xpm, nullptr},
    {103, toolbar103_xpm, toolbar103_2x_xpm},
    // The scan animation, frames 0 to 3 (drawn by scripts/make-scan-frames-xpm.py).
    {114, scan114_xpm, scan114_2x_xpm},
    {115, scan115_xpm, scan115_2x_xpm},
    {116, scan116_xpm, scan116_2x_xpm},
    {117, scan117_xpm, scan117_2x_xpm},
};
} // namespace

// A known number can still give null: 100 has no double-size drawing, so (100, 2) yields null
// while (100, 1) yields the icon. Scales other than 1 and 2 give null too.
const char* const* FindXpmResource(int id, int scale) {
    for (const XpmEntry& e : kPictures)
        if (e.id == id)
            return scale == 2 ? e.xpm2x : scale == 1 ? e.xpm : nullptr;
    return nullptr;
}
