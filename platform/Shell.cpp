#include "platform/Shell.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

std::function<void()>& StartHook() {
    static std::function<void()> hook;
    return hook;
}

// In the started program's process, before the program starts: the working folder `folder`
// (a const char*, or null where the launcher enters it), default signal handling (the
// handlers and ignored signals of this one do not pass on) and a session of its own, so the
// program outlives the terminal this one was started from. Only calls that are safe in the
// child of a threaded process.
void PrepareChild(gpointer folder) {
    if (folder != nullptr && chdir(static_cast<const char*>(folder)) != 0) {
        // The program starts where it is; the folder's trouble is its to find.
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s)
        signal(s, SIG_DFL);
    setsid();
}

// The folder part of an absolute path: "/a/b.txt" gives "/a/", "/b" gives "/".
std::string FolderOf(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

// xdg-open's place on PATH; empty when it is not there. Empty and relative entries of PATH
// would name the working folder and are passed over.
std::string FindOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return {};
    std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = dir + "/" + program;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Why xdg-open ended as it did, by the exit codes it documents; empty for success.
std::string XdgOpenFailure(int status) {
    if (WIFSIGNALED(status))
        return "xdg-open was ended by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status))
        return {};
    switch (WEXITSTATUS(status)) {
    case 0:
        return {};
    case 2:
        return "the entry is not there";
    case 3:
        return "no program is known to open it";
    case 4:
        return "the program that opens it failed";
    default:
        return "xdg-open ended with status " + std::to_string(WEXITSTATUS(status));
    }
}

// Starts `program` (xdg-open) with the one argument `path` in the entry's folder, closing every
// descriptor but the standard ones (input from /dev/null), and waits on this thread for it to
// end: it ends once it has started the entry's program, which is not ours, or found none. The
// open-file limit is the one this program started with, as nothing here changes it. False with
// the reason when the folder cannot be entered, xdg-open not started, or it found no program
// or the program failed to start.
bool SpawnDetached(const std::string& program, const std::string& path, std::string& reason) {
    const std::string folder = FolderOf(path);
    const char* argv[] = {program.c_str(), "xdg-open", path.c_str(), nullptr};
    GError* error = nullptr;
    GPid pid = 0;
    const gboolean started = g_spawn_async(folder.c_str(), const_cast<gchar**>(argv), nullptr,
                                           static_cast<GSpawnFlags>(G_SPAWN_FILE_AND_ARGV_ZERO |
                                                                    G_SPAWN_STDIN_FROM_DEV_NULL |
                                                                    G_SPAWN_DO_NOT_REAP_CHILD),
                                           PrepareChild, nullptr, &pid, &error);
    if (started == FALSE) {
        reason = error != nullptr ? error->message : "the program could not be started";
        g_clear_error(&error);
        return false;
    }
    int status = 0;
    pid_t ended;
    do
        ended = waitpid(pid, &status, 0);
    while (ended < 0 && errno == EINTR);
    g_spawn_close_pid(pid);
    if (ended != pid)
        return true; // reaped elsewhere: nothing to tell
    reason = XdgOpenFailure(status);
    return reason.empty();
}

// The entry's default application as GIO knows it, started with the same care where it is a
// desktop entry (GIO closes the other descriptors and reaps what it starts itself).
bool LaunchWithGio(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GAppInfo* app = g_file_query_default_handler(file, nullptr, nullptr);
    bool started = false;
    if (app != nullptr) {
        std::string folder = FolderOf(path);
        if (G_IS_DESKTOP_APP_INFO(app)) {
            gchar* uri = g_file_get_uri(file);
            GList uris{uri, nullptr, nullptr};
            started = g_desktop_app_info_launch_uris_as_manager(
                          G_DESKTOP_APP_INFO(app), &uris, nullptr, G_SPAWN_SEARCH_PATH,
                          PrepareChild, folder.data(), nullptr, nullptr, nullptr) != FALSE;
            g_free(uri);
        } else {
            GList files{file, nullptr, nullptr};
            started = g_app_info_launch(app, &files, nullptr, nullptr) != FALSE;
        }
        g_object_unref(app);
    }
    g_object_unref(file);
    return started;
}

// The start itself, on a thread of its own: entering a folder on a hung network file system
// waits, and so does GIO's look at the entry.
void Start(const std::string& path, const std::string& xdgOpen,
           const std::function<void(const std::string&)>& failed,
           const std::function<void()>& hook) {
    if (hook)
        hook();
    std::string reason;
    const bool started =
        !xdgOpen.empty() ? SpawnDetached(xdgOpen, path, reason) : LaunchWithGio(path);
    if (started || !failed)
        return;
    if (xdgOpen.empty())
        reason = "no program is known to open it (xdg-open is missing)";
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [failed, reason] { failed(reason); }, Qt::QueuedConnection);
}

} // namespace

bool ShellOpen(const std::string& path, std::function<void(const std::string& reason)> failed) {
    if (Opener())
        return Opener()(path);
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return false;
    // PATH is read here, on the window's thread, which is the one that may change it.
    std::string xdgOpen = FindOnPath("xdg-open");
    try {
        std::thread(Start, path, std::move(xdgOpen), std::move(failed), StartHook()).detach();
    } catch (const std::system_error&) {
        return false; // no thread to be had
    }
    return true;
}

void SetShellOpenerForTesting(std::function<bool(const std::string& path)> opener) {
    Opener() = std::move(opener);
}

void SetShellStartHookForTesting(std::function<void()> hook) {
    StartHook() = std::move(hook);
}
