#include "platform/WinApp.h"

#include "platform/Wnd.h"

#include <QApplication>

QM_IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget, 0xFFFF)

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) {
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this)
        g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}

bool CWinApp::InitInstance() {
    return true;
}
int CWinApp::ExitInstance() {
    return 0;
}

int CWinApp::Run() {
    if (m_pMainWnd == nullptr)
        return 0;
    return QApplication::exec();
}

void CWinApp::PostQuitMessage(int code) {
    QCoreApplication::exit(code);
}

int AfxWinMain(int argc, char** argv) {
    QApplication qtApp(argc, argv); // the command line is taken by Qt and otherwise ignored
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    // Activation of the program reaches every top-level window.
    QObject::connect(&qtApp, &QGuiApplication::applicationStateChanged,
                     [](Qt::ApplicationState state) {
                         bool active = state == Qt::ApplicationActive;
                         const std::vector<CWnd*> windows = CWnd::TopLevelWindows();
                         for (CWnd* w : windows)
                             w->OnActivateApp(active, 0);
                     });
    int code = 0;
    if (app->InitInstance())
        code = app->Run();
    int exitCode = app->ExitInstance();
    return code != 0 ? code : exitCode;
}
