// CMenu: a popup menu, built item by item and shown at a point of the screen for a window that
// owns it. Items are text items (with an id, and optionally grayed, checked or the default
// item, which shows bold) and separators; "&" in a text marks the item's access key.
//
// A menu object holds its items until DestroyMenu or its end; the item queries below answer
// for a menu that is not made (or an index out of range) as noted at each.
#pragma once

#include "platform/Types.h"

#include <functional>
#include <string>
#include <vector>

// Item flags and states, as the window system numbers them.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MFT_STRING = MF_STRING;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_CHECKED = MF_CHECKED;
constexpr UINT MFS_DEFAULT = 0x1000;

// Which members of a MENUITEMINFO are given.
constexpr UINT MIIM_STATE = 0x0001;
constexpr UINT MIIM_ID = 0x0002;
constexpr UINT MIIM_CHECKMARKS = 0x0008;
constexpr UINT MIIM_TYPE = 0x0010;

// TrackPopupMenuEx flags.
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_RETURNCMD = 0x0100;

struct MENUITEMINFO {
    UINT cbSize = sizeof(MENUITEMINFO);
    UINT fMask = 0;
    UINT fType = MFT_STRING;
    UINT fState = 0;
    UINT wID = 0;
    void* hSubMenu = nullptr;
    void* hbmpChecked = nullptr; // check-mark pictures: the desktop's own are always used
    void* hbmpUnchecked = nullptr;
    std::uintptr_t dwItemData = 0;
    const char* dwTypeData = nullptr; // the text of an MFT_STRING item
    UINT cch = 0;                     // its length
};

class CWnd;

class CMenu {
public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    ~CMenu() = default;

    // Makes an empty popup menu; false when this object holds one already.
    bool CreatePopupMenu();
    // Forgets the menu and its items; false when there was none.
    bool DestroyMenu();
    bool IsMenu() const { return m_made; }

    // Inserts the item before item `item` (a position with `byPosition`; an id otherwise); a
    // position at or past the end appends. False without a menu, or for an id no item has.
    bool InsertMenuItem(UINT item, const MENUITEMINFO* info, bool byPosition);

    // -1 without a menu.
    int GetMenuItemCount() const;
    // The item's id: 0 for a separator, 0xFFFFFFFF out of range.
    UINT GetMenuItemID(int position) const;
    // MF_SEPARATOR, MF_GRAYED and MF_CHECKED of the item at `position` (MF_BYPOSITION in
    // `flags`); 0xFFFFFFFF out of range.
    UINT GetMenuState(UINT position, UINT flags) const;
    // The item's text with its "&" marks; empty for a separator or out of range.
    std::string GetMenuString(UINT position, UINT flags) const;
    // The default item's id (or position with `byPosition`); 0xFFFFFFFF when there is none.
    UINT GetMenuDefaultItem(bool byPosition) const;

    // Shows the menu with its top-left corner at the screen point (x, y) and waits until the
    // user chooses an item or dismisses the menu. The chosen item's id is sent to `owner` as a
    // command (OnCommand), unless `flags` hold TPM_RETURNCMD: then it is returned instead.
    // Returns the id with TPM_RETURNCMD (0: nothing chosen), else non-zero when the menu was
    // shown. Nothing is sent to an owner whose window ended while the menu was up.
    UINT TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner);

private:
    struct Item {
        UINT id;
        UINT type;
        UINT state;
        std::string text;
    };
    const Item* ItemAt(UINT position, UINT flags) const;

    bool m_made = false;
    std::vector<Item> m_items;
};

// Tests replace the showing of popup menus: the function gets the menu, the screen point and
// the owner and returns the id of the item "chosen" (0 for none). Empty restores the real one.
void SetPopupMenuTrackerForTesting(
    std::function<UINT(const CMenu& menu, CPoint screenPoint, CWnd* owner)> tracker);
