// Opening an entry with the desktop's default program: a stand-in xdg-open on PATH records what
// it was given (its arguments byte for byte, its working folder, its open-file limit and whether
// it holds a descriptor of ours), and nothing is left to reap.
#include "platform/Shell.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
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

    // A descriptor of ours without close-on-exec, and an open-file limit that changed since
    // the program started (a scan may raise it): the child gets neither, but the start-up one.
    const int ours = open("/dev/null", O_RDONLY);
    ASSERT_GE(ours, 0);
    struct rlimit startup {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &startup), 0);
    struct rlimit changed = startup;
    changed.rlim_cur = startup.rlim_cur > 512 ? startup.rlim_cur - 100 : startup.rlim_cur;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &changed), 0);
    InstallStandIn(ours, GetParam());

    const bool started = ShellOpen(path);
    setrlimit(RLIMIT_NOFILE, &startup);
    close(ours);
    ASSERT_TRUE(started);
    // Nothing of ours is left to reap: the started program is not our child.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    ASSERT_TRUE(WaitForReport());
    EXPECT_EQ(ReadFile(dir + "/done"), path + std::string(1, '\0'));
    EXPECT_EQ(ReadFile(dir + "/cwd"), folder + "\n");
    EXPECT_EQ(ReadFile(dir + "/limit"), std::to_string(startup.rlim_cur) + "\n");
    EXPECT_EQ(ReadFile(dir + "/leaked"), "no\n");
    EXPECT_NE(access((folder + "/x").c_str(), F_OK), 0); // nothing ran the name as a command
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
