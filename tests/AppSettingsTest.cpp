// The settings record: defaults, what a stored value turns into, and saving when the store
// is partial, odd or cannot be written.
#include "view/AppSettings.h"
#include "ConfigHome.h"

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using AppSettingsTest = ConfigHomeTest;

// A fresh record read from the store as it is now, so that checks after a save see what was
// written and not what the saving record still holds.
AppSettings Loaded() {
    AppSettings s;
    s.Load();
    return s;
}

// Only animated_zoom is set here; the other six fields keep what a new record starts with, which
// kDefaultsFile spells out as 0.
AppSettings Defaults() {
    AppSettings s;
    s.animated_zoom = 1;
    return s;
}

// EXPECT rather than ASSERT, so one run reports every field that differs. A field added to the
// record goes unchecked until it is compared here as well.
void ExpectEqual(const AppSettings& s, const AppSettings& expected) {
    EXPECT_EQ(s.density, expected.density);
    EXPECT_EQ(s.file_color, expected.file_color);
    EXPECT_EQ(s.folder_color, expected.folder_color);
    EXPECT_EQ(s.auto_rescan, expected.auto_rescan);
    EXPECT_EQ(s.animated_zoom, expected.animated_zoom);
    EXPECT_EQ(s.disable_delete, expected.disable_delete);
    EXPECT_EQ(s.bias, expected.bias);
}

void ExpectDefaults(const AppSettings& s) {
    ExpectEqual(s, Defaults());
}

// The exact text a save makes from an empty store, compared as a whole, so the order of the keys
// counts as much as their values.
constexpr const char* kDefaultsFile = "[1.3]\n"
                                      "density=0\n"
                                      "file_color=0\n"
                                      "folder_color=0\n"
                                      "auto_rescan=0\n"
                                      "animated_zoom=1\n"
                                      "disable_delete=0\n"
                                      "bias=0\n";

TEST_F(AppSettingsTest, FirstRunGivesDefaultsAndSaveStoresAllSeven) {
    AppSettings s;
    // Values other than the defaults go in first: Load has to overwrite fields the store says
    // nothing about, not leave them as they were.
    s.animated_zoom = 0;
    s.bias = 9;
    s.Load();
    ExpectDefaults(s);
    EXPECT_FALSE(std::filesystem::exists(home + "/Vornic")) << "loading wrote something";

    EXPECT_TRUE(s.Save());
    EXPECT_EQ(ReadConf(), kDefaultsFile);
    ExpectDefaults(Loaded());
}

TEST_F(AppSettingsTest, PartialStoreKeepsDefaultsAndStartupCompletesIt) {
    WriteConf("[1.3]\nbias=5\n");
    AppSettings s = Loaded();
    // animated_zoom is the telling field here: its default is 1, so a loader that filled missing
    // keys with 0 would fail.
    AppSettings expected = Defaults();
    expected.bias = 5;
    ExpectEqual(s, expected);

    ASSERT_TRUE(s.Save());
    // The stored line is rewritten where it stands; the others follow it.
    EXPECT_EQ(ReadConf(), "[1.3]\nbias=5\ndensity=0\nfile_color=0\nfolder_color=0\n"
                          "auto_rescan=0\nanimated_zoom=1\ndisable_delete=0\n");
}

// What each stored text loads as, and what the start-up save then writes back.
TEST_F(AppSettingsTest, StoredValuesAreClampedOrReset) {
    struct Case {
        const char* name;
        const char* stored;
        std::int32_t AppSettings::*field;
        std::int32_t loaded;
    };
    // Three rules show in these rows. density and bias go to the nearest limit, -3 to 3 and -20 to
    // 20, so 7 loads as 3. The colours allow 0 to 11 and fall back to 0 outside it, so 12 loads as
    // 0 and not 11. The switches turn any number but 0 into 1, so -1 loads as 1.
    const Case cases[] = {
        {"density", "7", &AppSettings::density, 3},
        {"density", "-9", &AppSettings::density, -3},
        {"density", "-3", &AppSettings::density, -3},
        {"density", "2", &AppSettings::density, 2},
        {"density", "-2147483648", &AppSettings::density, -3},
        {"file_color", "12", &AppSettings::file_color, 0},
        {"file_color", "-1", &AppSettings::file_color, 0},
        {"file_color", "100", &AppSettings::file_color, 0},
        {"file_color", "11", &AppSettings::file_color, 11},
        {"folder_color", "12", &AppSettings::folder_color, 0},
        {"folder_color", "-1", &AppSettings::folder_color, 0},
        {"folder_color", "7", &AppSettings::folder_color, 7},
        {"auto_rescan", "5", &AppSettings::auto_rescan, 1},
        {"auto_rescan", "-1", &AppSettings::auto_rescan, 1},
        {"animated_zoom", "0", &AppSettings::animated_zoom, 0},
        {"animated_zoom", "42", &AppSettings::animated_zoom, 1},
        {"disable_delete", "2", &AppSettings::disable_delete, 1},
        {"disable_delete", "0", &AppSettings::disable_delete, 0},
        {"bias", "100", &AppSettings::bias, 20},
        {"bias", "-100", &AppSettings::bias, -20},
        {"bias", "2147483647", &AppSettings::bias, 20},
        {"bias", "-20", &AppSettings::bias, -20},
        {"bias", "13", &AppSettings::bias, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.stored);
        WriteConf(std::string("[1.3]\n") + c.name + "=" + c.stored + "\n");
        AppSettings s = Loaded();
        // Starting from the defaults and changing one field through the member pointer also
        // catches a stored value that ends up in the wrong field.
        AppSettings expected = Defaults();
        expected.*c.field = c.loaded;
        ExpectEqual(s, expected);

        // The save writes the corrected number: density=7 comes back as density=3. The newline in
        // the search ends the number, so a bias of 2 could not pass for 20.
        ASSERT_TRUE(s.Save());
        EXPECT_NE(ReadConf().find(std::string(c.name) + "=" + std::to_string(c.loaded) + "\n"),
                  std::string::npos);
    }
}

