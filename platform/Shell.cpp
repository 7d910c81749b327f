#include "platform/Shell.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

// The open-file limit as the program started, taken before main runs and so before any scan
// can lift it. A started program gets this one back.
struct rlimit StartupOpenFileLimit() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        limit.rlim_cur = limit.rlim_max = RLIM_INFINITY;
    return limit;
}
const struct rlimit g_startupLimit = StartupOpenFileLimit();

// What a started program's process needs, prepared before the fork: after it only calls that
// are safe in the child of a threaded process may run.
struct ChildSetup {
    const char* folder;
    int devNull; // opened before the fork
};

// In the child, before the program starts: the working folder, the start-up open-file limit,
// default signal handling and a session of its own, so the program outlives the terminal the
// program was started from. False when the folder cannot be entered.
bool PrepareChild(const ChildSetup& setup) {
    if (chdir(setup.folder) != 0)
        return false;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = g_startupLimit.rlim_cur;
        if (limit.rlim_max != RLIM_INFINITY &&
            (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > limit.rlim_max))
            limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s)
        signal(s, SIG_DFL);
    setsid();
    return true;
}

// Closes every descriptor from 3 up but `keep`.
void CloseDescriptorsBut(int keep) {
    const auto k = static_cast<unsigned int>(keep);
    if ((k > 3 && syscall(SYS_close_range, 3u, k - 1, 0u) != 0) ||
        syscall(SYS_close_range, k + 1, ~0u, 0u) != 0) {
        const int top =
            g_startupLimit.rlim_cur == RLIM_INFINITY || g_startupLimit.rlim_cur > 1048576
                ? 1048576
                : static_cast<int>(g_startupLimit.rlim_cur);
        for (int fd = 3; fd < top; ++fd)
            if (fd != keep)
                close(fd);
    }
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

// Starts `program` with the one argument `path` in a grandchild, which the child leaves as an
// orphan for the system to reap; the child itself is reaped here at once. True when the program
// started (the report pipe closed on exec without a word).
bool SpawnDetached(const std::string& program, const std::string& path) {
    const std::string folder = FolderOf(path);
    const char* argv[] = {"xdg-open", path.c_str(), nullptr};
    ChildSetup setup{folder.c_str(), open("/dev/null", O_RDONLY | O_CLOEXEC)};
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        if (setup.devNull >= 0)
            close(setup.devNull);
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            if (PrepareChild(setup)) {
                if (setup.devNull >= 0)
                    dup2(setup.devNull, 0);
                CloseDescriptorsBut(report[1]); // the report pipe closes itself on exec
                execv(program.c_str(), const_cast<char* const*>(argv));
            }
        }
        // A failed fork, a folder that cannot be entered or a failed exec is reported.
        if (grandchild <= 0) {
            const int code = errno;
            ssize_t written = write(report[1], &code, sizeof code);
            (void)written;
        }
        _exit(grandchild == 0 ? 127 : 0);
    }
    close(report[1]);
    if (setup.devNull >= 0)
        close(setup.devNull);
    if (child < 0) {
        close(report[0]);
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int code = 0;
    ssize_t got;
    do {
        got = read(report[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    return got == 0;
}

// GIO's launch runs this in the started program's process before it starts.
// GIO closes the other descriptors itself, and needs its own until the program starts.
void GioChildSetup(gpointer data) {
    PrepareChild(*static_cast<const ChildSetup*>(data));
}

// The entry's default application as GIO knows it, started with the same care where it is a
// desktop entry (GIO closes the other descriptors and reaps what it starts itself).
bool LaunchWithGio(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GAppInfo* app = g_file_query_default_handler(file, nullptr, nullptr);
    bool started = false;
    if (app != nullptr) {
        const std::string folder = FolderOf(path);
        ChildSetup setup{folder.c_str(), -1};
        if (G_IS_DESKTOP_APP_INFO(app)) {
            gchar* uri = g_file_get_uri(file);
            GList uris{uri, nullptr, nullptr};
            started = g_desktop_app_info_launch_uris_as_manager(
                          G_DESKTOP_APP_INFO(app), &uris, nullptr, G_SPAWN_SEARCH_PATH,
                          GioChildSetup, &setup, nullptr, nullptr, nullptr) != FALSE;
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

} // namespace

bool ShellOpen(const std::string& path) {
    if (Opener())
        return Opener()(path);
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return false;
    const std::string xdgOpen = FindOnPath("xdg-open");
    if (!xdgOpen.empty() && SpawnDetached(xdgOpen, path))
        return true;
    return LaunchWithGio(path);
}

void SetShellOpenerForTesting(std::function<bool(const std::string& path)> opener) {
    Opener() = std::move(opener);
}
