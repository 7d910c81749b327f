// Moving to the trash: entries with awkward names land in the home trash with a record of
// where they were (percent-encoded) and come back byte for byte; a refused move leaves the
// entry in place; the command's move keeps the window system alive, disables the owner and
// shows "Deleting..." only when it takes long.
#include "platform/Trash.h"
#include "OwnerWindow.h"
#include "ScanFixture.h"
#include "TrashFixture.h"
#include "platform/ScannedEntry.h"
#include "platform/Wnd.h"
#include "platform/WndImpl.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace scantest;
using namespace trashtest;

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class Trash : public ::testing::Test {
protected:
    void SetUp() override { dir = MakeFixtureDir(); }
    void TearDown() override {
        SetTrashForTesting({});
        RemoveFixtureDir(dir);
    }
    std::string dir;
};

TEST_F(Trash, OddNamesGoToTheHomeTrashAndComeBackAsTheRecordSays) {
    const std::string names[] = {
        "plain.txt", "new\nline", "-leading dash", "bad \xff\xfe bytes", "100% sure #1?",
    };
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        const std::string bytes = "contents of " + name + std::string(1, '\0') + "end";
        WriteFile(path, bytes);
        std::string reason;
        ASSERT_TRUE(MoveToTrash(path, &reason)) << reason;
        EXPECT_FALSE(Exists(path));

        const std::optional<Trashed> trashed = FindTrashed(path);
        ASSERT_TRUE(trashed.has_value()) << name;
        // The record is one line of printable ASCII, whatever the name holds.
        for (char c : trashed->pathLine)
            EXPECT_TRUE(c > ' ' && c < 127 && c != '\n') << name << ": " << trashed->pathLine;
        EXPECT_EQ(ReadFile(trashed->file), bytes);

        ASSERT_EQ(rename(trashed->file.c_str(), path.c_str()), 0);
        ASSERT_EQ(unlink(trashed->info.c_str()), 0);
        EXPECT_EQ(ReadFile(path), bytes);
    }
}

TEST_F(Trash, FolderGoesWholeAndALinkGoesWithoutItsTarget) {
    MakeFolder(dir + "/box");
    MakeFolder(dir + "/box/inner");
    WriteFile(dir + "/box/inner/deep.txt", "deep");
    WriteFile(dir + "/target.txt", "target");
    MakeLink(dir + "/target.txt", dir + "/link");

    ASSERT_TRUE(MoveToTrash(dir + "/box"));
    const std::optional<Trashed> box = FindTrashed(dir + "/box");
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(ReadFile(box->file + "/inner/deep.txt"), "deep");

    ASSERT_TRUE(MoveToTrash(dir + "/link"));
    EXPECT_FALSE(Exists(dir + "/link"));
    EXPECT_EQ(ReadFile(dir + "/target.txt"), "target");
    const std::optional<Trashed> link = FindTrashed(dir + "/link");
    ASSERT_TRUE(link.has_value());
    struct stat st;
    ASSERT_EQ(lstat(link->file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Trash, RefusedMovesLeaveEverythingInPlace) {
    std::string reason;
    EXPECT_FALSE(MoveToTrash(dir + "/never-there", &reason));
    EXPECT_NE(reason, "");
    // A relative path is refused, even where it names a file in the working folder.
    WriteFile(dir + "/relative", "stays");
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const bool movedRelative = MoveToTrash("relative", &reason);
    EXPECT_EQ(chdir(cwd), 0);
    std::free(cwd);
    EXPECT_FALSE(movedRelative);
    EXPECT_EQ(ReadFile(dir + "/relative"), "stays");

    // The map holds entries whose path is longer than the system's path calls take (the scan
    // opens folders below their parent); such an entry cannot be moved and stays.
    const std::string part(200, 'p');
    std::string longPath = dir;
    int fd = open(dir.c_str(), O_DIRECTORY | O_RDONLY);
    for (int level = 0; level < 25 && fd >= 0; ++level) {
        mkdirat(fd, part.c_str(), 0755);
        const int next = openat(fd, part.c_str(), O_DIRECTORY | O_RDONLY);
        close(fd);
        fd = next;
        longPath += "/" + part;
    }
    ASSERT_GE(fd, 0);
    close(openat(fd, "deep", O_CREAT | O_WRONLY, 0644));
    reason.clear();
    EXPECT_FALSE(MoveToTrash(longPath + "/deep", &reason));
    EXPECT_NE(reason, "");
    struct stat st;
    EXPECT_EQ(fstatat(fd, "deep", &st, AT_SYMLINK_NOFOLLOW), 0);
    close(fd);
}

// A folder the user may not change: its entries cannot leave it, so they stay. Root passes
// permission bits, so for root the folder is made read-only by a read-only mount of its own
// (in a mount namespace of the test's).
TEST_F(Trash, EntryOfAReadOnlyFolderStays) {
    MakeFolder(dir + "/locked");
    WriteFile(dir + "/locked/keep.txt", "keep");
    WriteFile(dir + "/free.txt", "free");
    const std::string locked = dir + "/locked";
    std::string report = RunInChild([&]() -> std::string {
        if (geteuid() != 0) {
            if (chmod(locked.c_str(), 0555) != 0)
                return "cannot lock\n";
        } else if (unshare(CLONE_NEWNS) != 0 ||
                   mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                   mount(locked.c_str(), locked.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                   mount(nullptr, locked.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                         nullptr) != 0) {
            return "SKIP";
        }
        std::string out;
        std::string reason;
        if (MoveToTrash(locked + "/keep.txt", &reason))
            out += "entry of the read-only folder moved\n";
        else if (reason.empty())
            out += "no reason given\n";
        if (ReadFile(locked + "/keep.txt") != "keep")
            out += "entry of the read-only folder lost\n";
        // The same trash takes an entry that may move.
        if (!MoveToTrash(dir + "/free.txt", &reason))
            out += "trash refused: " + reason + "\n";
        return out;
    });
    if (report == "SKIP")
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(report, "");
}

// Finds the window of a slow move while it is up.
QWidget* ProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Deleting...")
            return w;
    return nullptr;
}

using Owner = OwnerWindow;

TEST_F(Trash, CommandMoveDisablesTheOwnerAndShowsDeletingOnlyWhenSlow) {
    Owner owner;
    ASSERT_TRUE(owner.Make());
    // The replaced move waits until the test lets it go; the test lets it go once it has seen
    // the progress window, or at once for the quick move.
    std::atomic<bool> release{false};
    std::atomic<int> calls{0};
    SetTrashForTesting([&](const std::string& path, std::string* reason) {
        ++calls;
        while (!release)
            usleep(1000);
        *reason = "refused: " + path;
        return false;
    });

    bool ownerEnabledDuring = true;
    bool progressSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ownerEnabledDuring = owner.IsWindowEnabled();
        if (ProgressWindow() != nullptr) {
            progressSeen = true;
            release = true;
        }
    });
    watch.start(20);
    QTimer::singleShot(10000, &watch, [&] { release = true; }); // in case the window never comes
    std::string reason;
    EXPECT_FALSE(MoveToTrashWithProgress(dir + "/slow", &owner, "Deleting...", &reason));
    watch.stop();
    EXPECT_TRUE(progressSeen);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_EQ(reason, "refused: " + dir + "/slow");
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(ProgressWindow(), nullptr);

    // A quick move is over before any window shows. The stand-in answers at once: the real
    // trash can take longer than the delay on a loaded machine, which is the slow case above.
    progressSeen = false;
    SetTrashForTesting([&](const std::string&, std::string*) {
        ++calls;
        return true;
    });
    watch.start(1);
    EXPECT_TRUE(MoveToTrashWithProgress(dir + "/quick", &owner, "Deleting...", &reason));
    watch.stop();
    SetTrashForTesting({});
    EXPECT_FALSE(progressSeen);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(calls, 2);
}

} // namespace