// Text that is no 32-bit integer counts as absent: the default stands.
TEST_F(AppSettingsTest, NonIntegerTextLeavesTheDefault) {
    struct Case {
        const char* stored;
        std::int32_t bias;
    };
    // Bad text is refused whole, not read up to the first odd character: 7x gives 0, not 7. The
    // 32-bit limit separates two outcomes: 2147483647 is a number and clamps to 20 in the test
    // above, while 2147483648 counts as absent and gives 0.
    const Case cases[] = {
        {"7x", 0},
        {"7.5", 0},
        {"0x7", 0},
        {"7 7", 0},
        {"", 0},
        {"-", 0},
        {"true", 0},
        {"7, 8", 0},
        {"\"7", 0},
        {"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\a)", 0},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999999", 0},
        // Forms the desktop's settings format also reads as integers.
        {" 7 ", 7},
        {"+7", 7},
        {"\"7\"", 7},
        {"007", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("bias=") + c.stored);
        // With bias alone, a default of 0 looks the same as bad text read as 0. The animated_zoom
        // line tells them apart, as its default is 1.
        WriteConf(std::string("[1.3]\nbias=") + c.stored + "\nanimated_zoom=zero\n");
        AppSettings s = Loaded();
        EXPECT_EQ(s.bias, c.bias);
        EXPECT_EQ(s.animated_zoom, 1);
    }
}

