#include "platform/WinApp.h"

#include "platform/Wnd.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>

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
    char noName[] = "quiltmapper";
    char* qtArgv[] = {argc > 0 ? argv[0] : noName, nullptr};
    int qtArgc = 1;
    QApplication qtApp(qtArgc, qtArgv);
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

bool DisplayIsAvailable(const char* platform, const char* display, const char* waylandDisplay) {
    const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
    if (!set(platform))
        return set(display) || set(waylandDisplay);
    // A list of platforms to try in turn ("wayland;xcb"), each with its own options after ":".
    for (const QString& entry : QString::fromLocal8Bit(platform).split(';', Qt::SkipEmptyParts)) {
        const QString name = entry.section(':', 0, 0).trimmed();
        if (name == "offscreen" || name == "minimal")
            continue;
        if (name == "xcb" ? set(display) : name.startsWith("wayland") ? set(waylandDisplay) : true)
            return true;
    }
    return false;
}

bool AfxDisplayIsAvailable() {
    return DisplayIsAvailable(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                              std::getenv("WAYLAND_DISPLAY"));
}

void AfxStartupErrorBox(const std::string& title, const std::string& text) {
    if (!AfxDisplayIsAvailable())
        return;
    const auto show = [&] {
        QMessageBox::critical(nullptr, QString::fromLocal8Bit(title.c_str()),
                              QString::fromLocal8Bit(text.c_str()));
    };
    if (QCoreApplication::instance() != nullptr) {
        show();
        return;
    }
    std::string name = title;
    char* qtArgv[] = {name.data(), nullptr};
    int qtArgc = 1;
    QApplication qtApp(qtArgc, qtArgv);
    show();
}
