// Test entry point: every test process gets its own temporary home, settings, data, cache and
// runtime folders, so no test can touch the user's real settings, trash, scan history or
// files, and one QApplication on the offscreen platform for the tests that create windows. The
// folders go when the process ends.
#include "platform/EventPump.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string MakeTempDir() {
    std::string templ = std::string(::testing::TempDir()) + "qm-test-XXXXXX";
    char* made = mkdtemp(templ.data());
    if (made == nullptr)
        std::abort();
    return made;
}

std::string MakeSubDir(const std::string& parent, const char* name) {
    std::string path = parent + "/" + name;
    if (mkdir(path.c_str(), 0700) != 0)
        std::abort();
    return path;
}

// Removes the process's temporary folders, also after tests made parts of them unreadable.
void RemoveTree(const std::string& path) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            chmod(it->path().c_str(), 0700);
    std::filesystem::remove_all(path, ec);
}
} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const pid_t owner = getpid();
    const std::string root = MakeTempDir();
    setenv("HOME", MakeSubDir(root, "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", MakeSubDir(root, "config").c_str(), 1);
    setenv("XDG_DATA_HOME", MakeSubDir(root, "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", MakeSubDir(root, "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", MakeSubDir(root, "runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int result = 0;
    {
        QApplication app(argc, argv);
        InstallEventPump();
        result = RUN_ALL_TESTS();
    }
    if (getpid() == owner)
        RemoveTree(root);
    return result;
}
