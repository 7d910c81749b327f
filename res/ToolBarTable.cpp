/*
 * Holds the main toolbar's buttons in display order and finds a toolbar by number, returning a
 * pointer into constant data that lives as long as the program.
 */
#include "res/ToolBarTable.h"

#include "res/Commands.h"

namespace {
// Toolbar 103: the main window's buttons; images 44 x 15 in bitmap 103, one per button.
const ToolBarItem kMainToolBar[] = {
    {ID_FILE_OPEN, "Open"},
    {ID_RESCAN_DRIVE, "Reload"},
    {0, nullptr},
    {ID_ZOOM_FULL, "Zoom Full"},
    {ID_ZOOM_IN, "Zoom In"},
    {ID_ZOOM_OUT, "Zoom Out"},
    {0, nullptr},
    {ID_SHOW_FREE_SPACE, "Free Space"},
    {ID_SHOW_GROWTH, "Growth"},
    {0, nullptr},
    {ID_RUN_OPEN, "Run or Open"},
    {ID_DELETE, "Delete"},
    {0, nullptr},
    {ID_SETTINGS, "Setup"},
    {0, nullptr},
    {ID_APP_ABOUT, "About"},
};

// The count includes separators: 16 entries here, of which 11 are buttons, so an entry's index is
// not its image's index in the bitmap.
const ToolBarResource kToolBars[] = {
    {103, 103, 44, 15, kMainToolBar,
     static_cast<int>(sizeof kMainToolBar / sizeof kMainToolBar[0])},
};
} // namespace

const ToolBarResource* FindToolBarResource(int id) {
    for (const ToolBarResource& t : kToolBars)
        if (t.id == id)
            return &t;
    return nullptr;
}
