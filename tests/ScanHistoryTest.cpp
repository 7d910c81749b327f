// The scan history: the names of kept scans, which of them go when the limits are passed, a
// save read back as the same tree, and the writes that must leave nothing behind that reads
// as a scan: one cut short by the process's end, one on a full disk, one into a folder that
// cannot be written.
#include "model/ScanHistory.h"
#include "model/FolderTree.h"
#include "model/ScanFileWriter.h"
#include "platform/GzipFile.h"
#include "tests/FixtureTree.h"
#include "tests/ScanFixture.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using fixture::BuildFixtureTree;
using namespace scantest;

namespace {
// 2026-12-11 14:02:00.250 UTC.
constexpr std::int64_t kTime = 1796997720250;
// In milliseconds, like kTime and timeMs, so a multiple of it can be added to either.
constexpr std::int64_t kHour = 3600 * 1000;

// Sorted because a directory iterator promises no order, while the tests compare whole lists.
// Hidden names such as ".lock" are included. A folder that cannot be opened gives an empty list
// through `ec` instead of an exception.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A listing record with no file behind it. Name and key come from the same functions the history
// offers, so both stand for the same root.
HistoryScan Scan(const std::string& root, std::int64_t timeMs, std::uint64_t bytes) {
    HistoryScan scan;
    scan.fileName = CScanHistory::FileName(root, timeMs);
    scan.key = CScanHistory::RootKey(root);
    scan.timeMs = timeMs;
    scan.bytes = bytes;
    return scan;
}

// The tree exists only in memory. Neither level of Folder() is made here, so a test either lets
// Save create them or makes them itself.
class ScanHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { BuildFixtureTree(tree, 300); }
    void TearDown() override { std::filesystem::remove_all(fixture.dir); }
    std::string Folder() const { return fixture.Path("cache/quiltmapper"); }

    Fixture fixture;
    CFolderTree tree;
};
} // namespace

TEST(ScanHistoryNames, RootAndTimeGoIntoTheNameAndComeBack) {
    struct Case {
        const char* root;
        const char* readable; // the name's first part
    };
    // In the last row the slash and the two UTF-8 bytes of the accented letter give three
    // underscores, and the space and the "@" give two more. No "@" of the path may survive, as the
    // first one in the name ends the readable part.
    const Case cases[] = {
        {"/", "_"},
        {"/home/u/", "home_u"},
        {"/home/u", "home_u"},
        {"/.snapshots/", "_.snapshots"}, // never a hidden file
        {"/media/u/Ĉapelo @x/", "media_u___apelo__x"},
    };
    for (const Case& c : cases) {
        const std::string name = CScanHistory::FileName(c.root, kTime);
        SCOPED_TRACE(name);
        EXPECT_EQ(name.substr(0, name.find('@')), c.readable);
        // The tail is 27 characters: 19 for the UTC time with milliseconds and 8 for ".json.gz".
        EXPECT_EQ(name.substr(name.size() - 27), "20261211-140200.250.json.gz");
        HistoryScan scan;
        ASSERT_TRUE(CScanHistory::ParseFileName(name, scan));
        EXPECT_EQ(scan.key, CScanHistory::RootKey(c.root));
        EXPECT_EQ(scan.timeMs, kTime);
    }
    // A root is the same with or without its trailing slash, but one more character in the path
    // makes it another root.
    EXPECT_EQ(CScanHistory::RootKey("/home/u/"), CScanHistory::RootKey("/home/u"));
    EXPECT_NE(CScanHistory::RootKey("/home/u"), CScanHistory::RootKey("/home/u_"));
    // 255 bytes is the longest file name Linux file systems commonly take, so a long path has to
    // be shortened in the name.
    EXPECT_LE(CScanHistory::FileName("/" + std::string(4000, 'x'), kTime).size(), 255u);

    HistoryScan scan;
    // In turn: no parts at all, parts that are neither key nor time, a thirteenth month, and a
    // name that lacks only the ".gz".
    for (const char* other :
         {"notes.txt", "a@b@c.json.gz", "x@0123456789abcdef@20261311-140200.000.json.gz",
          "x@0123456789abcdef@20261211-140200.000.json"})
        EXPECT_FALSE(CScanHistory::ParseFileName(other, scan)) << other;
}

