// The per-user settings store: where its file lives, and what a save keeps of the file.
#include "platform/ProfileStore.h"
#include "ConfigHome.h"

#include <climits>
#include <filesystem>
#include <sys/stat.h>

namespace {

using ProfileStoreTest = ConfigHomeTest;

CProfileStore Open() {
    return CProfileStore("Vornic", "Quiltmapper", "1.3");
}

TEST_F(ProfileStoreTest, FileFollowsTheSettingsHomeOfTheMoment) {
    EXPECT_EQ(Open().FilePath(), home + "/Vornic/Quiltmapper.conf");

    setenv("XDG_CONFIG_HOME", (home + "/other/").c_str(), 1);
    EXPECT_EQ(Open().FilePath(), home + "/other/Vornic/Quiltmapper.conf");

    // A relative or empty XDG_CONFIG_HOME is not used; the home's .config is.
    setenv("HOME", home.c_str(), 1);
    for (const char* unusable : {"relative/config", ""}) {
        setenv("XDG_CONFIG_HOME", unusable, 1);
        EXPECT_EQ(Open().FilePath(), home + "/.config/Vornic/Quiltmapper.conf") << unusable;
    }
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Open().FilePath(), home + "/.config/Vornic/Quiltmapper.conf");
}

TEST_F(ProfileStoreTest, IntegersRoundTripThroughTheFile) {
    CProfileStore store = Open();
    std::int32_t value = 77;
    EXPECT_FALSE(store.ReadInt("low", value));
    EXPECT_EQ(value, 77);
    store.WriteInt("low", INT32_MIN);
    store.WriteInt("high", INT32_MAX);
    store.WriteInt("zero", 0);
    store.WriteInt("zero", -1);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadConf(), "[1.3]\nlow=-2147483648\nhigh=2147483647\nzero=-1\n");

    CProfileStore back = Open();
    struct Case {
        const char* name;
        std::int32_t value;
    };
    for (const Case& c : {Case{"low", INT32_MIN}, Case{"high", INT32_MAX}, Case{"zero", -1}}) {
        ASSERT_TRUE(back.ReadInt(c.name, value)) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

// A save rewrites only the store's own lines: other sections, other names and comments stay,
// a name set twice in the section keeps its first line only (the one that was read).
TEST_F(ProfileStoreTest, SaveKeepsEveryLineItDoesNotOwn) {
    WriteConf("; made by hand\n"
              "[General]\n"
              "density=9\n"
              "\n"
              "[1.3]\n"
              "density=1\n"
              "colour=blue\n"
              "density=2\n"
              "\n"
              "[1.3]\n"
              "density=3\n"
              "[other]\n"
              "bias=8");
    CProfileStore store = Open();
    std::int32_t density = 0;
    ASSERT_TRUE(store.ReadInt("density", density));
    EXPECT_EQ(density, 1);

    store.WriteInt("density", -2);
    store.WriteInt("bias", 4);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadConf(), "; made by hand\n"
                          "[General]\n"
                          "density=9\n"
                          "\n"
                          "[1.3]\n"
                          "density=-2\n"
                          "colour=blue\n"
                          "bias=4\n"
                          "\n"
                          "[1.3]\n"
                          "[other]\n"
                          "bias=8\n");
}

// A save of the values the file already holds leaves the file itself in place (the program
// saves at every start); a changed value replaces it.
TEST_F(ProfileStoreTest, SaveOfUnchangedValuesWritesNothing) {
    WriteConf("[1.3]\nbias=1\ndensity=2\n");
    auto inode = [&] {
        struct stat st {};
        return stat(ConfPath().c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t before = inode();
    CProfileStore same = Open();
    same.WriteInt("density", 2);
    same.WriteInt("bias", 1);
    ASSERT_TRUE(same.Save());
    EXPECT_EQ(inode(), before);

    CProfileStore changed = Open();
    changed.WriteInt("bias", 3);
    ASSERT_TRUE(changed.Save());
    EXPECT_NE(inode(), before);
    EXPECT_EQ(ReadConf(), "[1.3]\nbias=3\ndensity=2\n");
}

TEST_F(ProfileStoreTest, SymbolicLinkToTheFileStaysALink) {
    std::filesystem::create_directories(home + "/Vornic");
    std::filesystem::create_directories(home + "/dotfiles");
    std::ofstream(home + "/dotfiles/q.conf") << "[1.3]\nbias=1\n";
    std::filesystem::create_symlink(home + "/dotfiles/q.conf", ConfPath());

    CProfileStore store = Open();
    store.WriteInt("bias", -7);
    ASSERT_TRUE(store.Save());
    EXPECT_TRUE(std::filesystem::is_symlink(ConfPath()));
    EXPECT_EQ(ReadFile(home + "/dotfiles/q.conf"), "[1.3]\nbias=-7\n");
}

TEST_F(ProfileStoreTest, NewFoldersArePrivate) {
    setenv("XDG_CONFIG_HOME", (home + "/fresh").c_str(), 1);
    CProfileStore store = Open();
    store.WriteInt("bias", 1);
    ASSERT_TRUE(store.Save());
    for (const char* folder : {"/fresh", "/fresh/Vornic"}) {
        auto perms = std::filesystem::status(home + folder).permissions();
        EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all) << folder;
    }
}

} // namespace
