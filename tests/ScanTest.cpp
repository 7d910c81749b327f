// The drive scan: fixture trees scanned and checked against GNU find's walk of the same tree,
// the cluster cut, the free-space entry, links, unreadable folders, mount points, odd names,
// cancel and rescans.
#include "model/FolderDialog.h"
#include "model/FolderTree.h"
#include "model/ScanMonitor.h"
#include "model/SerialScan.h"
#include "platform/Clock.h"
#include "platform/DirectorySearch.h"
#include "platform/DirectoryWalk.h"
#include "platform/ScanThreads.h"
#include "platform/Volume.h"
#include "tests/ScanFixture.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/openat2.h>
#include <map>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace scantest;

namespace {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// The slot of the entry called `name` in `node`, or -1.
int Find(const FolderNode* node, const std::string& name) {
    for (std::uint32_t i = 0; i < node->count; ++i)
        if (name == node->names[i])
            return static_cast<int>(i);
    return -1;
}

// A tree with what a real drive holds: sizes around the cluster size, a sparse file above
// 32 bits, nested and empty folders, hard links and every kind of symbolic link.
void BuildMixedTree(const Fixture& f) {
    for (auto [name, size] : std::vector<std::pair<const char*, std::uint64_t>>{{"zero", 0},
                                                                                {"hundred", 100},
                                                                                {"almost", 4095},
                                                                                {"one", 4096},
                                                                                {"more", 5000},
                                                                                {"two", 8192}})
        MakeFile(f.Path(name), size);
    MakeSparseFile(f.Path("huge"), 5 * kGiB, 3);
    MakeFolder(f.Path("a"));
    MakeFolder(f.Path("a/b"));
    MakeFolder(f.Path("a/b/c"));
    MakeFile(f.Path("a/b/c/deep"), 123456);
    MakeFile(f.Path("a/b/mid"), 9000);
    MakeFolder(f.Path("empty"));
    MakeFolder(f.Path(".hidden"));
    MakeFile(f.Path(".hidden/x"), 20000);
    ASSERT_EQ(link(f.Path("a/b/mid").c_str(), f.Path("hardlink").c_str()), 0);
    MakeLink("a", f.Path("toFolder"));
    MakeLink("..", f.Path("toParent"));
    MakeLink("loopB", f.Path("loopA"));
    MakeLink("loopA", f.Path("loopB"));
    MakeLink("nowhere", f.Path("broken"));
    MakeLink(f.Path("a/b"), f.Path("a/back"));
}

TEST(RecordedSize, SpaceOnDiskSharedAmongLinks) {
    struct Case {
        std::uint64_t size, blocks, links, unallocatedCluster, expected;
    };
    constexpr std::uint64_t kMax = ~std::uint64_t{0};
    for (const Case& c :
         {// Ordinary files on 4096-byte blocks: whole blocks, as du counts them.
          Case{0, 0, 1, 0, 0}, Case{100, 8, 1, 0, 4096}, Case{4095, 8, 1, 0, 4096},
          Case{4096, 8, 1, 0, 4096}, Case{5000, 16, 1, 0, 8192},
          Case{5 * kGiB + 100, 5 * kGiB / 512 + 8, 1, 0, 5 * kGiB + 4096},
          // Sparse: what is allocated, which may be nothing; reserved past the end counts.
          Case{kGiB, 24, 1, 0, 12288}, Case{kGiB, 0, 1, 0, 0}, Case{100, 32, 1, 0, 16384},
          // Allocated just below, at and just above the size rounded to 4096-byte blocks: the
          // allocation as it is, in units of 512 bytes.
          Case{5000, 15, 1, 0, 7680}, Case{5000, 16, 1, 0, 8192}, Case{5000, 17, 1, 0, 8704},
          // Links share, truncated; the share of a sparse file is of its allocated space.
          Case{12288, 24, 3, 0, 4096}, Case{8192, 16, 3, 0, 2730}, Case{kGiB, 8, 2, 0, 2048},
          Case{8192, 16, 0, 0, 8192},
          // A file system that tells no blocks: the size rounded up to its clusters, shared.
          Case{0, 0, 1, 4096, 0}, Case{100, 0, 1, 4096, 4096}, Case{4096, 0, 1, 4096, 4096},
          Case{5000, 0, 1, 4096, 8192}, Case{5000, 0, 2, 4096, 4096}, Case{5000, 16, 1, 512, 8192},
          Case{kMax, 0, 1, 4096, kMax},
          // No overflow of the block count.
          Case{kMax, kMax, 1, 0, kMax}, Case{kMax, kMax / 512 - 1, 1, 0, (kMax / 512 - 1) * 512}})
        EXPECT_EQ(RecordedSize(c.size, c.blocks, c.links, c.unallocatedCluster), c.expected)
            << c.size << " bytes, " << c.blocks << " blocks, " << c.links << " links, cluster "
            << c.unallocatedCluster;
}

TEST(FreeSpaceName, TenthsOfAPercentTruncated) {
    struct Case {
        std::uint64_t free, total;
        const char* expected;
    };
    for (const Case& c :
         {Case{2537, 10000, "<Free Space: 25.3%>"}, Case{10000, 10000, "<Free Space: 100.0%>"},
          Case{0, 10000, "<Free Space: 0.0%>"}, Case{0, 0, "<Free Space: 0.0%>"},
          Case{5, 0, "<Free Space: 0.0%>"},
          // free × 1000 does not fit in 64 bits here
          Case{1ull << 60, 1ull << 61, "<Free Space: 50.0%>"}})
        EXPECT_EQ(FreeSpaceName(c.free, c.total), c.expected) << c.free << " of " << c.total;
}

TEST(Scan, AgreesWithAnIndependentWalk) {
    Fixture f;
    BuildMixedTree(f);
    FastClock clock;
    CFolderTree tree;
    ASSERT_TRUE(tree.Open(f.dir + "/", true, nullptr));
    ASSERT_NE(tree.root, nullptr);
    EXPECT_EQ(tree.rootPath, f.dir + "/");
    ASSERT_GT(tree.clusterSize, 0u);

    EntryMap expected = WalkWithFind(f.dir, tree.clusterSize);
    EntryMap scanned = EntriesOf(tree);
    EXPECT_EQ(Compare(expected, scanned), "");
    EXPECT_EQ(CheckInvariants(tree.root), "");
    EXPECT_EQ(tree.fileCount, CountFiles(expected));
    EXPECT_EQ(tree.folderCount, CountFolders(expected));

    // Links are files of the link's own size, never entered.
    for (const char* link : {"toFolder", "toParent", "loopA", "broken"}) {
        int i = Find(tree.root, link);
        ASSERT_GE(i, 0) << link;
        EXPECT_EQ(tree.root->children[i], nullptr) << link;
    }

    if (tree.clusterSize == 4096) {
        for (auto [name, size] :
             std::vector<std::pair<const char*, std::uint64_t>>{{"zero", 0},
                                                                {"hundred", 4096},
                                                                {"almost", 4096},
                                                                {"one", 4096},
                                                                {"more", 8192},
                                                                {"two", 8192},
                                                                {"huge", 3 * 4096}}) {
            int i = Find(tree.root, name);
            ASSERT_GE(i, 0) << name;
            EXPECT_EQ(tree.root->sizes[i], size) << name;
        }
    }
}

TEST(Scan, SparseAndLinkedFilesCountTheSpaceTheyTake) {
    Fixture f;
    MakeFolder(f.Path("in"));
    MakeFolder(f.Path("in/sub"));
    // name, then the size each name of it records, in clusters of 4096 bytes
    MakeFile(f.Path("in/plain"), 5000);           // 2: the blocks it takes
    MakeSparseFile(f.Path("in/sparse"), kGiB, 3); // 3: what is written
    MakeFile(f.Path("in/three"), 3 * 4096);       // 1 at each of three names inside
    ASSERT_EQ(link(f.Path("in/three").c_str(), f.Path("in/sub/three.2").c_str()), 0);
    ASSERT_EQ(link(f.Path("in/three").c_str(), f.Path("in/sub/three.3").c_str()), 0);
    MakeFile(f.Path("in/half"), 2 * 4096); // 1: the other name lies outside
    ASSERT_EQ(link(f.Path("in/half").c_str(), f.Path("outside").c_str()), 0);
    MakeSparseFile(f.Path("in/vm"), kGiB, 2); // 1 at each of two names
    ASSERT_EQ(link(f.Path("in/vm").c_str(), f.Path("in/sub/vm.2").c_str()), 0);
    MakeFile(f.Path("in/reserved"), 100); // 4: space kept for it past its end counts
    int fd = open(f.Path("in/reserved").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const bool reserved = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 4 * 4096) == 0;
    close(fd);

    FastClock clock;
    CFolderTree tree;
    ASSERT_TRUE(tree.Open(f.Path("in"), false, nullptr));
    if (tree.clusterSize != 4096)
        GTEST_SKIP() << "clusters of " << tree.clusterSize << " bytes";
    EXPECT_EQ(Compare(WalkWithFind(f.Path("in"), 4096), EntriesOf(tree)), "");
    EntryMap scanned = EntriesOf(tree);
    struct Case {
        const char* path;
        std::uint64_t clusters;
    };
    for (Case c : {Case{"plain", 2}, Case{"sparse", 3}, Case{"three", 1}, Case{"sub/three.2", 1},
                   Case{"sub/three.3", 1}, Case{"half", 1}, Case{"vm", 1}, Case{"sub/vm.2", 1},
                   Case{"sub", 3}, Case{"reserved", reserved ? 4u : 1u}})
        EXPECT_EQ(scanned[c.path].size, c.clusters * 4096) << c.path;
    // The three names of one file add up to it once, and the bar's bytes follow the same rule.
    const std::uint64_t total = (reserved ? 15u : 12u) * 4096;
    EXPECT_EQ(tree.root->TotalSize(), total);
    EXPECT_EQ(tree.scannedBytes, total);
}

TEST(Scan, FreeSpaceEntryCountsInSizesButNotInCounts) {
    Fixture f;
    MakeFolder(f.Path("sub"));
    MakeFile(f.Path("sub/file"), 8192);
    MakeFile(f.Path("top"), 16384);
    FastClock clock;
    CFolderTree tree;
    ASSERT_TRUE(tree.Open(f.dir, true, nullptr));

    EXPECT_EQ(tree.fileCount, 2u);
    EXPECT_EQ(tree.folderCount, 1u);
    EXPECT_EQ(tree.usedBytes, tree.totalBytes - tree.freeBytes);
    ASSERT_EQ(tree.root->count, 3u);
    int freeSlot = -1;
    for (std::uint32_t i = 0; i < tree.root->count; ++i)
        if (tree.IsFreeSpaceEntry(tree.root, i))
            freeSlot = static_cast<int>(i);
    ASSERT_GE(freeSlot, 0);
    EXPECT_EQ(tree.root->names[freeSlot], tree.freeSpaceName);
    EXPECT_EQ(std::string(tree.root->names[freeSlot]),
              FreeSpaceName(tree.freeBytes, tree.totalBytes));
    EXPECT_EQ(tree.root->sizes[freeSlot], tree.freeBytes);
    EXPECT_EQ(tree.root->filesSize, 16384 + tree.freeBytes);
    EXPECT_EQ(tree.scannedBytes, 8192 + 16384 + tree.freeBytes);
    EXPECT_EQ(CheckInvariants(tree.root), "");

    CFolderTree without;
    ASSERT_TRUE(without.Open(f.dir, false, nullptr));
    EXPECT_EQ(without.root->count, 2u);
    EXPECT_EQ(without.freeSpaceName, nullptr);
}

TEST(Scan, SubfolderEntriesCarryTheirTotals) {
    Fixture f;
    for (const char* sub : {"one", "two", "three"}) {
        MakeFolder(f.Path(sub));
        MakeFile(f.Path(sub) + "/data", 8192);
    }
    FastClock clock;
    CFolderTree tree;
    ASSERT_TRUE(tree.Open(f.dir, false, nullptr));
    ASSERT_EQ(tree.root->count, 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_NE(tree.root->children[i], nullptr);
        EXPECT_EQ(tree.root->sizes[i], 8192u);
    }
    EXPECT_EQ(tree.root->foldersSize, 3u * 8192);
    EXPECT_EQ(tree.root->filesSize, 0u);
    // Equal sizes keep the order the file system listed them in, and links are sound.
    EXPECT_EQ(CheckInvariants(tree.root), "");
}

TEST(Scan, OddNamesAreStoredExactly) {
    Fixture f;
    const std::vector<std::string> names = {"\xff\xfe not utf-8",
                                            "line\nbreak",
                                            "-rf",
                                            "<Free Space: 50.0%>",
                                            "<odd",
                                            "WINDOWS",
                                            " leading space",
                                            "...",
                                            "tab\there",
                                            "*?|>"};
    for (const std::string& name : names)
        MakeFile(f.Path(name), 4096);
    MakeFolder(f.Path("<folder"));
    FastClock clock;
    CFolderTree tree;
    ASSERT_TRUE(tree.Open(f.dir, true, nullptr));

    std::vector<std::string> all = names;
    all.push_back("<folder");
    for (const std::string& name : all) {
        int i = Find(tree.root, name);
        ASSERT_GE(i, 0) << name;
        EXPECT_FALSE(tree.IsFreeSpaceEntry(tree.root, static_cast<std::uint32_t>(i))) << name;
    }
    int made = 0;
    for (std::uint32_t i = 0; i < tree.root->count; ++i)
        made += tree.IsFreeSpaceEntry(tree.root, i) ? 1 : 0;
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Compare(WalkWithFind(f.dir, tree.clusterSize), EntriesOf(tree)), "");
}

