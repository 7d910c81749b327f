// The controls of dialogs: child windows over the window system's own widgets. Their window
// text (SetWindowText, SetDlgItemText, GetWindowText) is the control's text.
//
// CStatic shows its text as given (no mnemonic markers). The dialog's font is not the one the
// templates were laid out for, so a static text too narrow for its text grows to the right, as
// far as its parent's client area reaches, rather than cutting the text off.
#pragma once

#include "platform/DialogStyles.h"
#include "platform/Wnd.h"

#include <memory>

struct DlgItemTemplate;

class CStatic : public CWnd {
    QM_DECLARE_DYNAMIC(CStatic)
public:
    // `rect` in the parent's client coordinates; false when no window was made.
    bool Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id);
};

// A push button sends its id to its parent's OnCommand when pressed.
class CButton : public CWnd {
    QM_DECLARE_DYNAMIC(CButton)
public:
    bool Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id);
    // Presses the button as the user would.
    void Click();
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
