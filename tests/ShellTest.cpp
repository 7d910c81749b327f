// Opening an entry with the desktop's default program: a stand-in xdg-open on PATH records what
// it was given (its arguments byte for byte, its working folder, its open-file limit and whether
// it holds a descriptor of ours), nothing is left to reap, and a start that fails is told
// without the caller waiting for it.
#include "platform/Shell.h"

#include <QEventLoop>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

// The two ways a program is started: xdg-open on PATH, or, where there is none, GIO's default
// application for the entry (here a desktop entry of the test's own for text files).
enum class Opener { XdgOpen, Gio };

class ShellOpenTest : public ::testing::TestWithParam<Opener> {
protected:
    void SetUp() override {
        char templ[] = "/tmp/qm-shell-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        bin = dir + "/bin";
        ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
        const char* oldPath = std::getenv("PATH");
        savedPath = oldPath != nullptr ? oldPath : "";
        setenv("PATH", bin.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    // The stand-in writes its report and renames it into place last, so a report that is
    // there is whole. `fd` is a descriptor of ours the stand-in must not have.
    void InstallStandIn(int fd, Opener opener) {
        const std::string program = bin + (opener == Opener::XdgOpen ? "/xdg-open" : "/standin");
        WriteFile(
            program,
            "#!/bin/sh\n"
            "out='" +
                dir +
                "'\n"
                "for a in \"$@\"; do printf '%s' \"$a\"; printf '\\000'; done > \"$out/args\"\n"
                "pwd > \"$out/cwd\"\n"
                "ulimit -n > \"$out/limit\"\n"
                "if [ -e /proc/$$/fd/" +
                std::to_string(fd) +
                " ]; then echo yes; else echo no; "
                "fi > \"$out/leaked\"\n"
                "/bin/mv \"$out/args\" \"$out/done\"\n",
            0755);
        if (opener == Opener::XdgOpen)
            return;
        const std::string data = std::getenv("XDG_DATA_HOME");
        const std::string config = std::getenv("XDG_CONFIG_HOME");
        mkdir((data + "/applications").c_str(), 0755);
        WriteFile(data + "/applications/qm-standin.desktop",
                  "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" + program +
                      " %f\nMimeType=text/plain;\n");
        WriteFile(config + "/mimeapps.list",
                  "[Default Applications]\ntext/plain=qm-standin.desktop\n");
    }

    bool WaitForReport() {
        for (int i = 0; i < 1000; ++i) { // a deadline of ten seconds, not a measurement
            if (access((dir + "/done").c_str(), F_OK) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // True once this process has no child left (none is reaped here).
    static bool WaitForNoChild() {
        for (int i = 0; i < 1000; ++i) { // a deadline of ten seconds, not a measurement
            siginfo_t info{};
            if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string dir, bin, savedPath;
};

INSTANTIATE_TEST_SUITE_P(Openers, ShellOpenTest, ::testing::Values(Opener::XdgOpen, Opener::Gio),
                         [](const ::testing::TestParamInfo<Opener>& info) {
                             return info.param == Opener::XdgOpen ? "XdgOpen" : "Gio";
                         });

TEST_P(ShellOpenTest, HostileNameReachesTheProgramByteForByteInItsFolder) {
    const std::string folder = dir + "/a folder 'with' \"quotes\"";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string name = "-rf $(touch x) `y` ; |z\n\xff\xfe name.txt";
    const std::string path = folder + "/" + name;
    WriteFile(path, "data");

    // A descriptor of ours without close-on-exec: the child does not get it. It gets our
    // open-file limit.
    const int ours = open("/dev/null", O_RDONLY);
    ASSERT_GE(ours, 0);
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    InstallStandIn(ours, GetParam());

    ASSERT_TRUE(ShellOpen(path));
    ASSERT_TRUE(WaitForReport());
    close(ours);
    EXPECT_EQ(ReadFile(dir + "/done"), path + std::string(1, '\0'));
    EXPECT_EQ(ReadFile(dir + "/cwd"), folder + "\n");
    EXPECT_EQ(ReadFile(dir + "/limit"), std::to_string(limit.rlim_cur) + "\n");
    EXPECT_EQ(ReadFile(dir + "/leaked"), "no\n");
    EXPECT_NE(access((folder + "/x").c_str(), F_OK), 0); // nothing ran the name as a command
    // Nothing of ours is left to reap once the start is through: the started program is not
    // our child.
    EXPECT_TRUE(WaitForNoChild());
}

// A start that fails is told on the window's thread, after ShellOpen has returned: here while
// the start is held, as a start waits that enters a folder on a hung network file system.
TEST_F(ShellOpenTest, FailedStartIsToldWithoutWaitingForIt) {
    const std::string file = dir + "/notes.txt";
    WriteFile(file, "data");
    struct Case {
        const char* what;
        std::string xdgOpen; // the script on PATH; empty: none
        std::string path;
        std::string reason; // a part of the reason told
    };
    const Case cases[] = {
        {"missing program", "#!/nonexistent/interpreter\n", file, "xdg-open"},
        // xdg-open's own code for "no program known for this kind of file"
        {"no program for it", "#!/bin/sh\nexit 3\n", file, "no program is known to open it"},
        {"the program failed", "#!/bin/sh\nexit 4\n", file, "the program that opens it failed"},
        {"folder gone", "#!/bin/sh\n", dir + "/gone/notes.txt", dir + "/gone/"},
    };
    for (const Case& c : cases) {
        WriteFile(bin + "/xdg-open", c.xdgOpen, 0755);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        SetShellStartHookForTesting([released] { released.wait(); });
        std::string reason;
        bool told = false;
        QEventLoop loop;
        const bool started = ShellOpen(c.path, [&](const std::string& why) {
            reason = why;
            told = true;
            loop.quit();
        });
        SetShellStartHookForTesting({});
        EXPECT_TRUE(started) << c.what;
        EXPECT_FALSE(told) << c.what;
        release.set_value();
        QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a deadline, not a measurement
        if (!told)
            loop.exec();
        EXPECT_TRUE(told) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        EXPECT_TRUE(WaitForNoChild()) << c.what;
    }
}

// An entry directly in "/" has "/" for its folder, not an empty one. (GIO looks the entry up
// first, so its way would need a file of the test's in "/".)
TEST_P(ShellOpenTest, EntryInTheRootFolderStartsTheProgramThere) {
    if (GetParam() == Opener::Gio)
        GTEST_SKIP() << "GIO needs the entry to exist";
    InstallStandIn(0, GetParam());
    const std::string path = "/qm-shell-test-" + std::to_string(getpid()) + ".txt";
    ASSERT_TRUE(ShellOpen(path));
    ASSERT_TRUE(WaitForReport());
    EXPECT_EQ(ReadFile(dir + "/done"), path + std::string(1, '\0'));
    EXPECT_EQ(ReadFile(dir + "/cwd"), "/\n");
}

TEST_P(ShellOpenTest, RelativePathsAndTheTestSeam) {
    InstallStandIn(0, GetParam());
    EXPECT_FALSE(ShellOpen("relative/name.txt"));
    EXPECT_FALSE(ShellOpen(""));

    std::string seen;
    SetShellOpenerForTesting([&seen](const std::string& path) {
        seen = path;
        return true;
    });
    EXPECT_TRUE(ShellOpen("/some/entry"));
    SetShellOpenerForTesting({});
    EXPECT_EQ(seen, "/some/entry");
    EXPECT_NE(access((dir + "/done").c_str(), F_OK), 0);
}

} // namespace
