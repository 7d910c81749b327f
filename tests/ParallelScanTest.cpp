// The scan on several threads: the very tree of the one-thread walk on hard fixtures and under
// a low open-file limit, a cancel in the middle that leaves no thread behind, the end of the main
// window during a scan, and the choice of the thread count with the disk found through the kernel's
// device tree.
#include "model/ParallelScan.h"
#include "model/FolderDialog.h"
#include "model/FolderTree.h"
#include "model/ScanMonitor.h"
#include "model/ScanObserver.h"
#include "model/WorkerGrowth.h"
#include "platform/ScanThreads.h"
#include "platform/Wnd.h"
#include "tests/ScanFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace scantest;

namespace {

// The scan's worker threads, by their name.
int ScanThreadsRunning() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::string comm = std::string("/proc/self/task/") + entry->d_name + "/comm";
            char name[32] = {};
            if (FILE* file = std::fopen(comm.c_str(), "r")) {
                n += std::fgets(name, sizeof name, file) != nullptr &&
                             std::string(name) == "qm-scan\n"
                         ? 1
                         : 0;
                std::fclose(file);
            }
        }
        closedir(dir);
    }
    return n;
}
// The workers still listed a moment after they were joined: the kernel may list a thread for
// an instant after it has ended.
int ScanThreadsLeft() {
    int left = ScanThreadsRunning();
    for (int i = 0; i < 2000 && left > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        left = ScanThreadsRunning();
    }
    return left;
}
int OpenDescriptors() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir))
            n += entry->d_name[0] != '.' ? 1 : 0;
        closedir(dir);
    }
    return n;
}

void WriteFile(const std::string& path, std::uint64_t bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    std::string block(4096, 'x');
    for (std::uint64_t at = 0; at < bytes; at += block.size())
        ASSERT_GT(write(fd, block.data(), std::min<std::uint64_t>(block.size(), bytes - at)), 0);
    close(fd);
}

