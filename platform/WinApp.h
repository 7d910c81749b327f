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
    // The message loop: returns the code given to PostQuitMessage, 0 at once without a main
    // window.
    virtual int Run();
    virtual int ExitInstance();

    // Ends the message loop with the code.
    void PostQuitMessage(int code);

    CWnd* m_pMainWnd = nullptr;
    const char* m_pszAppName = nullptr;
};

// Null before the application object exists and after it has gone.
CWinApp* AfxGetApp();
// The program's exit code: Run's code, or ExitInstance's when Run gave 0; 1 without an
// application object.
int AfxWinMain(int argc, char** argv);