TEST(Scan, CapitalsRuleOnlyWhenAsked) {
    Fixture f;
    MakeFile(f.Path("AUTOEXEC.BAT"), 0);
    MakeFolder(f.Path("WINDOWS"));
    MakeFile(f.Path("WINDOWS/MSDOS.SYS"), 0);
    for (bool rule : {false, true}) {
        CFolderTree tree;
        FolderNode root;
        WalkState state;
        state.nameRule = rule;
        ASSERT_TRUE(CSerialScan(&tree, 4096, rule).Run(&root, f.dir.c_str(), nullptr, state));
        int folder = Find(&root, rule ? "Windows" : "WINDOWS");
        ASSERT_GE(folder, 0) << rule;
        EXPECT_GE(Find(&root, rule ? "Autoexec.bat" : "AUTOEXEC.BAT"), 0) << rule;
        EXPECT_GE(Find(root.children[folder], rule ? "Msdos.sys" : "MSDOS.SYS"), 0) << rule;
        EXPECT_EQ(state.filesFound, 2u);
        EXPECT_EQ(state.foldersFound, 1u);
    }
}

TEST(Scan, UnreadableFolderIsAnEmptyCountedFolder) {
    Fixture f;
    MakeFolder(f.Path("locked"));
    MakeFile(f.Path("locked/secret"), 8192);
    MakeFolder(f.Path("locked/inner"));
    MakeFolder(f.Path("listOnly"));
    MakeFile(f.Path("listOnly/file"), 8192);
    MakeFolder(f.Path("listOnly/sub"));
    MakeFile(f.Path("listOnly/sub/below"), 8192);
    MakeFile(f.Path("open"), 8192);
    ASSERT_EQ(chmod(f.Path("locked").c_str(), 0), 0);
    // Names can be listed but nothing in it can be looked at or entered.
    ASSERT_EQ(chmod(f.Path("listOnly").c_str(), 0444), 0);

    std::string report = RunInChild([&]() -> std::string {
        // Permission bits do not stop root: the scan runs as an ordinary user.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            return "cannot drop privileges\n";
        CFolderTree tree;
        if (!tree.Open(f.dir, false, nullptr, nullptr) || tree.root == nullptr)
            return "scan failed\n";
        std::string out;
        const FolderNode* root = tree.root;
        int locked = Find(root, "locked");
        int listOnly = Find(root, "listOnly");
        if (locked < 0 || listOnly < 0 || Find(root, "open") < 0)
            return "entries missing\n";
        const FolderNode* l = root->children[locked];
        if (l == nullptr || l->count != 0 || root->sizes[locked] != 0)
            out += "locked folder not empty\n";
        const FolderNode* lo = root->children[listOnly];
        if (lo == nullptr || lo->count != 2)
            out += "listed folder lost its names\n";
        else {
            int file = Find(lo, "file");
            int sub = Find(lo, "sub");
            if (file < 0 || lo->children[file] != nullptr || lo->sizes[file] != 0)
                out += "unsizable file not recorded with size 0\n";
            if (sub < 0 || lo->children[sub] == nullptr || lo->children[sub]->count != 0)
                out += "unenterable folder not recorded empty\n";
        }
        // open, file; locked, listOnly and sub are counted, nothing inside locked or sub.
        if (tree.fileCount != 2 || tree.folderCount != 3)
            out += "counts " + std::to_string(tree.fileCount) + " files, " +
                   std::to_string(tree.folderCount) + " folders\n";
        return out + CheckInvariants(root);
    });
    EXPECT_EQ(report, "");
}

