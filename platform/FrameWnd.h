// CFrameWnd: a top-level frame window that arranges its children, with an icon, a menu and
// accelerators taken from the program's resources by number (each simply absent when the
// program has none).
#pragma once

#include "platform/Wnd.h"

class CFrameWnd : public CWnd {
    QM_DECLARE_DYNAMIC(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Arranges the child windows; the base does nothing. Called on every resize.
    virtual void RecalcLayout(bool notify = true);

    bool PreCreateWindow(CREATESTRUCT& cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    // Commands the frame does not handle go to the application object.
    bool OnCommand(UINT id) override;
    // Deletes the object; the main window's end also ends the message loop.
    void PostNcDestroy() override;

    // Resources by number: false (and nothing set) when the program has no such resource.
    bool LoadIcon(UINT id);
    bool LoadMenu(UINT id);
    bool LoadAccelTable(UINT id);
    bool HasIcon() const { return m_hasIcon; }
    bool HasMenu() const { return false; }

protected:
    bool m_bInRecalcLayout = false; // guards RecalcLayout against re-entry

private:
    bool m_hasIcon = false;
};
