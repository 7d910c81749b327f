// The controls of dialogs: child windows over the window system's own widgets. Their window
// text (SetWindowText, SetDlgItemText, GetWindowText) is the control's text.
//
// CStatic shows its text as given (no mnemonic markers); one of style SS_ICON shows instead the
// program's picture whose resource number the text gives, at the picture's size. The dialog's font
// is not the one the templates were laid out for, so a static text too narrow for its text grows to
// the right, as far as its parent's client area reaches, rather than cutting the text off; with
// SS_PATHELLIPSIS it keeps its width and shows a text too long for it shortened in the middle.
#pragma once

#include "platform/Wnd.h"
#include "res/DialogStyles.h"

#include <memory>
#include <string>

struct DlgItemTemplate;

class CStatic : public CWnd {
    QM_DECLARE_DYNAMIC(CStatic)
public:
    // `rect` in the parent's client coordinates; false when no window was made.
    bool Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id);
};

// A push button sends its id to its parent's OnCommand when pressed. A check box
// (BS_AUTOCHECKBOX) ticks and unticks itself when pressed and sends nothing.
class CButton : public CWnd {
    QM_DECLARE_DYNAMIC(CButton)
public:
    bool Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id);
    // Presses the button as the user would.
    void Click();
    // A check box's state, BST_CHECKED or BST_UNCHECKED; any non-zero state ticks it. Push
    // buttons are always unchecked.
    int GetCheck() const;
    void SetCheck(int check);
};

// A drop-down list of texts (CBS_DROPDOWNLIST) in the order they were added; nothing is
// selected until SetCurSel. The template's height is that of the open list: the closed control
// takes the height its font needs.
class CComboBox : public CWnd {
    QM_DECLARE_DYNAMIC(CComboBox)
public:
    bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    // Appends a text; returns its index, CB_ERR without a window.
    int AddString(const std::string& text);
    int GetCount() const;
    // The selected item, CB_ERR for none.
    int GetCurSel() const;
    // Selects an item (-1: none); returns it, CB_ERR for no such item, which clears the
    // selection.
    int SetCurSel(int item);
    std::string GetLBText(int item) const;
};

// A track bar (slider) over a range of whole numbers, 0 to 100 until set; the position stays
// within the range. TBS_AUTOTICKS puts a tick at every position, on the top side with TBS_TOP
// (on both with TBS_BOTH, else below). The arrow keys move it by one, Page Up and Page Down
// by a fifth of the range.
class CSliderCtrl : public CWnd {
    QM_DECLARE_DYNAMIC(CSliderCtrl)
public:
    bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    // `redraw` is accepted for the callers' sake; the control always shows its state.
    void SetRange(int minimum, int maximum, bool redraw = false);
    void SetRangeMin(int minimum, bool redraw = false);
    void SetRangeMax(int maximum, bool redraw = false);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);
    int GetPos() const;
};

// A bar filled to its position within its range; positions outside the range stay at its ends.
class CProgressCtrl : public CWnd {
    QM_DECLARE_DYNAMIC(CProgressCtrl)
public:
    bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    void SetRange(int lower, int upper);
    // Returns the previous position.
    int SetPos(int pos);
    int GetPos() const;
    void GetRange(int& lower, int& upper) const;
};

// Makes the control that a template item describes, at `rect` (pixels) in `parent`. Null when
// the kind is unknown or no window was made.
std::unique_ptr<CWnd> CreateDialogControl(const DlgItemTemplate& item, const CRect& rect,
                                          CWnd* parent);