// Whether the kernel refuses crossings into mounts itself (openat2), which also keeps the scan
// out of a bind mount of the same file system.
bool KernelRefusesMountCrossings() {
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY;
    how.resolve = RESOLVE_NO_XDEV;
    long fd = syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how);
    if (fd < 0)
        return false;
    close(static_cast<int>(fd));
    return true;
}

TEST(Scan, MountPointIsNotEntered) {
    Fixture f;
    MakeFolder(f.Path("mnt"));
    MakeFolder(f.Path("bind"));
    MakeFolder(f.Path("source"));
    MakeFile(f.Path("source/file"), 8192);
    MakeFile(f.Path("here"), 8192);
    MakeFile(f.Path("bound"), 0);
    bool bindRefused = KernelRefusesMountCrossings();
    std::string report = RunInChild([&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("qm-test", f.Path("mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
            return "SKIP";
        // Another file system, with content the scan must not see.
        int fd = -1;
        if (mkdir(f.Path("mnt/inside").c_str(), 0755) != 0 ||
            (fd = open(f.Path("mnt/inside/file").c_str(), O_WRONLY | O_CREAT, 0644)) < 0 ||
            write(fd, std::string(8192, 'x').data(), 8192) != 8192)
            return "cannot fill the mount\n";
        close(fd);
        CFolderTree tree;
        if (!tree.Open(f.dir, false, nullptr, nullptr) || tree.root == nullptr)
            return "scan failed\n";
        std::string out = Compare(WalkWithFind(f.dir, tree.clusterSize), EntriesOf(tree));
        int mnt = Find(tree.root, "mnt");
        if (mnt < 0 || tree.root->children[mnt] == nullptr || tree.root->children[mnt]->count != 0)
            out += "mount point entered\n";
        // here, bound, source/file; mnt, bind, source
        if (tree.fileCount != 3 || tree.folderCount != 3)
            out += "mount point content counted\n";

        // A single file bound in from the other file system is listed and counts nothing, on
        // one thread and on several.
        const std::uint64_t total = tree.root->TotalSize();
        if (mount(f.Path("mnt/inside/file").c_str(), f.Path("bound").c_str(), nullptr, MS_BIND,
                  nullptr) != 0)
            return out + "cannot bind a file\n";
        for (const char* threads : {"1", "4"}) {
            ScanThreads setting(threads);
            if (!tree.Open(f.dir, false, nullptr, nullptr) || tree.root == nullptr)
                return out + "scan with the bound file failed\n";
            int bound = Find(tree.root, "bound");
            if (bound < 0 || tree.root->sizes[bound] != 0 || tree.root->TotalSize() != total ||
                tree.fileCount != 3)
                out += std::string(threads) + " threads: the bound file is counted\n";
        }

        // The same file system mounted once more inside the tree is not counted twice.
        if (bindRefused) {
            if (mount(f.Path("source").c_str(), f.Path("bind").c_str(), nullptr, MS_BIND,
                      nullptr) != 0)
                return out + "cannot bind\n";
            if (!tree.Open(f.dir, false, nullptr, nullptr) || tree.root == nullptr)
                return out + "second scan failed\n";
            int bind = Find(tree.root, "bind");
            if (bind < 0 || tree.root->children[bind] == nullptr ||
                tree.root->children[bind]->count != 0 || tree.fileCount != 3)
                out += "bind mount entered\n";
        }
        return out;
    });
    if (report == "SKIP")
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(report, "");
}

TEST(Scan, VolumeThatCannotBeQueriedDividesByNothing) {
    // No cluster size and no total: the free share is 0.0 % and files still count their blocks.
    FastClock clock;
    CFolderTree tree;
    ASSERT_TRUE(tree.Open("/nonexistent-qm-folder/", true, nullptr));
    EXPECT_EQ(tree.clusterSize, 0u);
    EXPECT_EQ(tree.totalBytes, 0u);
    ASSERT_NE(tree.root, nullptr);
    ASSERT_EQ(tree.root->count, 1u);
    EXPECT_STREQ(tree.root->names[0], "<Free Space: 0.0%>");
    EXPECT_TRUE(tree.IsFreeSpaceEntry(tree.root, 0));
    EXPECT_EQ(tree.fileCount, 0u);
    EXPECT_EQ(tree.folderCount, 0u);

    Fixture f;
    MakeFile(f.Path("odd"), 5000);
    FolderNode root;
    WalkState state;
    ASSERT_TRUE(CSerialScan(&tree, 0, false).Run(&root, f.dir.c_str(), nullptr, state));
    ASSERT_EQ(root.count, 1u);
    struct stat st {};
    ASSERT_EQ(stat(f.Path("odd").c_str(), &st), 0);
    EXPECT_EQ(root.sizes[0], static_cast<std::uint64_t>(st.st_blocks) * 512);
}

// A progress dialog that presses Cancel at its n-th update.
struct CancellingDialog : CFolderDialog {
    explicit CancellingDialog(int at) : cancelAt(at) {}
    void Update(CFolderTree* tree) override {
        ++updates;
        if (updates == cancelAt) {
            cancelled = 1;
            pressed.store(true);
        }
        CFolderDialog::Update(tree);
    }
    int cancelAt;
    int updates = 0;
    std::atomic<bool> pressed{false};
};

TEST(Scan, CancelLeavesTheTreeEmpty) {
    Fixture f;
    for (int d = 0; d < 4; ++d) {
        std::string sub = f.Path("d" + std::to_string(d));
        MakeFolder(sub);
        for (int i = 0; i < 10; ++i)
            MakeFile(sub + "/f" + std::to_string(i), 4096);
    }
    FastClock clock;
    CFolderTree tree;
    ASSERT_TRUE(tree.Open(f.dir, true, nullptr));
    int descriptors = OpenFolderDescriptors();
    std::uint64_t files = tree.fileCount;
    std::uint64_t cluster = tree.clusterSize;
    ASSERT_EQ(files, 40u);

    // The walk waits at its first subfolder until the Cancel has come, as at a disk call that
    // hangs: the walk's worker waits, the window's thread goes on updating the dialog (the
    // parallel walk's cancel is tested with the parallel walk).
    ScanThreads oneThread("1");
    CancellingDialog dialog(3);
    std::atomic<int> folders{0};
    CScanMonitor::SetHookForTesting([&] {
        if (folders.fetch_add(1) == 1)
            while (!dialog.pressed.load())
                std::this_thread::yield();
    });
    EXPECT_FALSE(tree.Open(tree.rootPath, true, nullptr, &dialog));
    CScanMonitor::SetHookForTesting({});
    // Every level closed its folder on the way out.
    EXPECT_EQ(OpenFolderDescriptors(), descriptors);
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_EQ(tree.freeSpaceName, nullptr);
    EXPECT_TRUE(tree.rootPath.empty());
    EXPECT_EQ(tree.totalBytes, 0u);
    EXPECT_EQ(tree.freeBytes, 0u);
    EXPECT_EQ(tree.usedBytes, 0u);
    EXPECT_EQ(tree.fileCount, files);
    EXPECT_EQ(tree.clusterSize, cluster);
    // Seen before the next item: the walk went no further than the first subfolder.
    EXPECT_LT(dialog.filesFound, 10);

    // Nothing to rescan now.
    EXPECT_TRUE(tree.Open(tree.rootPath, true, nullptr));
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_TRUE(tree.Open(f.dir, true, nullptr));
    EXPECT_EQ(tree.fileCount, files);
    EXPECT_EQ(OpenFolderDescriptors(), descriptors);
}

// The window's events run while the walk goes on, with a dialog and without one, on one thread
// and on several: here the walk waits at its first subfolder until an event posted to the
// window's thread has run (a walk that waits in vain gives up after ten seconds).
TEST(Scan, WindowEventsRunDuringTheWalk) {
    Fixture f;
    MakeFolder(f.Path("sub"));
    MakeFile(f.Path("sub/file"), 4096);
    for (const char* threads : {"1", "4"}) {
        for (const bool withDialog : {true, false}) {
            SCOPED_TRACE(std::string(threads) + (withDialog ? " threads, dialog" : " threads"));
            ScanThreads count(threads);
            FastClock clock;
            std::atomic<bool> eventRan{false};
            std::atomic<bool> waitedInVain{false};
            std::atomic<int> folders{0};
            CScanMonitor::SetHookForTesting([&] {
                if (folders.fetch_add(1) != 1)
                    return;
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!eventRan.load()) {
                    if (std::chrono::steady_clock::now() > giveUp) {
                        waitedInVain = true;
                        return;
                    }
                    std::this_thread::yield();
                }
            });
            QObject receiver; // takes the event away with it if it has not run
            QTimer::singleShot(0, &receiver, [&] { eventRan = true; });
            CFolderDialog dialog;
            CFolderTree tree;
            EXPECT_TRUE(tree.Open(f.dir, true, nullptr, withDialog ? &dialog : nullptr));
            CScanMonitor::SetHookForTesting({});
            EXPECT_TRUE(eventRan.load());
            EXPECT_FALSE(waitedInVain.load());
            EXPECT_EQ(tree.fileCount, 1u);
        }
    }
}

// A dialog that notes the tick count of the walk at each progress report.
struct RecordingDialog : CFolderDialog {
    void Update(CFolderTree* tree) override {
        reportedAt.push_back(*clock);
        CFolderDialog::Update(tree);
    }
    const std::uint32_t* clock = nullptr;
    std::vector<std::uint32_t> reportedAt;
};

TEST(Scan, ProgressGoesOnAcrossTheTickCountsWrap) {
    Fixture f;
    for (int i = 0; i < 40; ++i)
        MakeFile(f.Path("f" + std::to_string(i)), 0);
    // The one-thread walk reports at every item here; the parallel walk may end sooner.
    ScanThreads oneThread("1");
    static std::uint32_t now;
    now = 0u - 3000u;
    SetTickSourceForTesting([] { return now += 1000; });
    RecordingDialog dialog;
    dialog.clock = &now;
    CFolderTree tree;
    EXPECT_TRUE(tree.Open(f.dir, true, nullptr, &dialog));
    SetTickSourceForTesting({});
    bool afterWrap = false;
    for (std::uint32_t at : dialog.reportedAt)
        afterWrap = afterWrap || at < 0x80000000u;
    EXPECT_TRUE(afterWrap);
}

// A dialog that notes whether its window was there during the walk, and presses Cancel once
// the final numbers show (during the hold).
struct LateCancelDialog : CFolderDialog {
    void Update(CFolderTree* tree) override {
        windowDuringWalk = windowDuringWalk || IsWindow();
        CFolderDialog::Update(tree);
    }
    void ShowFinal(CFolderTree* tree) override {
        CFolderDialog::ShowFinal(tree);
        finalShown = true;
        OnCancel();
    }
    bool windowDuringWalk = false;
    bool finalShown = false;
};

TEST(Scan, DialogShowsTheWalkAndCancelAtTheEndKeepsTheTree) {
    Fixture f;
    MakeFolder(f.Path("sub"));
    MakeFile(f.Path("sub/file"), 8192);
    MakeFile(f.Path("top"), 8192);
    FastClock clock;
    LateCancelDialog dialog;
    CFolderTree tree;
    EXPECT_TRUE(tree.Open(f.dir, true, nullptr, &dialog));
    EXPECT_TRUE(dialog.windowDuringWalk);
    EXPECT_TRUE(dialog.finalShown);
    EXPECT_FALSE(dialog.IsWindow());
    ASSERT_NE(tree.root, nullptr);
    EXPECT_EQ(tree.rootPath, f.dir);
    EXPECT_EQ(tree.fileCount, 2u);
    EXPECT_EQ(dialog.filesFound, 2);
    EXPECT_EQ(dialog.foldersFound, 1);
    EXPECT_EQ(dialog.folderPath, f.dir + "/");
}

// A dialog that notes the tick count when the final numbers show and when its window closes.
struct HoldingDialog : CFolderDialog {
    void ShowFinal(CFolderTree* tree) override {
        CFolderDialog::ShowFinal(tree);
        finalAt = *clock;
    }
    void OnDestroy() override {
        closedAt = *clock;
        CFolderDialog::OnDestroy();
    }
    const std::uint32_t* clock = nullptr;
    std::uint32_t finalAt = 0;
    std::uint32_t closedAt = 0;
};

TEST(Scan, FinalNumbersStayASecondBeforeTheDialogCloses) {
    Fixture f;
    MakeFile(f.Path("only"), 4096);
    static std::uint32_t now;
    now = GetTickCount() + 1000000; // ahead of the walk's last report, which outlives scans
    SetTickSourceForTesting([] { return now += 1000; });
    HoldingDialog dialog;
    dialog.clock = &now;
    CFolderTree tree;
    EXPECT_TRUE(tree.Open(f.dir, true, nullptr, &dialog));
    SetTickSourceForTesting({});
    EXPECT_FALSE(dialog.IsWindow());
    EXPECT_GE(dialog.closedAt - dialog.finalAt, 1000u);
}

TEST(Scan, SecondOpenReplacesTheTree) {
    Fixture f;
    MakeFile(f.Path("first"), 8192);
    MakeFolder(f.Path("sub"));
    FastClock clock;
    CFolderTree tree;
    ASSERT_TRUE(tree.Open(f.dir, true, nullptr));
    ASSERT_EQ(tree.fileCount, 1u);

    MakeFile(f.Path("sub/second"), 4096);
    ASSERT_EQ(unlink(f.Path("first").c_str()), 0);
    // The rescan passes rootPath itself.
    ASSERT_TRUE(tree.Open(tree.rootPath, true, nullptr));
    EXPECT_EQ(tree.rootPath, f.dir);
    EXPECT_EQ(Compare(WalkWithFind(f.dir, tree.clusterSize), EntriesOf(tree)), "");
    EXPECT_EQ(tree.fileCount, 1u);
    EXPECT_EQ(tree.folderCount, 1u);
    EXPECT_EQ(tree.scannedBytes, 4096 + tree.freeBytes);

    // An empty path changes nothing.
    FolderNode* root = tree.root;
    EXPECT_TRUE(tree.Open("", true, nullptr));
    EXPECT_EQ(tree.root, root);
    EXPECT_EQ(tree.rootPath, f.dir);
}

TEST(Scan, DeletedSubfolderRecordKeepsItsEntryName) {
    Fixture f;
    MakeFolder(f.Path("gone"));
    MakeFile(f.Path("gone/file"), 8192);
    MakeFile(f.Path("stays"), 4096);
    FastClock clock;
    CFolderTree tree;
    ASSERT_TRUE(tree.Open(f.dir, true, nullptr));
    int i = Find(tree.root, "gone");
    ASSERT_GE(i, 0);
    // What the delete command does with a deleted folder's record.
    delete tree.root->TakeChild(static_cast<std::uint32_t>(i));
    EXPECT_EQ(tree.root->children[static_cast<std::uint32_t>(i)], nullptr);
    EXPECT_STREQ(tree.root->names[i], "gone");
}

// Makes a chain of folders below `dir`, each named by `names` in turn, with a file of 4096
// bytes in each; returns the last folder's path.
std::string MakeChain(const std::string& dir, const std::vector<std::string>& names) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_GE(fd, 0);
    std::string path = dir;
    const std::string data(4096, 'b');
    for (const std::string& name : names) {
        EXPECT_EQ(mkdirat(fd, name.c_str(), 0755), 0) << path.size();
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        EXPECT_GE(next, 0) << path.size();
        fd = next;
        path += "/" + name;
        int file = openat(fd, "file", O_WRONLY | O_CREAT, 0644);
        EXPECT_EQ(write(file, data.data(), data.size()), 4096);
        close(file);
    }
    close(fd);
    return path;
}

