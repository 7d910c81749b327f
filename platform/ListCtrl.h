// CListCtrl: a list of items, each with a text, a small picture from the control's image list
// and a number of the caller's (the item data), over the window system's list widget.
//
// With LVS_SORTASCENDING an item lands where its text sorts, ignoring case, after the items
// with the same text; InsertItem returns that index. With LVS_SINGLESEL at most one item is
// selected. Nothing is selected until the user (or SetItemState) selects. A double click on an
// item sends NM_DBLCLK with the control's id to the parent's OnNotify. As in the system's list
// control, while nothing is selected the first Up or Down selects the focused item, and the
// focused item is framed while the control has the focus.
#pragma once

#include "platform/Wnd.h"
#include "res/DialogStyles.h"

#include <memory>
#include <string>

class CImageList;

// Item states.
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;

class CListCtrl : public CWnd {
    QM_DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl();
    ~CListCtrl() override;

    // `rect` in the parent's client coordinates; false when no window was made.
    bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);

    // The small pictures of the items; the control owns them from now on. An item takes its
    // picture when it is inserted.
    void SetImageList(std::unique_ptr<CImageList> images);
    CImageList* GetImageList() const { return m_images.get(); }

    // Inserts an item at `item` (or where it sorts) and returns its index; -1 without a window.
    // `image` -1 or beyond the image list: no picture.
    int InsertItem(int item, const std::string& text, int image, LPARAM data);
    int GetItemCount() const;
    std::string GetItemText(int item) const;
    LPARAM GetItemData(int item) const;
    UINT GetSelectedCount() const;
    // The item's states (LVIS_SELECTED, LVIS_FOCUSED) within `mask`; 0 for no such item.
    UINT GetItemState(int item, UINT mask) const;
    // Sets or clears the states of `mask`; a selection in a single-selection list replaces the
    // previous one. False for no such item.
    bool SetItemState(int item, UINT state, UINT mask);
    // The window width that shows every item's picture and text whole, with room for the
    // vertical scroll bar when the items are taller than the control; 0 without a window.
    int GetFittingWidth() const;

private:
    std::unique_ptr<CImageList> m_images;
};
