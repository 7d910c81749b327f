// Rescanning one folder of a scanned tree: the same tree as a full rescan, entry for entry,
// with the folders above corrected and the rest untouched; a Cancel that keeps the old
// subtree; equal-sized siblings that keep their order.
#include "model/FolderDialog.h"
#include "model/FolderTree.h"
#include "model/ScanMonitor.h"
#include "tests/ScanFixture.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace scantest;

FolderNode* Child(const FolderNode* folder, const char* name) {
    for (std::uint32_t i = 0; i < folder->count; ++i)
        if (std::strcmp(folder->names[i], name) == 0)
            return folder->children[i];
    return nullptr;
}

std::vector<std::string> NamesOf(const FolderNode* folder) {
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < folder->count; ++i)
        names.emplace_back(folder->names[i]);
    return names;
}

// Scans `dir` afresh as a folder (no free-space entry) or as a drive.
std::string DiffFromFullScan(const CFolderTree& tree, const std::string& dir, bool drive) {
    CFolderTree full;
    if (!full.Open(dir, drive, nullptr, nullptr))
        return "full scan failed\n";
    std::string out = drive ? Compare(EntriesOf(full), EntriesOf(tree)) : DiffTrees(full, tree);
    if (!drive && full.totalBytes != tree.totalBytes)
        out += "total " + std::to_string(tree.totalBytes) + " instead of " +
               std::to_string(full.totalBytes) + "\n";
    if (drive && (full.fileCount != tree.fileCount || full.folderCount != tree.folderCount))
        out += "counts differ\n";
    return out + CheckInvariants(tree.root);
}

TEST(RescanFolder, GivesTheTreeOfAFullRescanAndLeavesTheRestAlone) {
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        ScanThreads setting(threads);
        Fixture f;
        MakeFolder(f.Path("a"));
        MakeFile(f.Path("a/keep"), 8192);
        MakeFile(f.Path("a/gone"), 4096);
        MakeFile(f.Path("a/grows"), 4096);
        MakeFolder(f.Path("a/sub"));
        MakeFile(f.Path("a/sub/deep"), 4096);
        MakeFolder(f.Path("b"));
        MakeFile(f.Path("b/other"), 16384);
        MakeFile(f.Path("top"), 12288);
        CFolderTree tree;
        ASSERT_TRUE(tree.Open(f.dir, false, nullptr, nullptr));
        FolderNode* a = Child(tree.root, "a");
        FolderNode* sub = Child(a, "sub");
        FolderNode* b = Child(tree.root, "b");
        ASSERT_TRUE(a != nullptr && sub != nullptr && b != nullptr);

        // Two levels down: the folders above take the new total.
        MakeFile(f.Path("a/sub/added"), 40960);
        MakeFolder(f.Path("a/sub/newer"));
        MakeFile(f.Path("a/sub/newer/x"), 4096);
        ASSERT_TRUE(tree.RescanFolder(sub, nullptr, nullptr));
        EXPECT_EQ(DiffFromFullScan(tree, f.dir, false), "");
        EXPECT_EQ(Child(a, "sub"), sub);

        // Files added, removed and resized, a subfolder gone.
        ASSERT_EQ(unlink(f.Path("a/gone").c_str()), 0);
        ASSERT_EQ(unlink(f.Path("a/grows").c_str()), 0);
        MakeFile(f.Path("a/grows"), 65536);
        MakeFile(f.Path("a/new"), 20480);
        RemoveFixtureDir(f.Path("a/sub"));
        ASSERT_TRUE(tree.RescanFolder(a, nullptr, nullptr));
        EXPECT_EQ(DiffFromFullScan(tree, f.dir, false), "");
        EXPECT_EQ(Child(tree.root, "a"), a);
        EXPECT_EQ(Child(tree.root, "b"), b); // the same record, untouched
        EXPECT_EQ(tree.root->TotalSize(), tree.totalBytes);

        // A folder gone from the disk, or a link now: its parent is read, so the entry goes or
        // becomes the link, as in a full scan; a link is never followed.
        for (const char* now : {"gone", "link"}) {
            MakeFolder(f.Path("b/inner"));
            MakeFile(f.Path("b/inner/x"), 4096);
            ASSERT_TRUE(tree.RescanFolder(b, nullptr, nullptr));
            FolderNode* inner = Child(b, "inner");
            ASSERT_NE(inner, nullptr);
            RemoveFixtureDir(f.Path("b/inner"));
            if (std::string(now) == "link") {
                MakeLink(f.Path("a"), f.Path("b/inner"));
            }
            ASSERT_TRUE(tree.RescanFolder(inner, nullptr, nullptr)) << now;
            EXPECT_EQ(Child(tree.root, "b"), b) << now;
            EXPECT_EQ(DiffFromFullScan(tree, f.dir, false), "") << now;
            if (std::string(now) == "link") {
                ASSERT_EQ(unlink(f.Path("b/inner").c_str()), 0);
            }
        }
    }
}

