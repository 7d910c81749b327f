// The mouse, the context menu and the keyboard of the map. Commands go to the frame, which
// hands them to the application object, as the toolbar's do.
#include "view/FolderView.h"

#include "model/FolderTree.h"
#include "model/GrowthTree.h"
#include "res/Commands.h"
#include "view/AppSettings.h"

void CFolderView::OnLButtonDown(UINT, CPoint point) {
    Select(HitTest(point.x, point.y));
}

void CFolderView::OnLButtonDblClk(UINT, CPoint point) {
    Tile* tile = HitTest(point.x, point.y);
    Select(tile);
    if (tile == nullptr)
        return;
    if ((tile->flags & TILE_FOLDER) != 0)
        ZoomIn(tile);
    else
        OpenTile(tile);
}

void CFolderView::OnRButtonUp(UINT, CPoint point) {
    Tile* tile = HitTest(point.x, point.y);
    Select(tile);
    ShowContextMenu(tile, point);
}

void CFolderView::AppendMenuEntry(CMenu* menu, UINT id, const char* text, bool check, bool grayed,
                                  bool isDefault) {
    MENUITEMINFO info;
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_CHECKMARKS | MIIM_TYPE;
    info.fType = text != nullptr ? MFT_STRING : MFT_SEPARATOR;
    info.dwTypeData = text;
    info.cch = text != nullptr ? static_cast<UINT>(std::char_traits<char>::length(text)) : 0;
    info.fState =
        (isDefault ? MFS_DEFAULT : 0) | (check ? MFS_CHECKED : 0) | (grayed ? MFS_GRAYED : 0);
    info.wID = text != nullptr ? id : 0;
    menu->InsertMenuItem(static_cast<UINT>(menu->GetMenuItemCount()), &info, true);
}

// Built anew each time, so the grayed states and the check mark are those of this moment.
void CFolderView::ShowContextMenu(const Tile* tile, CPoint point) {
    const bool none = tile == nullptr;
    // The entries of a tree read from a scan file are not on this machine.
    const bool imported = GetTree() != nullptr && GetTree()->IsImported();
    const bool noDelete =
        none || imported || (settings != nullptr && settings->disable_delete != 0);
    // The free space is no folder one could scan.
    bool overFreeSpace = false;
    for (const Tile* t = tileHead; t != nullptr; t = t->next)
        if ((t->flags & TILE_SPECIAL) != 0 && t->x < point.x && point.x < t->x + t->width &&
            t->y < point.y && point.y < t->y + t->height)
            overFreeSpace = true;
    const bool noRescanFolder = imported || overFreeSpace || FolderToRescan() == nullptr;
    ClientToScreen(&point);
    CMenu menu;
    menu.CreatePopupMenu();
    AppendMenuEntry(&menu, ID_ZOOM_IN, "Zoom &In", false, none, true);
    AppendMenuEntry(&menu, ID_ZOOM_OUT, "Zoom &Out", false, none, false);
    AppendMenuEntry(&menu, ID_ZOOM_FULL, "Zoom &Full", false, none, false);
    AppendMenuEntry(&menu, 0, nullptr, false, false, false);
    AppendMenuEntry(&menu, ID_RUN_OPEN, "&Run / Open", false, none || imported, false);
    AppendMenuEntry(&menu, ID_DELETE, "&Delete", false, noDelete, false);
    AppendMenuEntry(&menu, 0, nullptr, false, false, false);
    AppendMenuEntry(&menu, ID_FILE_OPEN, "&Open Drive...", false, false, false);
    AppendMenuEntry(&menu, ID_RESCAN_DRIVE, "&Rescan Drive", false, imported, false);
    AppendMenuEntry(&menu, ID_RESCAN_FOLDER, "Rescan &Folder", false, noRescanFolder, false);
    const bool noFreeSpace = GetTree() == nullptr || !GetTree()->HasFreeSpaceEntry();
    AppendMenuEntry(&menu, ID_SHOW_FREE_SPACE, "&Show Free Space",
                    showFreeSpace != 0 && !noFreeSpace, noFreeSpace, false);
    const bool noTree = GetTree() == nullptr || GetTree()->GetRoot() == nullptr;
    AppendMenuEntry(&menu, ID_SHOW_GROWTH, "Show &Growth", GetGrowthTree() != nullptr, noTree,
                    false);
    if (CWnd* frame = GetFrame())
        menu.TrackPopupMenuEx(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, frame);
    menu.DestroyMenu();
}

// The keys the frame hands to the map wherever the focus is; the rest go up to the frame.
void CFolderView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (!HandleKey(key))
        CFreeView::OnKeyDown(key, repeat, flags);
}

// Keys for what the mouse does on the map. None deletes anything.
bool CFolderView::HandleKey(UINT key) {
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    switch (key) {
    case VK_RETURN:
        if (selectedTile != nullptr && (selectedTile->flags & TILE_FOLDER) != 0) {
            if (CWnd* frame = GetFrame())
                frame->SendCommand(ID_ZOOM_IN);
        } else {
            OpenTile(selectedTile);
        }
        return true;
    case VK_ESCAPE:
        Select(nullptr);
        return true;
    case VK_F10:
        if (!shift)
            return false;
        ShowContextMenu(selectedTile, MenuAnchor());
        return true;
    case VK_APPS:
        ShowContextMenu(selectedTile, MenuAnchor());
        return true;
    default:
        return false;
    }
}

// Where a context menu opened from the keyboard appears: in the selected tile, at its label
// (a folder's title strip, a file's centre), or at the top left of the map.
CPoint CFolderView::MenuAnchor() const {
    const Tile* t = selectedTile;
    if (t == nullptr)
        return CPoint(8, 8);
    if ((t->flags & TILE_FOLDER) != 0)
        return CPoint(t->x + 8, t->y + 8);
    return CPoint(t->x + t->width / 2, t->y + t->height / 2);
}
