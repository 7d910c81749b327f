#include "res/ResourceTable.h"

#include "res/icon100.xpm"
#include "res/toolbar103.xpm"

namespace {
struct XpmEntry {
    int id;
    const char* const* xpm;
};

const XpmEntry kPictures[] = {
    {100, icon100_xpm},
    {103, toolbar103_xpm},
};
} // namespace

const char* const* FindXpmResource(int id) {
    for (const XpmEntry& e : kPictures)
        if (e.id == id)
            return e.xpm;
    return nullptr;
}
