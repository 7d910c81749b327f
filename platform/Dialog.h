// CDialog: a dialog window built from one of the program's dialog templates, modal (DoModal)
// or modeless (Create).
#pragma once

#include "platform/Wnd.h"

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

class CDialog : public CWnd {
    QM_DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT templateId = 0);
    ~CDialog() override;

    // Modeless creation with `owner`; false when the template or the window cannot be made.
    virtual bool Create(UINT templateId, CWnd* owner);
    // Runs the dialog modally and returns the code given to EndDialog.
    virtual int DoModal(CWnd* owner = nullptr);
    void EndDialog(int result);

    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    UINT m_templateId;
    int m_result = 0;
};
