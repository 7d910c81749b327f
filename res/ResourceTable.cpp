#include "res/ResourceTable.h"

#include "res/icon100.xpm"
#include "res/toolbar103.xpm"
#include "res/scan114.xpm"
#include "res/scan115.xpm"
#include "res/scan116.xpm"
#include "res/scan117.xpm"

namespace {
struct XpmEntry {
    int id;
    const char* const* xpm;
};

const XpmEntry kPictures[] = {
    {100, icon100_xpm},
    {103, toolbar103_xpm},
    // The scan animation, frames 0 to 3 (drawn by scripts/make-scan-frames-xpm.py).
    {114, scan114_xpm},
    {115, scan115_xpm},
    {116, scan116_xpm},
    {117, scan117_xpm},
};
} // namespace

const char* const* FindXpmResource(int id) {
    for (const XpmEntry& e : kPictures)
        if (e.id == id)
            return e.xpm;
    return nullptr;
}
