// CDialog: a dialog window built from one of the program's dialog templates (res/
// DialogTemplates.h), modeless (Create) or modal (DoModal).
//
// The window is a top-level window over its owner, its client area in the desktop's 3-D face
// colour, with the template's controls as child windows (CStatic, CButton, CComboBox,
// CSliderCtrl, CProgressCtrl, CListCtrl; see platform/Controls.h) that the dialog owns and deletes
// with its window. Dialog units are converted with the desktop's default UI font, which stands in
// for every template's font.
//
// Commands: a push button sends its id to OnCommand; IDOK calls OnOK, IDCANCEL calls OnCancel
// (also Escape, and closing the window), Enter sends the focused or default push button's id
// (IDOK when there is none). OnOK and OnCancel end the dialog with IDOK and IDCANCEL.
// EndDialog hides the window; a modal run then returns, while a modeless dialog's window stays
// until DestroyWindow or the object's end.
#pragma once

#include "platform/Wnd.h"
#include "res/DialogStyles.h"

#include <memory>
#include <vector>

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

class QEventLoop;

class CDialog : public CWnd {
    QM_DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT templateId = 0);
    ~CDialog() override;

    // Modeless creation with `owner` (may be null); false when there is no such template or
    // the window cannot be made.
    virtual bool Create(UINT templateId, CWnd* owner);
    // Runs the dialog from the constructor's template modally: the owner (the application's
    // main window when null) is disabled meanwhile and enabled again after, unless it ended
    // during the run. Returns the code given to EndDialog; -1 when the dialog could not be
    // created or the run ended without EndDialog (the application quit, the window was
    // destroyed).
    virtual int DoModal(CWnd* owner = nullptr);
    void EndDialog(int result);
    bool IsModal() const { return m_loop != nullptr; }
    // Null when there is none or its window has ended since.
    CWnd* GetOwner() const { return m_ownerAlive != nullptr && *m_ownerAlive ? m_owner : nullptr; }

    // Called when the controls exist, before the window is shown. True: the first control
    // that takes the tab key gets the focus.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    // Dialog units of this dialog's font to pixels, each coordinate on its own, rounded.
    void MapDialogRect(CRect* rect) const;
    // The font's base units: average character width and character height in pixels.
    static CSize GetDialogBaseUnits(int pointSize = 8);

    bool OnCommand(UINT id) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnClose() override;
    void OnDestroy() override;

protected:
    UINT m_templateId;
    int m_result = 0;

private:
    void DeleteControls();

    CWnd* m_owner = nullptr;
    std::shared_ptr<bool> m_ownerAlive; // false once the owner's window (or object) is gone
    CSize m_baseUnits;
    std::vector<std::unique_ptr<CWnd>> m_controls;
    QEventLoop* m_loop = nullptr; // the running modal loop
    bool m_ended = false;
};
