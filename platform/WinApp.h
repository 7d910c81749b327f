// CWinApp: the application object. There is one; AfxGetApp returns it. AfxWinMain starts the
// window system, runs InitInstance, the message loop (Run) and ExitInstance.
#pragma once

#include "platform/CmdTarget.h"

class CWnd;

class CWinApp : public CCmdTarget {
    QM_DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual bool InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    // Ends the message loop with the code.
    void PostQuitMessage(int code);

    CWnd* m_pMainWnd = nullptr;
    const char* m_pszAppName = nullptr;
};

CWinApp* AfxGetApp();
int AfxWinMain(int argc, char** argv);