namespace {
// The last look before a move: only the entry that was scanned, reached without a link and
// without leaving its file system, and a folder that holds no mount point, pass.
TEST(ScannedEntry, OnlyTheScannedEntryWithoutMountsPasses) {
    const std::string dir = MakeFixtureDir();
    MakeFile(dir + "/file", 4096);
    MakeFolder(dir + "/dir");
    MakeFile(dir + "/dir/inner", 4096);
    MakeLink("file", dir + "/link");
    // "moved" was a folder when it was scanned; now a link to one stands in its place.
    MakeFolder(dir + "/elsewhere");
    MakeFile(dir + "/elsewhere/inner", 4096);
    MakeLink("elsewhere", dir + "/moved");
    MakeFolder(dir + "/box x");
    MakeFolder(dir + "/box x/deep");
    MakeFolder(dir + "/box x/deep/mnt");
    MakeFile(dir + "/bound", 0);
    std::string report = RunInChild([&]() -> std::string {
        struct Case {
            const char* relative;
            bool folder;
            // Part of the reason; empty: the entry passes.
            const char* refused;
        };
        std::vector<Case> cases = {
            {"file", false, ""},
            {"dir", true, ""},
            {"dir/inner", false, ""},
            {"link", false, ""},
            {"moved/inner", false, "symbolic link"},
            {"file", true, "no longer a folder"},
            {"dir", false, "now a folder"},
            {"gone", false, "no longer there"},
            {"box x", true, ""},
        };
        // Where this process may mount: a folder holding a mount point at any depth (its name
        // escaped in the mount table), the mount point itself and a file mounted from another
        // file system.
        if (unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("qm-test", (dir + "/box x/deep/mnt").c_str(), "tmpfs", 0, "size=64k") == 0) {
            MakeFile(dir + "/box x/deep/mnt/other", 4096);
            if (mount((dir + "/box x/deep/mnt/other").c_str(), (dir + "/bound").c_str(), nullptr,
                      MS_BIND, nullptr) != 0)
                return "cannot bind a file\n";
            cases.back().refused = "mounted inside it, at ";
            cases.push_back({"box x/deep", true, "mounted inside it, at "});
            cases.push_back({"box x/deep/mnt", true, "another file system"});
            cases.push_back({"bound", false, "another file system"});
        }
        std::string out;
        for (const Case& c : cases) {
            std::string reason;
            const bool passed = CheckScannedEntry(dir + "/", c.relative, c.folder, reason);
            if (passed != (*c.refused == '\0') ||
                (!passed && reason.find(c.refused) == std::string::npos))
                out += std::string(c.relative) + (c.folder ? " (folder): " : ": ") +
                       (passed ? "passed" : reason) + "\n";
        }
        return out;
    });
    RemoveFixtureDir(dir);
    EXPECT_EQ(report, "");
}
} // namespace