// The root of a drive keeps its one free-space entry, with the volume's figures read anew.
TEST(RescanFolder, RootOfADriveKeepsOneFreeSpaceEntry) {
    Fixture f;
    MakeFolder(f.Path("a"));
    MakeFile(f.Path("a/file"), 8192);
    CFolderTree tree;
    ASSERT_TRUE(tree.Open(f.dir, true, nullptr, nullptr));
    MakeFile(f.Path("added"), 4096);
    ASSERT_TRUE(tree.RescanFolder(tree.root, nullptr, nullptr));
    int made = 0;
    for (std::uint32_t i = 0; i < tree.root->count; ++i)
        made += tree.IsFreeSpaceEntry(tree.root, i) ? 1 : 0;
    EXPECT_EQ(made, 1);
    EXPECT_EQ(DiffFromFullScan(tree, f.dir, true), "");
    EXPECT_EQ(tree.scannedBytes, tree.root->TotalSize());
}

TEST(RescanFolder, CancelKeepsTheOldSubtree) {
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        ScanThreads setting(threads);
        FastClock clock;
        Fixture f;
        MakeFolder(f.Path("a"));
        for (int d = 0; d < 4; ++d) {
            MakeFolder(f.Path("a/d" + std::to_string(d)));
            MakeFile(f.Path("a/d" + std::to_string(d) + "/f"), 4096);
        }
        CFolderTree tree;
        ASSERT_TRUE(tree.Open(f.dir, false, nullptr, nullptr));
        CFolderTree before;
        ASSERT_TRUE(before.Open(f.dir, false, nullptr, nullptr));
        FolderNode* a = Child(tree.root, "a");
        MakeFile(f.Path("a/added"), 8192);

        CancelAtSecondUpdate dialog;
        // The walk waits at its second folder until the Cancel has come.
        std::atomic<int> folders{0};
        CScanMonitor::SetHookForTesting([&] {
            if (folders.fetch_add(1) == 1)
                while (!dialog.pressed.load())
                    std::this_thread::yield();
        });
        EXPECT_FALSE(tree.RescanFolder(a, nullptr, &dialog));
        CScanMonitor::SetHookForTesting({});
        EXPECT_TRUE(dialog.pressed.load());
        EXPECT_FALSE(dialog.IsWindow());
        EXPECT_EQ(Child(tree.root, "a"), a);
        EXPECT_EQ(DiffTrees(before, tree), "");
        EXPECT_TRUE(tree.scanError.empty());
    }
}

TEST(RescanFolder, EqualSizedSiblingsKeepTheirOrder) {
    Fixture f;
    for (int i = 0; i < 6; ++i) {
        MakeFolder(f.Path("c" + std::to_string(i)));
        MakeFile(f.Path("c" + std::to_string(i) + "/f"), 4096);
    }
    CFolderTree tree;
    ASSERT_TRUE(tree.Open(f.dir, false, nullptr, nullptr));
    std::vector<std::string> order = NamesOf(tree.root);

    // Unchanged: nothing moves.
    ASSERT_TRUE(tree.RescanFolder(Child(tree.root, "c3"), nullptr, nullptr));
    EXPECT_EQ(NamesOf(tree.root), order);

    // Grown: it goes first, the others keep the order they had.
    MakeFile(f.Path("c4/more"), 8192);
    ASSERT_TRUE(tree.RescanFolder(Child(tree.root, "c4"), nullptr, nullptr));
    std::vector<std::string> expected{"c4"};
    for (const std::string& name : order)
        if (name != "c4")
            expected.push_back(name);
    EXPECT_EQ(NamesOf(tree.root), expected);
}

// A tree read from a scan file names folders of another machine.
TEST(RescanFolder, ImportedTreeIsNotScanned) {
    CFolderTree tree;
    std::string error;
    const std::string file =
        R"([1,0,{"progname":"x","progver":"1","timestamp":1},[{"name":"/nowhere"},)"
        R"([{"name":"sub"},{"name":"f","dsize":4096}]]])";
    std::size_t at = 0;
    ASSERT_TRUE(tree.Import(
        "file",
        [&](char* buffer, std::uint32_t size, std::string&) -> std::int64_t {
            std::size_t n = std::min<std::size_t>(size, file.size() - at);
            std::memcpy(buffer, file.data() + at, n);
            at += n;
            return static_cast<std::int64_t>(n);
        },
        error))
        << error;
    FolderNode* sub = Child(tree.root, "sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(tree.RescanFolder(sub, nullptr, nullptr));
    EXPECT_EQ(sub->count, 1u);
}

} // namespace
