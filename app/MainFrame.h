// CMainFrame: the program's one top-level window: the toolbar along the top, the treemap view
// below it and the status bar under the view. It refreshes the view whenever the program becomes
// active and never erases its background, which the toolbar and the view cover.
//
// The window's system menu belongs to the window manager on this desktop, so the about entry
// cannot be added to it; a system command ID_APP_ABOUT still opens the about box.
#pragma once

#include "app/MainToolBar.h"
#include "framework/ExFrameWnd.h"
#include "platform/StatusBar.h"

class CMainFrame : public CExFrameWnd {
    QM_DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // The toolbar at y -2 (30 high, so its top edge hides; taller with a larger desktop font),
    // the status bar along the bottom,
    // the other children side by side in the band between them. A request during a layout is
    // dropped.
    void RecalcLayout(bool notify = true) override;

    int OnCreate(CREATESTRUCT* cs) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnActivateApp(bool active, DWORD threadId) override;
    bool OnEraseBkgnd(CDC* dc) override;
    // Closed during a scan: the scan is cancelled and the program ends after it.
    void OnCloseDisabled() override;
    // The window's keys, whichever child has the focus: the commands' keys, and the map's own
    // keys handed to the map.
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

    // Runs the about box modally.
    virtual void ShowAboutBox();

    CMainToolBar toolBar;
    CStatusBar statusBar;
};