TEST(ScanHistoryLimits, TheOldestGoFirstByCountPerRootAndByBytesInAll) {
    CScanHistory::Limits limits;
    limits.scans = 3;
    limits.bytes = 1000;
    struct Case {
        const char* what;
        std::vector<HistoryScan> scans;
        std::size_t keep; // index of the scan just written
        std::vector<std::size_t> expired;
    };
    // In the count case "/a" has four scans against a limit of three and loses index 0, while the
    // older "/b" scan stays, being the only one of its root. In the bytes case 1200 is over 1000,
    // and dropping the oldest 400 leaves 800. In the last case the scan just written is itself the
    // oldest of four, so the next oldest goes in its place.
    const std::vector<Case> cases = {
        {"within the limits", {Scan("/a", kTime, 100), Scan("/a", kTime + kHour, 100)}, 1, {}},
        {"count, per root",
         {Scan("/a", kTime, 10), Scan("/a", kTime + kHour, 10), Scan("/b", kTime - kHour, 10),
          Scan("/a", kTime + 2 * kHour, 10), Scan("/a", kTime + 3 * kHour, 10)},
         4,
         {0}},
        {"bytes, oldest of any root first",
         {Scan("/a", kTime, 400), Scan("/b", kTime + kHour, 400),
          Scan("/a", kTime + 2 * kHour, 400)},
         2,
         {0}},
        {"the new scan stays, even alone over the bytes",
         {Scan("/a", kTime, 10), Scan("/a", kTime + kHour, 2000)},
         1,
         {0}},
        {"a new scan older than the kept ones still stays",
         {Scan("/a", kTime, 10), Scan("/a", kTime + kHour, 10), Scan("/a", kTime + 2 * kHour, 10),
          Scan("/a", kTime - kHour, 10)},
         3,
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> expected;
        for (std::size_t i : c.expired)
            expected.push_back(c.scans[i].fileName);
        EXPECT_EQ(CScanHistory::Expired(c.scans, c.scans[c.keep].fileName, limits), expected);
    }
}

TEST_F(ScanHistoryTest, SavedScansReadBackAsTheTreeAndKeepWithinTheLimits) {
    tree.rootPath = fixture.dir + "/";
    CScanHistory::Limits limits;
    limits.scans = 3;
    CScanHistory history(Folder(), limits);
    std::string error;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(history.Save(tree, kTime + i * kHour, "test", error)) << error;
    // Saved with a trailing slash and asked for without one. Of the five saves, hours 0 and 1 have
    // expired, and hours 2 to 4 come back oldest first.
    const std::vector<HistoryScan> scans = history.ScansOf(fixture.dir);
    ASSERT_EQ(scans.size(), 3u);
    EXPECT_EQ(scans.front().timeMs, kTime + 2 * kHour);
    EXPECT_EQ(scans.back().timeMs, kTime + 4 * kHour);
    EXPECT_EQ(std::filesystem::status(Folder()).permissions(), std::filesystem::perms::owner_all);

    HistoryScan older;
    // The bound is exclusive: asking with the time of the newest scan gives the one before it, and
    // asking with the time of the oldest kept scan finds nothing.
    ASSERT_TRUE(history.NewestBefore(fixture.dir + "/", kTime + 4 * kHour, older));
    EXPECT_EQ(older.timeMs, kTime + 3 * kHour);
    EXPECT_FALSE(history.NewestBefore(fixture.dir, kTime + 2 * kHour, older));
    EXPECT_TRUE(history.ScansOf("/elsewhere").empty());

    CFolderTree read;
    ASSERT_TRUE(read.Import(history.PathOf(scans.back()), error)) << error;
    EXPECT_EQ(read.rootPath, fixture.dir);
    tree.rootPath = read.rootPath;
    // The free-space entry is not kept.
    read.freeSpaceName = tree.freeSpaceName;
    EXPECT_EQ(EntriesOf(read), EntriesOf(tree));

    // The byte limit counts every root's files: two of them fit.
    limits.bytes = scans.back().bytes * 5 / 2;
    // Four files of nearly equal size now stand against room for two and a half, so the two oldest
    // go. That leaves hour 4 of the first root and the new scan of "/other".
    CScanHistory small(Folder(), limits);
    tree.rootPath = "/other/";
    ASSERT_TRUE(small.Save(tree, kTime + 5 * kHour, "test", error)) << error;
    EXPECT_EQ(small.ScansOf(fixture.dir).size(), 1u);
    EXPECT_EQ(small.ScansOf("/other").size(), 1u);
}

TEST_F(ScanHistoryTest, AWriteCutShortLeavesNothingThatReadsAsAScan) {
    CScanHistory history(Folder());
    tree.rootPath = "/";
    BuildFixtureTree(tree, 100000);
    // The writer below is used without Save, so the folder must be made first.
    ASSERT_TRUE(std::filesystem::create_directories(Folder()));
    const std::string name = CScanHistory::FileName("/", kTime);
    // The process ends in the middle of the write, once a good part of it reached the file.
    const std::string child = RunInChild([&] {
        CGzipFile file;
        if (!file.Open(history.Folder() + "/" + name))
            return std::string("not opened");
        int pieces = 0;
        CScanFileWriter::Write(tree, "/", kTime / 1000, "test",
                               [&](const char* data, std::size_t size) {
                                   file.Write(data, size);
                                   // _exit runs no destructors, so the file is left just as a
                                   // killed process would leave it. The child then returns no
                                   // text, which tells this end from the two messages.
                                   if (++pieces == 12)
                                       _exit(0);
                                   return true;
                               });
        return std::string("not cut short");
    });
    EXPECT_EQ(child, "");
    EXPECT_TRUE(history.ScansOf("/").empty());
    const std::vector<std::string> left = NamesIn(Folder());
    ASSERT_EQ(left.size(), 1u);
    // Until it is complete the file has a hidden name, the final name after a dot, and so ScansOf
    // passes over it.
    EXPECT_EQ(left[0].substr(0, name.size() + 1), "." + name);
    // Shows that data had reached the disk before the cut; with an empty file the failed import
    // would prove little.
    EXPECT_GT(std::filesystem::file_size(Folder() + "/" + left[0]), 0u);
    CFolderTree read;
    std::string error;
    EXPECT_FALSE(read.Import(Folder() + "/" + left[0], error));

    // The next save clears what the dead writer left.
    ASSERT_TRUE(history.Save(tree, kTime + kHour, "test", error)) << error;
    EXPECT_EQ(NamesIn(Folder()),
              (std::vector<std::string>{".lock", CScanHistory::FileName("/", kTime + kHour)}));
}

TEST_F(ScanHistoryTest, AFullDiskOrAFolderThatCannotBeWrittenCostsOnlyTheHistory) {
    tree.rootPath = "/";
    CScanHistory history(Folder());
    std::string error;
    ASSERT_TRUE(history.Save(tree, kTime, "test", error)) << error;
    const std::vector<std::string> before = NamesIn(Folder());

    // A disk that is full after a few kilobytes: the file size limit stops the writes alike.
    const std::string full = RunInChild([&] {
        // By default this signal kills the process at the size limit. Ignored, it lets the write
        // fail with EFBIG, whose text "File too large" is expected in the reason.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        BuildFixtureTree(tree, 5000);
        tree.rootPath = "/";
        std::string reason;
        return history.Save(tree, kTime + kHour, "test", reason) ? std::string("saved")
                                                                 : "failed: " + reason;
    });
    EXPECT_NE(full.find("failed: "), std::string::npos) << full;
    EXPECT_NE(full.find("File too large"), std::string::npos) << full;
    // The failed save leaves no partial file and has not expired the earlier scan.
    EXPECT_EQ(NamesIn(Folder()), before);

    // Not even root can make a folder in /proc; nor below a file.
    for (const std::string& folder :
         {std::string("/proc/quiltmapper-history"), Folder() + "/.lock/x"}) {
        CScanHistory nowhere(folder);
        EXPECT_FALSE(nowhere.Save(tree, kTime, "test", error)) << folder;
        EXPECT_TRUE(nowhere.ScansOf("/").empty());
    }
    // With a limit of zero Save reports failure even in a writable folder, and the scan already
    // kept stays.
    EXPECT_FALSE(CScanHistory(Folder(), {0, 1}).Save(tree, kTime, "test", error));
    EXPECT_EQ(NamesIn(Folder()), before);
}