// Everything that makes a walk go wrong in order or in counts: odd names, many equal sizes
// (their order after the sort is the listing's), a flat folder large enough to be read in
// many pieces, a chain deeper than the longest path, symbolic and hard links, a sparse file,
// the same names in many places, and unreadable folders.
void BuildHardTree(const Fixture& f) {
    for (const char* name : {"\xff\xfe not utf-8", "line\nbreak", "-rf", "<Free Space: 50.0%>",
                             "WINDOWS", " leading", "...", "tab\there", "*?|>", ".hidden"})
        MakeFile(f.Path(name), 4096);
    MakeFolder(f.Path("flat"));
    for (int i = 0; i < 6000; ++i)
        MakeFile(f.Path("flat/entry number " + std::to_string(i)), (i % 7 == 0) ? 8192 : 0);
    // Sizes on disk as well as in length, so a rule on allocated space sees real blocks.
    WriteFile(f.Path("flat/written"), 20000);
    // Hard links share the file's size; a sparse file counts its blocks.
    ASSERT_EQ(link(f.Path("flat/written").c_str(), f.Path("linked").c_str()), 0);
    ASSERT_EQ(link(f.Path("flat/written").c_str(), f.Path("flat/linked").c_str()), 0);
    MakeFile(f.Path("sparse"), 1ull << 30);
    // Made relative to each level: the paths grow longer than the file system takes.
    int fd = open(f.dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int depth = 0; depth < 1100; ++depth) {
        ASSERT_EQ(mkdirat(fd, "dddd", 0755), 0) << depth;
        int next = openat(fd, "dddd", O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        if (depth % 100 == 0) {
            int file = openat(fd, "file", O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(file, 0);
            ASSERT_EQ(ftruncate(file, 4096 * (depth + 1)), 0);
            close(file);
        }
    }
    close(fd);
    for (int d = 0; d < 40; ++d) {
        std::string sub = f.Path("wide" + std::to_string(d));
        MakeFolder(sub);
        MakeFolder(sub + "/same");
        for (int i = 0; i < 30; ++i)
            MakeFile(sub + "/same/f" + std::to_string(i), 4096);
        MakeLink("same", sub + "/link");
    }
    MakeFolder(f.Path("locked"));
    MakeFile(f.Path("locked/secret"), 8192);
    MakeFolder(f.Path("listOnly"));
    MakeFile(f.Path("listOnly/file"), 8192);
    MakeFolder(f.Path("listOnly/sub"));
    ASSERT_EQ(chmod(f.Path("locked").c_str(), 0), 0);
    ASSERT_EQ(chmod(f.Path("listOnly").c_str(), 0444), 0);
    MakeFolder(f.Path("mnt"));
}

// Scans `dir` with the given thread setting.
std::unique_ptr<CFolderTree> ScanWith(const char* threads, const std::string& dir) {
    ScanThreads setting(threads);
    auto tree = std::make_unique<CFolderTree>();
    if (!tree->Open(dir, false, nullptr, nullptr))
        tree.reset();
    return tree;
}

TEST(ParallelScan, GivesTheTreeOfTheOneThreadWalk) {
    Fixture f;
    BuildHardTree(f);
    std::string report = RunInChild([&]() -> std::string {
        std::string out;
        // Another file system inside, where this process may mount one.
        bool mounted = unshare(CLONE_NEWNS) == 0 &&
                       mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       mount("qm-test", f.Path("mnt").c_str(), "tmpfs", 0, "size=1m") == 0;
        if (mounted && mkdir(f.Path("mnt/inside").c_str(), 0755) != 0)
            out += "cannot fill the mount\n";
        // Permission bits do not stop root: the scans run as an ordinary user.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            return "cannot drop privileges\n";
        auto one = ScanWith("1", f.dir);
        if (one == nullptr || one->root == nullptr)
            return "one-thread scan failed\n";
        const std::uint64_t files = one->fileCount;
        if (files < 6000)
            out += "the fixture is not all there\n";
        for (const char* threads : {"2", "3", "16"}) {
            for (int round = 0; round < 2; ++round) {
                auto many = ScanWith(threads, f.dir);
                if (many == nullptr)
                    return out + threads + " threads: scan failed\n";
                std::string diff = DiffTrees(*one, *many);
                if (!diff.empty())
                    out += std::string(threads) + " threads:\n" + diff;
                else
                    out += CheckInvariants(many->root);
            }
        }
        return out;
    });
    EXPECT_EQ(report, "");
}

void MakeBushy(const std::string& dir, int depth) {
    for (int i = 0; i < 4; ++i) {
        std::string sub = dir + "/b" + std::to_string(i);
        MakeFolder(sub);
        MakeFile(sub + "/f", 4096 * static_cast<std::uint64_t>(i + 1));
        if (depth > 1)
            MakeBushy(sub, depth - 1);
    }
}

TEST(ParallelScan, TooFewDescriptorsGiveTheSameTree) {
    Fixture f;
    MakeBushy(f.dir, 5);
    std::string report = RunInChild([&]() -> std::string {
        auto one = ScanWith("1", f.dir);
        if (one == nullptr)
            return "one-thread scan failed\n";
        // A few descriptors beyond those open now (some left for the sanitizers' own use):
        // too few for many folders open at once on eight threads.
        struct rlimit limit {};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 24);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return "cannot set the limit\n";
        // Every descriptor left is taken before the second task, the open of the first
        // subfolder, and given back at the next one (the sanitizers need a few of their own):
        // that open runs out whatever the timing, and the walk must say so.
        std::string out;
        {
            std::vector<int> held;
            const int spare = open("/dev/null", O_RDONLY);
            int tasks = 0; // one worker: its tasks come one after the other
            CScanMonitor::SetHookForTesting([&] {
                if (++tasks == 2) {
                    for (int fd; (fd = dup(spare)) >= 0;)
                        held.push_back(fd);
                    return;
                }
                for (int fd : held)
                    close(fd);
                held.clear();
            });
            CFolderTree tree;
            FolderNode root;
            root.nameArena = &tree.nameStore;
            WalkState state;
            CParallelScan scan(&tree, 1, one->clusterSize, false);
            scan.Run(&root, f.dir.c_str(), nullptr, state);
            CScanMonitor::SetHookForTesting({});
            for (int fd : held)
                close(fd);
            close(spare);
            if (!scan.RanOutOfDescriptors())
                out += "the parallel walk did not tell that it ran out\n";
        }
        auto many = ScanWith("8", f.dir);
        if (many == nullptr)
            return out + "scan failed\n";
        return out + DiffTrees(*one, *many);
    });
    EXPECT_EQ(report, "");
}

// Follows a walk: the paths it shows, its reports, and a Cancel the test presses.
struct WatchingObserver : CScanObserver {
    void OnScanProgress(CFolderTree*, const ScanProgress& progress) override {
        if (progress.pathChanged)
            paths.push_back(progress.path);
        if (cancelAnswered.load())
            cancelPassedOn.store(true); // the walk was told before this report
        reports.fetch_add(1);
    }
    bool IsScanCancelled() override {
        if (!cancel.load())
            return false;
        cancelAnswered.store(true);
        return true;
    }
    std::vector<std::string> paths;
    std::atomic<int> reports{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> cancelAnswered{false};
    std::atomic<bool> cancelPassedOn{false};
};

// A parallel walk of `dir` with two workers into a record of its own, let go at once: what the
// walk counted stays in `state`.
bool WalkWithTwoWorkers(const std::string& dir, CScanObserver* observer, WalkState& state) {
    CFolderTree tree;
    FolderNode root;
    root.nameArena = &tree.nameStore;
    CParallelScan scan(&tree, 2, 0, false);
    return scan.Run(&root, dir.c_str(), observer, state);
}

// A large folder's listing is cut into pieces that the workers size; a Cancel that comes once
// the whole listing is read, before its pieces are sized, stops the sizing: not every file is
// counted.
TEST(ParallelScan, CancelStopsTheSizingOfAFoldersPieces) {
    Fixture f;
    // Long names: a few hundred files fill several pieces.
    const int kFiles = 400;
    for (int i = 0; i < kFiles; ++i) {
        std::string name = std::to_string(i);
        MakeFile(f.Path(name + std::string(200 - name.size(), 'n')), 0);
    }
    FastClock clock; // a report at every turn of the watch
    WatchingObserver observer;
    std::atomic<int> tasks{0};
    // The first task lists the folder; the reader's next task comes after the listing is
    // whole, with its pieces handed out: there the Cancel is pressed, and every task waits
    // until the walk has been told.
    static thread_local bool reader = false;
    reader = false;
    CScanMonitor::SetHookForTesting([&] {
        if (tasks.fetch_add(1) == 0) {
            reader = true;
            return;
        }
        if (reader)
            observer.cancel.store(true);
        while (!observer.cancelPassedOn.load())
            std::this_thread::yield();
    });
    WalkState state;
    EXPECT_FALSE(WalkWithTwoWorkers(f.dir, &observer, state));
    CScanMonitor::SetHookForTesting({});
    ASSERT_GE(tasks.load(), 3) << "the folder was read in one piece: nothing was cut";
    EXPECT_LT(state.filesFound, static_cast<std::uint64_t>(kFiles));
}

// The path shown while a parallel walk runs is a folder being read, from the root down.
TEST(ParallelScan, ShownPathIsAFolderFromTheRootDown) {
    Fixture f;
    std::string deep = f.dir;
    for (const char* name : {"one", "two", "three"}) {
        deep += std::string("/") + name;
        MakeFolder(deep);
        MakeFile(deep + "/file", 4096);
    }
    MakeFolder(deep + "/end"); // read after "three", so that its path is reported
    FastClock clock;
    WatchingObserver observer;
    // Each folder waits for two reports, so the walk has been asked for a path before it is
    // read.
    CScanMonitor::SetHookForTesting([&] {
        const int seen = observer.reports.load();
        while (observer.reports.load() < seen + 2)
            std::this_thread::yield();
    });
    WalkState state;
    EXPECT_TRUE(WalkWithTwoWorkers(f.dir, &observer, state));
    CScanMonitor::SetHookForTesting({});
    bool deepest = false;
    for (const std::string& path : observer.paths) {
        struct stat st {};
        EXPECT_TRUE(stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << path;
        deepest = deepest || path == deep + "/";
    }
    EXPECT_TRUE(deepest) << observer.paths.size() << " paths; " << deep << "/ not among them";
}

TEST(ParallelScan, CancelInTheMiddleLeavesNoThreadAndNoTree) {
    Fixture f;
    for (int d = 0; d < 8; ++d) {
        std::string sub = f.Path("d" + std::to_string(d));
        MakeFolder(sub);
        for (int i = 0; i < 50; ++i)
            MakeFile(sub + "/f" + std::to_string(i), 4096);
    }
    ScanThreads setting("4");
    FastClock clock;
    CFolderTree tree;
    const int foldersBefore = OpenFolderDescriptors();
    CancelAtSecondUpdate dialog;
    // The second task waits for the Cancel, so the walk is still going when it comes.
    std::atomic<int> tasks{0};
    CScanMonitor::SetHookForTesting([&] {
        if (tasks.fetch_add(1) == 1)
            while (!dialog.pressed.load())
                std::this_thread::yield();
    });
    EXPECT_FALSE(tree.Open(f.dir, true, nullptr, &dialog));
    CScanMonitor::SetHookForTesting({});
    EXPECT_TRUE(dialog.pressed.load());
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_TRUE(tree.rootPath.empty());
    EXPECT_EQ(tree.freeSpaceName, nullptr);
    EXPECT_EQ(tree.nameStore.Reserved(), 0u);
    EXPECT_EQ(ScanThreadsLeft(), 0);
    EXPECT_EQ(OpenFolderDescriptors(), foldersBefore);

    EXPECT_FALSE(dialog.IsWindow());

    // The next scan starts afresh and is whole.
    ASSERT_TRUE(tree.Open(f.dir, true, nullptr));
    EXPECT_EQ(tree.fileCount, 400u);
    EXPECT_EQ(tree.folderCount, 8u);
}

// A window standing in for the main window.
struct MainWindow : CWnd {
    bool Make() {
        return CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                        nullptr, 0);
    }
};

// A progress dialog that closes the main window at its second update.
struct ClosingDialog : CFolderDialog {
    void Update(CFolderTree* tree) override {
        if (++updates == 2 && main != nullptr) {
            main->DestroyWindow();
            closed.store(true);
        }
        CFolderDialog::Update(tree);
    }
    CWnd* main = nullptr;
    int updates = 0;
    std::atomic<bool> closed{false};
};

TEST(ParallelScan, ClosingTheMainWindowEndsTheScan) {
    Fixture f;
    for (int d = 0; d < 4; ++d) {
        std::string sub = f.Path("d" + std::to_string(d));
        MakeFolder(sub);
        for (int i = 0; i < 20; ++i)
            MakeFile(sub + "/f" + std::to_string(i), 4096);
    }
    FastClock clock;
    for (const char* threads : {"1", "4"}) {
        ScanThreads setting(threads);
        MainWindow main;
        ASSERT_TRUE(main.Make());
        ClosingDialog dialog;
        dialog.main = &main;
        CFolderTree tree;
        std::atomic<int> tasks{0};
        CScanMonitor::SetHookForTesting([&] {
            if (tasks.fetch_add(1) == 1)
                while (!dialog.closed.load())
                    std::this_thread::yield();
        });
        EXPECT_FALSE(tree.Open(f.dir, true, &main, &dialog)) << threads;
        CScanMonitor::SetHookForTesting({});
        EXPECT_FALSE(main.IsWindow()) << threads;
        EXPECT_FALSE(dialog.IsWindow()) << threads;
        EXPECT_EQ(tree.root, nullptr) << threads;
        EXPECT_EQ(ScanThreadsLeft(), 0) << threads;
    }
}

TEST(ScanThreads, ChoiceFromCoresDiskAndSetting) {
    // The count a scan starts with and the most it may grow to while it waits on the disk.
    struct Case {
        std::uint32_t cores;
        bool rotational;
        const char* setting;
        std::uint32_t expected;
        std::uint32_t most;
    };
    for (const Case& c : {
             Case{15, false, nullptr, 15, 60},
             Case{64, false, nullptr, 16, 64}, // the caps
             Case{16, false, nullptr, 16, 64},
             Case{17, false, nullptr, 16, 64},
             Case{8, false, nullptr, 8, 32},
             Case{2, false, nullptr, 2, 8},
             Case{1, false, nullptr, 1, 1},
             Case{0, false, nullptr, 1, 1},
             Case{15, true, nullptr, 1, 1}, // a spinning disk
             Case{15, false, "", 15, 60},
             Case{15, false, "1", 1, 1},
             Case{15, true, "8", 8, 8}, // the setting wins, disk or not, and holds
             Case{4, false, "32", 32, 32},
             Case{15, false, "100000", 256, 256},
             Case{15, false, "0", 15, 60}, // not a thread count: ignored
             Case{15, false, "-3", 15, 60},
             Case{15, false, "4x", 15, 60},
             Case{15, false, " 4", 15, 60},
             Case{15, true, "many", 1, 1},
         }) {
        EXPECT_EQ(ChooseScanThreads(c.cores, c.rotational, c.setting), c.expected)
            << c.cores << " " << c.rotational << " " << (c.setting ? c.setting : "(unset)");
        EXPECT_EQ(ChooseMostScanThreads(c.cores, c.rotational, c.setting), c.most)
            << c.cores << " " << c.rotational << " " << (c.setting ? c.setting : "(unset)");
    }
}

TEST(ScanThreads, GrowthOnlyWhileTheWalkReadsFromStorage) {
    // Looks of one walk of 15 workers: blocked workers and the bytes read from storage so far
    // (the walk began at 1000). Expected: the workers started after each look.
    struct Look {
        std::uint32_t blocked;
        std::uint64_t bytesRead;
        std::uint32_t started;
    };
    struct Case {
        const char* what;
        bool readKnown;
        std::vector<Look> looks;
    };
    for (const Case& c : {
             Case{"cold: grows by the blocked, at every second look",
                  true,
                  {{2, 5000, 0}, {3, 9000, 3}, {4, 12000, 0}, {5, 20000, 5}}},
             Case{"warm: blocked on the kernel's locks, nothing read", true,
                  {{8, 1000, 0}, {8, 1000, 0}, {15, 1000, 0}}},
             Case{"a look without reads starts the count again", true,
                  {{4, 2000, 0}, {4, 2000, 0}, {4, 3000, 0}, {4, 4000, 4}}},
             Case{"too few blocked", true, {{1, 2000, 0}, {1, 3000, 0}, {0, 4000, 0}}},
             Case{"no read count: the blocked alone decide", false,
                  {{2, 0, 0}, {2, 0, 2}, {1, 0, 0}, {2, 0, 0}}},
         }) {
        CWorkerGrowth growth(c.readKnown, 1000);
        for (std::size_t i = 0; i < c.looks.size(); ++i)
            EXPECT_EQ(growth.Look(15, c.looks[i].blocked, c.looks[i].bytesRead),
                      c.looks[i].started)
                << c.what << ", look " << i;
    }
    // The kernel's count of this process's reads is there (Linux counts them per process).
    std::uint64_t bytes = 0;
    EXPECT_TRUE(BytesReadFromStorage(bytes));
}

// A stand-in for the kernel's device tree: devices under devices/, found through
// dev/block/MAJOR:MINOR links, as the kernel lays them out. The names tell the kinds; the
// numbers are made up (above any real major) except for the device of the test's own folder.
struct DeviceTree {
    explicit DeviceTree(const std::string& root) : root(root) {
        MakeAll(root + "/dev/block");
        MakeAll(root + "/class/block");
    }
    // A disk (or any whole device) with its flag; returns its folder.
    std::string Disk(const std::string& name, unsigned major, unsigned minor, bool rotational) {
        std::string dir = root + "/devices/" + name;
        MakeAll(dir + "/queue");
        Write(dir + "/queue/rotational", rotational ? "1\n" : "0\n");
        Register(dir, major, minor);
        return dir;
    }
    void Partition(const std::string& disk, const std::string& name, unsigned major,
                   unsigned minor) {
        std::string dir = disk + "/" + name;
        MakeAll(dir);
        Write(dir + "/partition", "1\n");
        Register(dir, major, minor);
    }
    void Slave(const std::string& upper, const std::string& lowerDir) {
        MakeAll(upper + "/slaves");
        std::string name = lowerDir.substr(lowerDir.rfind('/') + 1);
        ASSERT_EQ(symlink(lowerDir.c_str(), (upper + "/slaves/" + name).c_str()), 0);
    }
    void Register(const std::string& dir, unsigned major, unsigned minor) {
        std::string id = std::to_string(major) + ":" + std::to_string(minor);
        Write(dir + "/dev", id + "\n");
        ASSERT_EQ(symlink(dir.c_str(), (root + "/dev/block/" + id).c_str()), 0);
        const std::string name = dir.substr(dir.rfind('/') + 1);
        ASSERT_EQ(symlink(dir.c_str(), (root + "/class/block/" + name).c_str()), 0);
    }
    static void MakeAll(const std::string& path) {
        ASSERT_EQ(std::system(("mkdir -p '" + path + "'").c_str()), 0);
    }
    static void Write(const std::string& path, const std::string& text) {
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr) << path;
        std::fputs(text.c_str(), file);
        std::fclose(file);
    }
    std::string root;
};

TEST(ScanThreads, DiskFoundThroughPartitionsMappersAndLoops) {
    Fixture f;
    const std::string sys = f.Path("sys");
    DeviceTree t(sys);
    std::string sda = t.Disk("sda", 4008, 0, true);
    t.Partition(sda, "sda1", 4008, 1);
    std::string nvme = t.Disk("nvme0n1", 4059, 0, false);
    t.Partition(nvme, "nvme0n1p2", 4059, 2);
    std::string vda = t.Disk("vda", 4054, 0, true); // virtio: claims to rotate
    t.Partition(vda, "vda1", 4054, 1);
    t.Disk("xvda", 4002, 0, true);
    // Device-mapper over a rotating partition; a mapper over a mapper over flash; a RAID of
    // flash and a rotating disk.
    std::string dm0 = t.Disk("dm-0", 4053, 0, false);
    t.Slave(dm0, sda + "/sda1");
    std::string dm1 = t.Disk("dm-1", 4053, 1, false);
    t.Slave(dm1, nvme + "/nvme0n1p2");
    std::string dm2 = t.Disk("dm-2", 4053, 2, true);
    t.Slave(dm2, dm1);
    std::string md0 = t.Disk("md0", 4009, 0, false);
    t.Slave(md0, nvme);
    t.Slave(md0, sda);
    // A loop device whose image lies on the file system of this test's folder, which the
    // stand-in tree says is a rotating disk; a loop device without an image.
    struct stat here {};
    ASSERT_EQ(stat(f.dir.c_str(), &here), 0);
    t.Disk("here", major(here.st_dev), minor(here.st_dev), true);
    std::string loop0 = t.Disk("loop0", 4007, 0, false);
    DeviceTree::MakeAll(loop0 + "/loop");
    MakeFile(f.Path("image"), 0);
    DeviceTree::Write(loop0 + "/loop/backing_file", f.Path("image") + "\n");
    t.Disk("loop1", 4007, 1, true);

    struct Case {
        unsigned major, minor;
        bool expected;
        const char* what;
    };
    for (const Case& c : {
             Case{4008, 0, true, "rotating disk"},
             Case{4008, 1, true, "its partition"},
             Case{4059, 2, false, "flash partition"},
             Case{4054, 1, false, "virtio partition"},
             Case{4002, 0, false, "Xen disk"},
             Case{4053, 0, true, "mapper over a rotating partition"},
             Case{4053, 2, false, "mapper over a mapper over flash"},
             Case{4009, 0, true, "RAID with a rotating member"},
             Case{4007, 0, true, "loop image on a rotating disk"},
             Case{4007, 1, false, "loop device without an image"},
             Case{4008, 5, false, "no such device"},
             Case{0, 45, false, "no block device (tmpfs, network, FUSE)"},
         })
        EXPECT_EQ(IsRotationalDevice(sys, c.major, c.minor), c.expected) << c.what;
}

// btrfs, bcachefs, ZFS and overlays have no block device of their own (major 0): their disks
// are found through the mount table, and a rotating one gets the scan one thread.
TEST(ScanThreads, FileSystemsWithoutABlockDeviceOfTheirOwnFollowTheirMountsSource) {
    Fixture f;
    const std::string sys = f.Path("sys");
    DeviceTree t(sys);
    std::string qmsda = t.Disk("qmsda", 4008, 0, true);
    t.Partition(qmsda, "qmsda1", 4008, 1);
    std::string qmnvme = t.Disk("qmnvme", 4059, 0, false);
    t.Partition(qmnvme, "qmnvme1", 4059, 1);
    // The test's own folder, which the stand-in tree says is a rotating disk, holds the upper
    // folder of an overlay.
    struct stat here {};
    ASSERT_EQ(stat(f.dir.c_str(), &here), 0);
    t.Disk("here", major(here.st_dev), minor(here.st_dev), true);
    MakeFolder(f.Path("upper"));
    const std::string mountInfo =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 254:0 / / rw,relatime - ext4 /dev/qmnvme1 rw\n"
        "60 28 0:50 /@home /srv/spinning\\040disk rw,relatime shared:1 - btrfs /dev/qmsda1 "
        "rw,space_cache=v2,subvolid=257\n"
        "61 28 0:51 / /srv/flash rw - btrfs /dev/qmnvme1 rw\n"
        "62 28 0:52 / /srv/both rw - bcachefs /dev/qmnvme1:/dev/qmsda1 rw\n"
        "63 28 0:53 / /srv/pool rw - zfs tank/home rw,xattr\n"
        "64 28 0:54 / /srv/over rw - overlay overlay rw,lowerdir=/l1:/l2,upperdir=" +
        f.Path("upper") +
        ",workdir=/w\n"
        "65 28 0:55 / /srv/ram rw - tmpfs tmpfs rw\n"
        "66 28 0:56 / /srv/share rw - nfs4 server:/dev/qmsda1 rw\n";
    struct Case {
        const char* path;
        unsigned minor;
        bool expected;
        const char* what;
    };
    for (const Case& c : {
             Case{"/srv/spinning disk", 50, true, "btrfs on a rotating partition"},
             Case{"/srv/spinning disk/sub/volume", 99, true, "a subvolume, by its mount point"},
             Case{"/srv/flash/x", 51, false, "btrfs on flash"},
             Case{"/srv/both", 52, true, "bcachefs with a rotating member"},
             Case{"/srv/pool", 53, false, "ZFS: no device named"},
             Case{"/srv/over", 54, true, "overlay whose upper folder rotates"},
             Case{"/srv/ram", 55, false, "tmpfs"},
             Case{"/srv/share", 56, false, "a network share names no device here"},
             Case{"/srv/flashy", 98, false, "a mount point is not a prefix of a name"},
         }) {
        const bool rotational = IsRotationalMount(sys, mountInfo, c.path, 0, c.minor);
        EXPECT_EQ(rotational, c.expected) << c.what;
        EXPECT_EQ(ChooseScanThreads(15, rotational, nullptr), c.expected ? 1u : 15u) << c.what;
    }
}

} // namespace
