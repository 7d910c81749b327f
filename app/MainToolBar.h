// CMainToolBar: the main window's toolbar (resource 103). The view tells it its state after
// every title change (UpdateButtons), which alone sets the buttons' enabled states; the
// free-space and growth commands alone set the pressed states of their buttons
// (SetToggleState).
#pragma once

#include "platform/ToolBar.h"
#include "view/FolderView.h"

class CMainToolBar : public CToolBar, public ButtonStateSink {
    QM_DECLARE_DYNAMIC(CMainToolBar)
public:
    CMainToolBar();
    ~CMainToolBar() override;

    // Creates the bar along the top of `parent` (child id 103), loads its buttons and shows
    // Free Space pressed. False as soon as the window or the buttons cannot be made.
    virtual bool Create(CWnd* parent);
    // Toggle 1 is the Free Space button, toggle 2 the Growth button: pressed when `on`. Other
    // toggles do nothing.
    virtual void SetToggleState(int toggle, bool on);

    // Enables each button from the view's state and the delete setting.
    void UpdateButtons(CFolderView* view) override;
};
