// CToolBar: a fixed row of picture buttons along the top of a frame, loaded from one of the
// program's toolbar resources (a list of commands with separators and a bitmap holding one
// image per button side by side). A click on an enabled button sends the button's command to
// the bar's parent window (its OnCommand). The bar shows no tooltips and cannot be docked,
// moved or floated; its owner places it.
//
// A button's enabled state changes only through EnableButton and its pressed state only
// through SetButtonStyle: clicking a button never toggles it by itself.
#pragma once

#include "platform/Wnd.h"

#include <vector>

// Bar styles.
constexpr DWORD CBRS_BORDER_BOTTOM = 0x00000800; // an etched line along the bottom edge
constexpr DWORD CBRS_ALIGN_TOP = 0x00001000;

// Button styles: the kind in the low word, the state in the high word.
constexpr UINT TBBS_BUTTON = 0x00000000;
constexpr UINT TBBS_SEPARATOR = 0x00000001;
constexpr UINT TBBS_PRESSED = 0x00020000;

class CToolBar : public CWnd {
    QM_DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;

    // Creates the empty bar as a child of `parent` with the styles (WS_CHILD, WS_VISIBLE and
    // CBRS_ flags) and the child-window id. False when the parent has no window.
    bool Create(CWnd* parent, DWORD style, UINT id);
    // Replaces the buttons by those of toolbar resource `id`, all enabled and not pressed.
    // False (the bar unchanged) without a window, without such a resource, or when its bitmap
    // is missing or holds fewer images than the resource has buttons.
    bool LoadToolBar(UINT id);

    // Items are buttons and separators, counted from 0 in the order of the resource.
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // The index of the button with the command id, or -1.
    int CommandToIndex(UINT id) const;
    // The command id of an item; 0 for a separator or an index out of range.
    UINT GetItemID(int index) const;
    // The item's rectangle in the bar's client coordinates; empty for an index out of range.
    void GetItemRect(int index, CRect* rect) const;
    // TBBS_BUTTON or TBBS_SEPARATOR, with TBBS_PRESSED for a pressed button.
    UINT GetButtonStyle(int index) const;
    // Sets a button's pressed state from TBBS_PRESSED in `style`; the kind of an item stays.
    void SetButtonStyle(int index, UINT style);
    // Enables or disables the button with the command id; false when there is none.
    bool EnableButton(UINT id, bool enable);
    bool IsButtonEnabled(UINT id) const;
    // Size of every button: its image plus a 7-pixel margin each way.
    CSize GetButtonSize() const { return m_buttonSize; }

    // Layer internal: a click on the button at `index`.
    void OnButtonClicked(int index);

private:
    struct Item {
        UINT id;
        UINT style;
        bool enabled;
    };
    void ApplyState(int index);

    std::vector<Item> m_items;
    CSize m_buttonSize{0, 0};
};
