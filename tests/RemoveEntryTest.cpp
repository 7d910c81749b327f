// The tree's correction after a delete: the entry stays at size 0, a folder's subtree goes,
// and the sums and entry sizes of every folder above shrink by the entry's size; counts and
// volume figures stay.
#include "model/FolderNode.h"
#include "model/FolderTree.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

void File(FolderNode* folder, const char* name, std::uint64_t size) {
    folder->AddFile(nullptr, name, static_cast<std::uint32_t>(std::strlen(name)), size, false);
}
FolderNode* Folder(FolderNode* folder, const char* name, FolderNode* child) {
    folder->AddFolder(name, static_cast<std::uint32_t>(std::strlen(name)), child, false);
    return child;
}

// root: X [a 1000000, S [b 300, T [c 200]], d 50], r 7000, free space 5000
struct Tree {
    CFolderTree tree;
    FolderNode *x, *s, *t;
    Tree() {
        t = new FolderNode;
        File(t, "c", 200);
        s = new FolderNode;
        File(s, "b", 300);
        Folder(s, "T", t);
        x = new FolderNode;
        File(x, "a", 1000000);
        Folder(x, "S", s);
        File(x, "d", 50);
        tree.root = new FolderNode;
        Folder(tree.root, "X", x);
        File(tree.root, "r", 7000);
        File(tree.root, "<Free Space: 0.5%>", 5000);
        tree.freeSpaceName = tree.root->names[2];
        tree.fileCount = 5;
        tree.folderCount = 3;
        tree.freeBytes = 5000;
        tree.totalBytes = 1012550;
    }
};

TEST(RemoveDeletedEntry, FileInAFolderBelowTheRoot) {
    Tree f;
    ASSERT_TRUE(f.tree.RemoveDeletedEntry(f.x, 0));
    EXPECT_EQ(f.x->filesSize, 50u);
    EXPECT_EQ(f.tree.root->foldersSize, 500u + 50u);
    EXPECT_EQ(f.tree.root->sizes[0], 550u); // X's entry follows its total
    EXPECT_EQ(f.x->sizes[0], 0u);
    EXPECT_STREQ(f.x->names[0], "a");
    EXPECT_EQ(f.x->count, 3u);
    EXPECT_EQ(f.tree.fileCount, 5u);
    EXPECT_EQ(f.tree.folderCount, 3u);
    EXPECT_EQ(f.tree.freeBytes, 5000u);
    EXPECT_EQ(f.tree.totalBytes, 1012550u); // a drive's capacity
}

// The deleted entries are known per folder until the folder's records are replaced: a rescan
// of the folder (or of one above it) or a new tree forgets them.
TEST(RemoveDeletedEntry, GoneEntriesPerFolderUntilTheRecordsChange) {
    Tree f;
    EXPECT_FALSE(f.tree.HasGoneEntries());
    ASSERT_TRUE(f.tree.RemoveDeletedEntry(f.t, 0)); // c
    ASSERT_TRUE(f.tree.RemoveDeletedEntry(f.x, 2)); // d
    ASSERT_TRUE(f.tree.RemoveDeletedEntry(f.tree.root, 1)); // r
    EXPECT_EQ(f.tree.GoneEntries(f.t), 1u);
    EXPECT_EQ(f.tree.GoneEntries(f.x), 1u);
    EXPECT_EQ(f.tree.GoneEntries(f.s), 0u);
    f.tree.NotifyChanging(f.x); // X and T below it are read again
    EXPECT_EQ(f.tree.GoneEntries(f.t), 0u);
    EXPECT_EQ(f.tree.GoneEntries(f.x), 0u);
    EXPECT_EQ(f.tree.GoneEntries(f.tree.root), 1u);
    // Deleting a folder forgets what was deleted inside it.
    ASSERT_TRUE(f.tree.RemoveDeletedEntry(f.s, 0)); // b
    ASSERT_TRUE(f.tree.RemoveDeletedEntry(f.x, 1)); // S
    EXPECT_EQ(f.tree.GoneEntries(f.x), 1u);
    f.tree.NotifyChanging(nullptr);
    EXPECT_FALSE(f.tree.HasGoneEntries());
}

// A folder's shares and title are of its own total, which a delete makes smaller.
TEST(RemoveDeletedEntry, TotalOfAFolderFollows) {
    Tree f;
    f.tree.freeSpaceName = nullptr; // the last entry of the root is an ordinary file now
    f.tree.totalBytes = f.tree.root->TotalSize();
    ASSERT_TRUE(f.tree.RemoveDeletedEntry(f.s, 1));
    EXPECT_EQ(f.tree.totalBytes, 1012550u - 200u);
    ASSERT_TRUE(f.tree.RemoveDeletedEntry(f.tree.root, 1));
    EXPECT_EQ(f.tree.totalBytes, 1012550u - 200u - 7000u);
}

// Sanitizers see the destroyed subtree: a record left over is a leak, a record used after is
// a use after free.
TEST(RemoveDeletedEntry, FolderLosesItsSubtreeAndKeepsAZeroEntry) {
    Tree f;
    ASSERT_TRUE(f.tree.RemoveDeletedEntry(f.s, 1)); // T, two levels below the root
    EXPECT_EQ(f.s->children[1], nullptr);
    EXPECT_EQ(f.s->sizes[1], 0u);
    EXPECT_EQ(f.s->foldersSize, 0u);
    EXPECT_EQ(f.x->sizes[1], 300u);
    EXPECT_EQ(f.x->foldersSize, 300u);
    EXPECT_EQ(f.tree.root->sizes[0], 1000350u);
    EXPECT_EQ(f.tree.root->foldersSize, 1000350u);

    ASSERT_TRUE(f.tree.RemoveDeletedEntry(f.x, 1)); // S, with what is left in it
    EXPECT_EQ(f.x->children[1], nullptr);
    EXPECT_STREQ(f.x->names[1], "S");
    EXPECT_EQ(f.x->TotalSize(), 1000050u);
    EXPECT_EQ(f.tree.root->foldersSize, 1000050u);
}

TEST(RemoveDeletedEntry, EntryOfTheRootAndWhatIsNeverAnEntry) {
    Tree f;
    ASSERT_TRUE(f.tree.RemoveDeletedEntry(f.tree.root, 1));
    EXPECT_EQ(f.tree.root->filesSize, 5000u);
    EXPECT_EQ(f.tree.root->sizes[1], 0u);

    // The free-space entry and slots beyond the folder's entries change nothing.
    EXPECT_FALSE(f.tree.RemoveDeletedEntry(f.tree.root, 2));
    EXPECT_FALSE(f.tree.RemoveDeletedEntry(f.x, 3));
    EXPECT_FALSE(f.tree.RemoveDeletedEntry(nullptr, 0));
    EXPECT_EQ(f.tree.root->sizes[2], 5000u);
    EXPECT_EQ(f.tree.root->filesSize, 5000u);
    EXPECT_EQ(f.x->TotalSize(), 1000550u);
}

} // namespace
