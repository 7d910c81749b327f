// CWinApp: the application object. There is one; AfxGetApp returns it. AfxWinMain starts the
// window system, runs InitInstance, the message loop (Run) and ExitInstance.
#pragma once

#include "platform/CmdTarget.h"

#include <string>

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
// application object. The window system is given the program's name only: its own options
// (-reverse, -style, -stylesheet, ...) never act from the arguments, which are the program's
// to read; display and platform come from the environment. When the window system cannot be
// opened (no display, a display that does not answer) the result is 1 and standard error has
// "NAME: cannot open the display: REASON", NAME being the program's file name.
int AfxWinMain(int argc, char** argv);

// Whether a window can be shown to someone: a display named in the environment, or a window
// system platform chosen there that is not one of those that draw for nobody (offscreen,
// minimal). Decided without starting the window system, which ends the process when it
// finds no display.
bool AfxDisplayIsAvailable();
// The same decision from the values of QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY (each may
// be null).
bool DisplayIsAvailable(const char* platform, const char* display, const char* waylandDisplay);
// Before the application runs: shows `text` as plain text in an error message box with
// `title` when a display can be opened, and returns when the user has closed it.
void AfxStartupErrorBox(const std::string& title, const std::string& text);