TEST_F(AppSettingsTest, NegativeValuesSurviveSaveAndLoad) {
    AppSettings s = Loaded();
    // All three values lie within their ranges, two of them right at a limit, so clamping must
    // leave them alone.
    s.density = -2;
    s.bias = -20;
    s.file_color = 11;
    ASSERT_TRUE(s.Save());
    std::string text = ReadConf();
    // The text is checked before loading, so that a fault in writing and a matching one in reading
    // cannot hide each other.
    EXPECT_NE(text.find("density=-2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("bias=-20\n"), std::string::npos) << text;

    AppSettings back = Loaded();
    EXPECT_EQ(back.density, -2);
    EXPECT_EQ(back.bias, -20);
    EXPECT_EQ(back.file_color, 11);
}

// Only the [1.3] section counts; garbage around it neither breaks loading nor is lost.
TEST_F(AppSettingsTest, GarbageAroundTheSectionIsIgnoredAndKept) {
    std::string garbage("\x01\x02\xff\xfe", 4);
    // The zero byte needs a counted string: a plain literal starting with it would be taken as
    // empty and append nothing.
    garbage += std::string(1, '\0') + "=\n";
    // Only folder_color=5 counts. The first density stands before any section, [1.3 lacks its
    // closing bracket, [1.2] is another section, the semicolon makes bias=9 a comment, and
    // file_color has no equals sign. Hence density loads as 0, not 2 or 3, and bias as 0, not 4 or
    // 9.
    const std::string original = garbage + "\n"
                                           "density=2\n"
                                           "[1.3\n"
                                           "bias=4\n"
                                           "[1.2]\n"
                                           "density=3\n"
                                           "[1.3]\n"
                                           "; bias=9\n"
                                           "file_color\n"
                                           "folder_color=5\n";
    WriteConf(original);
    AppSettings s = Loaded();
    EXPECT_EQ(s.density, 0);
    EXPECT_EQ(s.bias, 0);
    EXPECT_EQ(s.file_color, 0);
    EXPECT_EQ(s.folder_color, 5);

    s.density = -1;
    ASSERT_TRUE(s.Save());
    std::string text = ReadConf();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test of the file's beginning.
    EXPECT_EQ(text.rfind(garbage, 0), 0u) << "the leading lines were not kept";
    for (const char* kept : {"\ndensity=2\n[1.3\nbias=4\n[1.2]\ndensity=3\n[1.3]\n", "; bias=9\n"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    EXPECT_EQ(Loaded().density, -1);
    EXPECT_EQ(Loaded().folder_color, 5);
}

// Whatever stands where the file or its folder should be, loading gives the defaults and
// saving fails quietly with the record unchanged. Each case stops root as well.
TEST_F(AppSettingsTest, UnusableStoreKeepsTheProgramRunning) {
    struct Case {
        const char* what;
        // A plain function pointer: the lambdas below capture nothing and get the settings home as
        // their argument.
        void (*make)(const std::string& home);
        bool saves;
    };
    const Case cases[] = {
        {"a folder in the file's place",
         [](const std::string& h) {
             // The entry x keeps the folder from being empty, so a simple remove cannot clear it
             // out of the way.
             std::filesystem::create_directories(h + "/Vornic/Quiltmapper.conf/x");
         },
         false},
        {"a file in the folder's place",
         [](const std::string& h) { std::ofstream(h + "/Vornic") << "x"; }, false},
        {"settings home below a file",
         [](const std::string& h) {
             std::ofstream(h + "/file") << "x";
             setenv("XDG_CONFIG_HOME", (h + "/file/config").c_str(), 1);
         },
         false},
        {"a pipe in the file's place",
         [](const std::string& h) {
             // Opening a pipe for reading normally waits for a writer, so a Load that did so would
             // hang the test here. Saving does succeed in this case, and the next Load reads -3
             // back.
             std::filesystem::create_directories(h + "/Vornic");
             ASSERT_EQ(mkfifo((h + "/Vornic/Quiltmapper.conf").c_str(), 0600), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty home. The variable is set again before make runs because
        // the case below a file points it elsewhere, and the pipe case after it would otherwise
        // look in the wrong place.
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        c.make(home);

        ExpectDefaults(Loaded());
        AppSettings s;
        s.Load();
        s.density = -3;
        EXPECT_EQ(s.Save(), c.saves);
        EXPECT_EQ(s.density, -3);
        // A failed save leaves nothing to read, so a new record has the default 0 although the old
        // one still holds -3.
        EXPECT_EQ(Loaded().density, c.saves ? -3 : 0);
    }
}

TEST_F(AppSettingsTest, NoSettingsFolderAtAll) {
    // Both variables have to go: by the XDG convention, .config below HOME stands in when
    // XDG_CONFIG_HOME is unset.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    ExpectDefaults(Loaded());
    EXPECT_FALSE(Loaded().Save());
}

// A write that fails half-way (here a file-size limit, which binds root too, standing in for
// a full disk) leaves the old file whole and is reported.
TEST_F(AppSettingsTest, FailedSaveLeavesTheOldFileWhole) {
    // The long note brings the file well over the 1000-byte limit set below; the settings alone
    // would fit and the save would succeed. It is also foreign text that a save has to carry over.
    const std::string original =
        "[1.3]\ndensity=-1\n\n[notes]\ntext=" + std::string(3000, 'n') + "\n";
    WriteConf(original);
    AppSettings s = Loaded();
    ASSERT_EQ(s.density, -1);
    s.density = 2;

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the limit again
    // without special rights.
    small.rlim_cur = 1000;
    // By default this signal ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error that Save can report. It must be ignored before the limit drops.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after limit and handler are restored, so the test's own
    // output is not written under the limit.
    bool savedOk = s.Save();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(savedOk);
    EXPECT_EQ(ReadConf(), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home + "/Vornic"),
                            std::filesystem::directory_iterator()),
              1)
        << "a temporary file was left behind";

    // The same record saves once there is room again, so the failure did not spoil it.
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(Loaded().density, 2);
    EXPECT_NE(ReadConf().find(std::string(3000, 'n')), std::string::npos);
}

// The settings file replaced on a save keeps the mode the user gave it.
TEST_F(AppSettingsTest, SaveKeepsTheFileMode) {
    WriteConf("[1.3]\nbias=3\n");
    ASSERT_EQ(chmod(ConfPath().c_str(), 0600), 0);
    AppSettings s = Loaded();
    s.bias = -4;
    ASSERT_TRUE(s.Save());
    struct stat st {};
    ASSERT_EQ(stat(ConfPath().c_str(), &st), 0);
    // The mask drops the file type bits that stat adds: a regular file's 0100600 becomes 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Loaded().bias, -4);
}

// The new file replaces the old one by a rename: a reader holding the old file (here a hard
// link to it) never sees a mix of both.
TEST_F(AppSettingsTest, SaveReplacesTheFileInOneStep) {
    WriteConf("[1.3]\nbias=3\n");
    // The link lies outside the settings folder, so the count of that folder's entries at the end
    // still comes to 1.
    const std::string link = home + "/old.conf";
    std::filesystem::create_hard_link(ConfPath(), link);
    AppSettings s = Loaded();
    s.bias = -4;
    ASSERT_TRUE(s.Save());
    // Both names led to one file before the save. Writing into it in place would show the new bias
    // here too; the old text proves that the path now leads to another file.
    EXPECT_EQ(ReadFile(link), "[1.3]\nbias=3\n");
    EXPECT_EQ(Loaded().bias, -4);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home + "/Vornic"),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
