#include "app/QuiltmapperApp.h"

#include "framework/EventHub.h"
#include "framework/ExFrameWnd.h"
#include "model/FolderTree.h"

CQuiltmapperApp theApp;

CQuiltmapperApp::CQuiltmapperApp() : CWinApp("Quiltmapper") {}

bool CQuiltmapperApp::InitInstance() {
    auto* frame = new CExFrameWnd;
    frame->CreateFrame(nullptr, "Quiltmapper", 100, nullptr, true);
    if (!frame->IsWindow()) {
        delete frame;
        return false;
    }
    m_pMainWnd = frame;
    document = new CFolderTree;
    document->NewDocument();
    frame->RecalcLayout();
    theEventHub.Notify(theEventHub.GetEvent("MainFrame Create"), frame);
    return true;
}

int CQuiltmapperApp::ExitInstance() {
    delete document;
    document = nullptr;
    return 0;
}
