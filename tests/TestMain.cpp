// Test entry point: every test process gets its own temporary home, settings, data and
// runtime folders, so no test can touch the user's real settings, trash or files, and one
// QApplication on the offscreen platform for the tests that create windows.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string MakeTempDir(const char* tag) {
    std::string templ = std::string(::testing::TempDir()) + "qm-" + tag + "-XXXXXX";
    char* made = mkdtemp(templ.data());
    if (made == nullptr)
        std::abort();
    chmod(made, 0700);
    return made;
}
} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("HOME", MakeTempDir("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", MakeTempDir("config").c_str(), 1);
    setenv("XDG_DATA_HOME", MakeTempDir("data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", MakeTempDir("runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
