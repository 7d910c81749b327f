#include "app/QuiltmapperApp.h"

#include "app/Commands.h"
#include "app/MainFrame.h"
#include "framework/EventHub.h"
#include "model/FolderTree.h"
#include "view/FolderView.h"

CQuiltmapperApp theApp;

CQuiltmapperApp::CQuiltmapperApp() = default;
CQuiltmapperApp::~CQuiltmapperApp() = default;

bool CQuiltmapperApp::InitInstance() {
    // Writing the settings straight back creates the store with the defaults on a first run.
    settings.Load();
    settings.Save();

    mainFrame = new CMainFrame;
    mainFrame->CreateFrame(nullptr, "Quiltmapper", IDR_MAINFRAME, nullptr, true);
    if (!mainFrame->IsWindow()) {
        // Without its window the program cannot run: it ends at once with a failure code.
        delete mainFrame;
        mainFrame = nullptr;
        startFailed = true;
        return false;
    }
    m_pMainWnd = mainFrame;

    document = new CFolderTree;
    document->NewDocument();

    view = new CFolderView;
    view->settings = &settings;
    view->buttons = &mainFrame->toolBar;
    view->CreateView(mainFrame, true);
    view->SetDocument(document);
    view->SetFocus();

    mainFrame->RecalcLayout(true);
    theEventHub.Notify(theEventHub.GetEvent("MainFrame Create"), mainFrame);
    return true;
}

int CQuiltmapperApp::ExitInstance() {
    delete view;
    view = nullptr;
    delete document;
    document = nullptr;
    return startFailed ? 1 : 0;
}

bool CQuiltmapperApp::OnCmdMsg(UINT id) {
    switch (id) {
    case ID_SHOW_FREE_SPACE:
        OnShowFreeSpace();
        return true;
    default:
        return CWinApp::OnCmdMsg(id);
    }
}

void CQuiltmapperApp::OnShowFreeSpace() {
    if (view == nullptr || mainFrame == nullptr)
        return;
    const bool on = view->showFreeSpace == 0;
    mainFrame->toolBar.SetToggleState(1, on);
    view->showFreeSpace = on ? 1 : 0;
    view->Relayout();
    view->Invalidate();
}