// Whether the open folder `fd` lists `first` before `second`.
bool ListsBefore(int fd, const std::string& first, const std::string& second) {
    DIR* listing = fdopendir(dup(fd));
    if (listing == nullptr)
        return false;
    rewinddir(listing); // the copy shares the folder's place with `fd`
    int at = 0, firstAt = -1, secondAt = -1;
    while (dirent* entry = readdir(listing)) {
        if (first == entry->d_name)
            firstAt = at;
        if (second == entry->d_name)
            secondAt = at;
        ++at;
    }
    closedir(listing);
    return firstAt >= 0 && secondAt > firstAt;
}

// A chain of `levels` folders of 16-byte names below `dir`, each holding a file of 4096 bytes
// that its listing gives after the subfolder, so that the walk reads on in a folder after it
// comes back from the one below.
void MakeChainListedAfter(const std::string& dir, int levels) {
    const std::string folder(16, 'd');
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const std::string data(4096, 'a');
    for (int level = 0; level < levels; ++level) {
        ASSERT_EQ(mkdirat(fd, folder.c_str(), 0755), 0) << level;
        // File names are tried until the listing (whatever order the file system keeps)
        // gives the file after the folder.
        bool placed = false;
        for (int attempt = 0; attempt < 64 && !placed; ++attempt) {
            std::string name = "f" + std::to_string(attempt);
            name += std::string(16 - name.size(), 'f');
            int file = openat(fd, name.c_str(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(file, 0);
            EXPECT_EQ(write(file, data.data(), data.size()), 4096);
            close(file);
            placed = ListsBefore(fd, folder, name);
            if (!placed)
                unlinkat(fd, name.c_str(), 0);
        }
        ASSERT_TRUE(placed) << level;
        int next = openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0) << level;
        fd = next;
    }
    close(fd);
}

// A listing stand-in: the items named `shortName` are listed under a name of 1000 bytes, which
// the walk then enters (and reopens) as any other.
struct LongNameWalk : CDirectoryWalk {
    bool Next(DirectoryItem& item) override {
        if (!CDirectoryWalk::Next(item))
            return false;
        if (shortName == item.name) {
            item.name = longName.c_str();
            item.length = static_cast<std::uint32_t>(longName.size());
        }
        return true;
    }
    // `path` may hold several names, the long one among them.
    bool OpenLevel(CDirectorySearch& level, const CDirectorySearch* parent, const char* path,
                   bool resume) override {
        std::string onDisk = path;
        for (std::size_t at; (at = onDisk.find(longName)) != std::string::npos;)
            onDisk.replace(at, longName.size(), shortName);
        return CDirectoryWalk::OpenLevel(level, parent, onDisk.c_str(), resume);
    }
    std::string shortName = "long";
    std::string longName = std::string(1000, 'L');
};

// Scans `dir` into `tree` as the open-drive command does, or through the stand-in.
bool ScanInto(CFolderTree& tree, const std::string& dir, bool standIn) {
    if (!standIn)
        return tree.Open(dir, false, nullptr, nullptr) && tree.root != nullptr;
    tree.Clear();
    tree.root = new FolderNode;
    tree.clusterSize = 4096;
    LongNameWalk walk;
    WalkState state;
    bool done = walk.OpenRoot(dir) && CSerialScan(&tree, 4096, false).Walk(tree.root, walk, state);
    tree.fileCount = state.filesFound;
    tree.folderCount = state.foldersFound;
    return done && walk.Depth() == 0;
}

// What differs between the scan of `dir` and the independent walk `expected`.
std::string CheckScan(const std::string& dir, const EntryMap& expected, bool standIn) {
    CFolderTree tree;
    if (!ScanInto(tree, dir, standIn))
        return "scan failed\n";
    std::string out = Compare(expected, EntriesOf(tree)) + CheckInvariants(tree.root);
    if (tree.fileCount != CountFiles(expected) || tree.folderCount != CountFolders(expected))
        out += "counted " + std::to_string(tree.fileCount) + " files, " +
               std::to_string(tree.folderCount) + " folders\n";
    return out;
}

// However deep a folder lies, however long its path or its name, and however few descriptors
// the process may open, it is entered and every file below it is counted.
TEST(Scan, DescriptorShortageFailsTheScanAndKeepsTheTree) {
    Fixture f;
    MakeFolder(f.Path("a"));
    MakeFolder(f.Path("a/b"));
    MakeFile(f.Path("a/file"), 8192);
    MakeFile(f.Path("top"), 4096);
    std::string report = RunInChild([&]() -> std::string {
        std::string out;
        struct Case {
            const char* threads;
            // Descriptors left free: none opens the root; one opens it but not a subfolder.
            std::size_t free;
        };
        for (Case c : {Case{"1", 0}, Case{"1", 1}, Case{"4", 1}}) {
            ScanThreads setting(c.threads);
            CFolderTree tree;
            if (!tree.Open(f.dir, true, nullptr, nullptr) || tree.root == nullptr)
                return "the first scan failed\n";
            const FolderNode* shown = tree.root;
            const std::uint64_t files = tree.fileCount;
            const std::string path = tree.rootPath;
            std::vector<int> held;
            for (int fd; (fd = dup(STDERR_FILENO)) >= 0;)
                held.push_back(fd);
            for (std::size_t i = 0; i < c.free && !held.empty(); ++i) {
                close(held.back());
                held.pop_back();
            }
            const bool scanned = tree.Open(f.dir, true, nullptr, nullptr);
            for (int fd : held)
                close(fd);
            const std::string name =
                std::string(c.threads) + " threads, " + std::to_string(c.free) + " free: ";
            if (scanned || tree.scanError.find("open-file limit") == std::string::npos)
                out += name + "the scan did not fail with the reason\n";
            if (tree.root != shown || tree.fileCount != files || tree.rootPath != path ||
                tree.freeSpaceName == nullptr)
                out += name + "the tree shown before is gone\n";
        }
        return out;
    });
    EXPECT_EQ(report, "");
}

TEST(Scan, EveryFolderIsEnteredWhateverItsDepth) {
    Fixture f;
    // 2000 names of 4 bytes: paths of about 10,000 bytes.
    MakeFolder(f.Path("chain"));
    MakeChain(f.Path("chain"), std::vector<std::string>(2000, "dddd"));
    // A folder whose path is exactly 4095 bytes (the longest path the system calls take),
    // holding a file and a folder below that length.
    MakeFolder(f.Path("edge"));
    std::string edge = f.Path("edge");
    std::size_t steps = (4095 - edge.size()) / 5 - 1;
    std::vector<std::string> names(steps, "eeee");
    names.push_back(std::string(4095 - edge.size() - 5 * steps - 1, 'x'));
    names.push_back("beyond");
    ASSERT_EQ(MakeChain(edge, names).size(), 4095u + 7);
    // A 1000-byte name (listed by the stand-in) 300 folders deep, for a folder and a file.
    MakeFolder(f.Path("named"));
    std::string deep = MakeChain(f.Path("named"), std::vector<std::string>(300, "nnnn"));
    MakeFolder(deep + "/long");
    MakeFile(deep + "/long/long", 4096);
    MakeFile(deep + "/long/other", 8192);
    // 280 names of 16 bytes: coming back up, the walk reopens a folder more than 4096 bytes of
    // names below the root, whose first step ends at the name that is one byte too many.
    MakeFolder(f.Path("over"));
    MakeChainListedAfter(f.Path("over"), 280);

    // The one-thread walk, whose descriptors are bounded here.
    ScanThreads oneThread("1");
    VolumeSizes volume;
    ASSERT_TRUE(GetVolumeSizes(f.dir.c_str(), volume));
    std::uint64_t cluster = volume.clusterSize;
    struct Case {
        const char* tree;
        // Descriptors the process may open (0: as it is), and of those, how many the scan
        // finds free.
        rlim_t limit, free;
        bool standIn;
        // Folders opened the old way, looked at first, as where the kernel lacks openat2.
        bool refuseOpenat2 = false;
    };
    std::vector<Case> cases;
    for (bool refuse : {false, true})
        for (Case c :
             {Case{"chain", 0, 0, false}, Case{"edge", 0, 0, false}, Case{"chain", 64, 64, false},
              Case{"named", 0, 0, true}, Case{"named", 64, 3, true}, Case{"over", 0, 0, false}}) {
            c.refuseOpenat2 = refuse;
            cases.push_back(c);
        }
    std::map<std::string, EntryMap> walked;
    for (const Case& c : cases) {
        std::string dir = f.Path(c.tree);
        EntryMap& expected = walked[c.tree];
        if (expected.empty())
            for (const auto& [path, entry] : WalkWithFind(dir, cluster)) {
                std::string named = path;
                for (std::size_t at; c.standIn && (at = named.find("long")) != std::string::npos;)
                    named.replace(at, 4, std::string(1000, 'L'));
                expected[named] = entry;
            }
        std::string report = RunInChild([&]() -> std::string {
            CDirectorySearch::RefuseOpenat2ForTesting(c.refuseOpenat2);
            struct rlimit limit {};
            getrlimit(RLIMIT_NOFILE, &limit);
            if (c.limit != 0) {
                // Soft and hard alike: there is nothing to raise it to.
                limit.rlim_cur = limit.rlim_max = c.limit;
                if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                    return "cannot set the limit\n";
                // Hold all but `free` of the descriptors below the limit.
                std::vector<int> held;
                while (true) {
                    int fd = dup(STDERR_FILENO); // stderr: standard input may be closed
                    if (fd < 0)
                        break;
                    held.push_back(fd);
                }
                for (rlim_t i = 0; i < c.free && !held.empty(); ++i) {
                    close(held.back());
                    held.pop_back();
                }
            }
            std::string out = CheckScan(dir, expected, c.standIn);
            struct rlimit after {};
            getrlimit(RLIMIT_NOFILE, &after);
            if (after.rlim_cur != limit.rlim_cur)
                out += "the scan changed the open-file limit\n";
            return out;
        });
        EXPECT_EQ(report, "") << c.tree << ", limit " << c.limit << ", free " << c.free
                              << (c.refuseOpenat2 ? ", without openat2" : "");
    }
}

// A walk whose open number `failAt` finds no descriptor free: the table is filled for that
// one open and given back at once.
struct ShortOnceWalk : CDirectoryWalk {
    bool OpenLevel(CDirectorySearch& level, const CDirectorySearch* parent, const char* path,
                   bool resume) override {
        if (++opens != failAt)
            return CDirectoryWalk::OpenLevel(level, parent, path, resume);
        std::vector<int> held;
        const int spare = open("/dev/null", O_RDONLY);
        for (int fd; (fd = dup(spare)) >= 0;)
            held.push_back(fd);
        const bool opened = CDirectoryWalk::OpenLevel(level, parent, path, resume);
        for (int fd : held)
            close(fd);
        close(spare);
        return opened;
    }
    int opens = 0;
    int failAt = 0;
};

// The files below the deepest folder of `walk`, entering every subfolder.
int FilesBelow(CDirectoryWalk& walk) {
    int files = 0;
    DirectoryItem item;
    while (walk.Next(item)) {
        if (!item.isFolder) {
            ++files;
        } else if (std::strcmp(item.name, ".") != 0 && std::strcmp(item.name, "..") != 0) {
            if (walk.Enter(item.name, item.length))
                files += FilesBelow(walk);
            walk.Leave();
        }
    }
    return files;
}

// Descriptors run out once, while only the parent is open, so there is nothing to give back:
// that folder cannot be read, but the walk holds fewer from then on and still reads the next
// folders and those below them.
TEST(Scan, WalkReadsOnAfterRunningOutOfDescriptorsOnce) {
    Fixture f;
    for (const char* name : {"a", "b", "c"}) {
        MakeFolder(f.Path(name));
        MakeFolder(f.Path(std::string(name) + "/sub"));
        MakeFile(f.Path(std::string(name) + "/sub/file"), 4096);
    }
    std::string report = RunInChild([&]() -> std::string {
        struct rlimit limit {};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 256; // few to fill
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return "cannot set the limit\n";
        ShortOnceWalk walk;
        walk.failAt = 2; // the first subfolder entered, with only the root open
        if (!walk.OpenRoot(f.dir))
            return "root not opened\n";
        const int files = FilesBelow(walk);
        return files == 2 ? std::string() : std::to_string(files) + " files found, not 2\n";
    });
    EXPECT_EQ(report, "");
}

// Where folders are looked at before they are opened, a folder put in the place of the one
// looked at (between the look and the open) is not entered: the entry is an empty folder.
TEST(Scan, FolderSwappedAfterTheLookIsNotEntered) {
    Fixture f;
    Fixture other;
    MakeFolder(f.Path("a"));
    MakeFile(f.Path("a/mine"), 4096);
    MakeFolder(other.Path("decoy"));
    MakeFile(other.Path("decoy/not mine"), 40960);
    ScanThreads oneThread("1");
    CDirectorySearch::RefuseOpenat2ForTesting(true);
    CDirectorySearch::SetLookHookForTesting([&](const char* name) {
        if (std::strcmp(name, "a") != 0)
            return;
        EXPECT_EQ(rename(f.Path("a").c_str(), other.Path("was a").c_str()), 0);
        EXPECT_EQ(rename(other.Path("decoy").c_str(), f.Path("a").c_str()), 0);
    });
    CFolderTree tree;
    const bool scanned = tree.Open(f.dir, false, nullptr, nullptr);
    CDirectorySearch::SetLookHookForTesting({});
    CDirectorySearch::RefuseOpenat2ForTesting(false);
    ASSERT_TRUE(scanned);
    const int a = Find(tree.root, "a");
    ASSERT_GE(a, 0);
    ASSERT_NE(tree.root->children[a], nullptr);
    EXPECT_EQ(tree.root->children[a]->count, 0u);
    EXPECT_EQ(tree.root->TotalSize(), 0u);
    EXPECT_EQ(tree.fileCount, 0u);
}

} // namespace
