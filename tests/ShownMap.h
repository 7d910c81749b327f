// Looking at the map a running program shows: the tile of an entry by its name, and the items
// a tile's context menu grays.
#pragma once

#include "platform/Menu.h"
#include "view/FolderView.h"

#include <cstring>
#include <vector>

// The first tile of the map with that name; null when none has it.
inline Tile* TileNamed(const CFolderView& view, const char* name) {
    for (Tile* t = view.tileHead; t != nullptr; t = t->next)
        if (t->name != nullptr && std::strcmp(t->name, name) == 0)
            return t;
    return nullptr;
}

// The ids of the grayed items of the context menu a right click on `tile` opens, in the
// menu's order; the menu is not shown and nothing is chosen.
inline std::vector<UINT> GrayedMenuItems(CFolderView& view, const Tile* tile) {
    std::vector<UINT> grayed;
    SetPopupMenuTrackerForTesting([&grayed](const CMenu& menu, CPoint, CWnd*) -> UINT {
        for (int i = 0; i < menu.GetMenuItemCount(); ++i)
            if (menu.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED)
                grayed.push_back(menu.GetMenuItemID(i));
        return 0;
    });
    view.ShowContextMenu(tile, CPoint(tile->x + 2, tile->y + 2));
    SetPopupMenuTrackerForTesting({});
    return grayed;
}
