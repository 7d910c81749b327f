// CQuiltmapperApp: the application object. It owns the document and the view and creates the
// main window at start-up.
#pragma once

#include "platform/WinApp.h"

class CFolderTree;
class CExFrameWnd;

class CQuiltmapperApp : public CWinApp {
public:
    CQuiltmapperApp();
    bool InitInstance() override;
    int ExitInstance() override;

    CFolderTree* document = nullptr;
};

extern CQuiltmapperApp theApp;
