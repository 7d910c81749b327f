#include "platform/WinApp.h"

#include "platform/EventPump.h"
#include "platform/FontSetup.h"
#include "platform/Wnd.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

QM_IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget, 0xFFFF)

namespace {
CWinApp* g_app = nullptr;

// What the window system's plugins said while one was being opened; null when not listening.
std::string* g_platformMessages = nullptr;

void KeepPlatformMessage(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    if (g_platformMessages != nullptr && context.category != nullptr &&
        std::strncmp(context.category, "qt.qpa", 6) == 0) {
        if (g_platformMessages->empty())
            *g_platformMessages = message.trimmed().toStdString();
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// The platforms Qt is asked for: the one QT_QPA_PLATFORM names, or Qt's own choice here (the
// session's Wayland where its type says so, else X11), then the offscreen one, so that a
// display that cannot be opened leaves Qt running instead of ending the process.
std::string PlatformsToTry() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    std::string list;
    if (chosen != nullptr && *chosen != '\0') {
        list = chosen;
    } else {
        const char* session = std::getenv("XDG_SESSION_TYPE");
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        const bool gnome = desktop != nullptr && QByteArray(desktop).toLower().contains("gnome");
        list = session != nullptr && std::strcmp(session, "wayland") == 0 && !gnome ? "wayland"
                                                                                    : "xcb";
    }
    return list + ";offscreen";
}

// Whether the window system came up as asked (not only through the offscreen last resort);
// otherwise `reason` says why.
bool OpenedAsAsked(const std::string& platforms, const std::string& said, std::string& reason) {
    if (QGuiApplication::platformName() != "offscreen" || platforms.rfind("offscreen", 0) == 0)
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool none =
        (display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0');
    if (none)
        reason = "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)";
    else if (!said.empty())
        reason = said;
    else
        reason = "the window system could not be reached";
    return false;
}

// The arguments the window system is started with (the program's name and the platforms to
// try) and what its plugins say meanwhile: listening from construction to Opened.
class WindowSystemStart {
public:
    explicit WindowSystemStart(const char* name) : m_name(name), m_platforms(PlatformsToTry()) {
        m_argv[0] = m_name.data();
        m_argv[1] = m_option;
        m_argv[2] = m_platforms.data();
        m_argv[3] = nullptr;
        g_platformMessages = &m_said;
        m_previous = qInstallMessageHandler(KeepPlatformMessage);
    }
    ~WindowSystemStart() { StopListening(); }
    WindowSystemStart(const WindowSystemStart&) = delete;
    WindowSystemStart& operator=(const WindowSystemStart&) = delete;

    int& Argc() { return m_argc; }
    char** Argv() { return m_argv; }
    // Once the application object is made: whether the window system came up as asked;
    // otherwise `reason` says why.
    bool Opened(std::string& reason) {
        StopListening();
        return OpenedAsAsked(m_platforms, m_said, reason);
    }

private:
    void StopListening() {
        if (g_platformMessages != &m_said)
            return;
        qInstallMessageHandler(m_previous);
        g_platformMessages = nullptr;
    }

    std::string m_name;
    std::string m_platforms;
    std::string m_said;
    char m_option[10] = "-platform";
    char* m_argv[4];
    int m_argc = 3;
    QtMessageHandler m_previous = nullptr;
};

// The program's file name, for its messages.
std::string ProgramName(int argc, char** argv) {
    if (argc < 1 || argv[0] == nullptr || *argv[0] == '\0')
        return "quiltmapper";
    const char* slash = std::strrchr(argv[0], '/');
    return slash != nullptr ? slash + 1 : argv[0];
}
} // namespace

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
    // Ready by the time the main window measures its first text, and joined before the end.
    StartFontSetup();
    const FontSetupEnd fontSetupEnd;
    WindowSystemStart start(argc > 0 && argv[0] != nullptr ? argv[0] : "quiltmapper");
    QApplication qtApp(start.Argc(), start.Argv());
    InstallEventPump();
    std::string reason;
    if (!start.Opened(reason)) {
        std::fprintf(stderr, "%s: cannot open the display: %s\n", ProgramName(argc, argv).c_str(),
                     reason.c_str());
        return 1;
    }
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
    // Plain text: a folder's name is shown as written, never read as markup.
    const auto show = [&] {
        QMessageBox box(QMessageBox::Critical, QString::fromLocal8Bit(title.c_str()),
                        QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    if (QCoreApplication::instance() != nullptr) {
        show();
        return;
    }
    WindowSystemStart start(title.c_str());
    QApplication qtApp(start.Argc(), start.Argv());
    // Without a display the message on standard error is all there is.
    std::string reason;
    if (start.Opened(reason))
        show();
}
