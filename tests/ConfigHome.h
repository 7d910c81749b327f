// A fresh settings folder for one test: XDG_CONFIG_HOME points at a new temporary folder for
// the test's duration and is put back afterwards; the folder is removed with the fixture.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>

class ConfigHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X's in place, so home is taken from the
        // buffer only after the call.
        std::string templ = std::string(::testing::TempDir()) + "qm-settings-XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        home = templ;
        // Both values are saved before anything is set, or TearDown would put back the test's own
        // folder. HOME is not changed here, but a test may change it and still find it restored.
        Remember("XDG_CONFIG_HOME", savedConfig);
        Remember("HOME", savedHome);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    }
    void TearDown() override {
        Restore("XDG_CONFIG_HOME", savedConfig);
        Restore("HOME", savedHome);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    std::string ConfPath() const { return home + "/Vornic/Quiltmapper.conf"; }
    void WriteConf(const std::string& text) const {
        std::filesystem::create_directories(home + "/Vornic");
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the method returns.
        std::ofstream(ConfPath(), std::ios::binary | std::ios::trunc) << text;
    }
    std::string ReadConf() const { return ReadFile(ConfPath()); }
    static std::string ReadFile(const std::string& path) {
        // A file that is not there reads as an empty string, the same as an empty file.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string home;

private:
    static void Remember(const char* name, std::optional<std::string>& saved) {
        const char* value = std::getenv(name);
        if (value != nullptr)
            saved = value;
    }
    static void Restore(const char* name, const std::optional<std::string>& saved) {
        // A variable that was set but empty comes back empty; one that was not set is removed
        // again.
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> savedConfig;
    std::optional<std::string> savedHome;
};
