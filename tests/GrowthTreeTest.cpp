// The growth between two scans: a fixture scanned, kept in the history, changed (files added,
// grown, shrunk and removed, folders added and removed, a file turned into a folder) and
// scanned again gives exactly the expected growth tree, the bytes freed, the report's order,
// and a delete on the growth map that reaches both trees.
#include "model/GrowthTree.h"
#include "model/FolderTree.h"
#include "model/ScanHistory.h"
#include "tests/ScanFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace scantest;

namespace {
// Both the save into the history and Build get this value, so the growth tree's olderTimeMs can be
// compared with it.
constexpr std::int64_t kEarlier = 1796997720000;

// The growth tree entry by entry: path, folder or file, size, and "new" for new entries.
std::map<std::string, std::string> Listing(const CGrowthTree& growth) {
    std::map<std::string, std::string> lines;
    // An explicit stack takes the place of recursion. The order in which folders are visited does
    // not matter, because the map sorts the lines by path.
    std::vector<std::pair<const FolderNode*, std::string>> pending{{growth.root, ""}};
    while (!pending.empty()) {
        // This copies the pair. A reference into the vector would dangle after the pop_back on the
        // next line.
        auto [node, prefix] = pending.back();
        pending.pop_back();
        for (std::uint32_t i = 0; i < node->count; ++i) {
            const std::string path = prefix + node->names[i];
            // A non-null child pointer is what makes an entry a folder, so a file of size 0 still
            // reads "F 0".
            lines[path] = std::string(node->children[i] ? "D " : "F ") +
                          std::to_string(node->sizes[i]) +
                          (growth.IsNewEntry(node, i) ? " new" : "");
            if (node->children[i] != nullptr)
                pending.push_back({node->children[i], path + "/"});
        }
    }
    return lines;
}

class GrowthTreeTest : public ::testing::Test {
protected:
    // The order matters: scan into older, send it through the history, change the files on disk,
    // scan into newer, then build the growth from both trees.
    void SetUp() override {
        MakeFile(f.Path("keep"), 8192);
        MakeFile(f.Path("grow"), 4096);
        MakeFile(f.Path("shrink"), 16384);
        MakeFile(f.Path("gone"), 8192);
        MakeFile(f.Path("flip"), 4096);
        MakeFolder(f.Path("sub"));
        MakeFile(f.Path("sub/old"), 4096);
        MakeFolder(f.Path("still"));
        MakeFile(f.Path("still/same"), 4096);
        MakeFolder(f.Path("gonefolder"));
        MakeFile(f.Path("gonefolder/x"), 4096);
        // The older sizes are noted in this call, before Import fills the tree again, so the
        // expected values come from the scan itself.
        ScanInto(older);
        // Through the history and back, as the map gets it.
        CScanHistory history(f.Path("history"));
        std::string error;
        ASSERT_TRUE(history.Save(older, kEarlier, "test", error)) << error;
        ASSERT_EQ(history.ScansOf(f.dir).size(), 1u);
        ASSERT_TRUE(older.Import(history.PathOf(history.ScansOf(f.dir)[0]), error)) << error;
        // The history folder lies inside the scanned fixture. Left there, the second scan would
        // find it and it would count as a new folder.
        std::filesystem::remove_all(f.Path("history"));

        std::filesystem::remove(f.Path("grow"));
        MakeFile(f.Path("grow"), 16384);
        std::filesystem::remove(f.Path("shrink"));
        MakeFile(f.Path("shrink"), 4096);
        std::filesystem::remove(f.Path("gone"));
        // The file has to go first, since the folder made next takes the same path.
        std::filesystem::remove(f.Path("flip"));
        MakeFolder(f.Path("flip"));
        MakeFile(f.Path("flip/c"), 8192);
        MakeFile(f.Path("sub/added"), 20480);
        MakeFolder(f.Path("new"));
        MakeFile(f.Path("new/a"), 8192);
        MakeFolder(f.Path("new/inner"));
        MakeFile(f.Path("new/inner/b"), 4096);
        // A new folder that holds nothing. The expected listing below has no line for it, as it
        // adds no bytes.
        MakeFolder(f.Path("new/empty"));
        std::filesystem::remove_all(f.Path("gonefolder"));
        ScanInto(newer);
        growth.Build(older, newer, kEarlier);
    }

    void ScanInto(CFolderTree& tree) {
        ASSERT_TRUE(tree.Open(f.dir + "/", true, nullptr, nullptr));
        // The sizes are copied out here and stay as scanned, even after a test deletes entries
        // from the tree.
        sizes[&tree] = EntriesOf(tree);
    }
    // The scanned size of an entry of one of the two trees.
    std::uint64_t Size(const CFolderTree& tree, const std::string& path) {
        // at() throws for a path the scan did not find, so a missing entry fails the test instead
        // of counting as 0.
        return sizes[&tree].at(path).size;
    }
    // Must build the same text as Listing, as the two are compared as strings.
    static std::string Grown(bool folder, std::uint64_t bytes, bool isNew) {
        return std::string(folder ? "D " : "F ") + std::to_string(bytes) + (isNew ? " new" : "");
    }

    Fixture f;
    CFolderTree older, newer;
    CGrowthTree growth;
    std::map<const CFolderTree*, EntryMap> sizes;
};
} // namespace

// Expected sizes come from the two scans, not from the lengths written. By those lengths "grow"
// would count 16384 - 4096 = 12288, and "sub" just the 20480 of "sub/added", because "sub/old" did
// not change.
TEST_F(GrowthTreeTest, TheGrowthTreeHoldsWhatGrewEntryForEntry) {
    const std::uint64_t grow = Size(newer, "grow") - Size(older, "grow");
    const std::uint64_t added = Size(newer, "sub/added");
    const std::uint64_t a = Size(newer, "new/a"), b = Size(newer, "new/inner/b");
    const std::uint64_t c = Size(newer, "flip/c");
    const std::map<std::string, std::string> expected = {
        {"grow", Grown(false, grow, false)},      {"sub", Grown(true, added, false)},
        {"sub/added", Grown(false, added, true)}, {"new", Grown(true, a + b, true)},
        {"new/a", Grown(false, a, true)},         {"new/inner", Grown(true, b, true)},
        {"new/inner/b", Grown(false, b, true)},   {"flip", Grown(true, c, true)},
        {"flip/c", Grown(false, c, true)},
    };
    // Comparing whole maps also proves what is absent: "keep", "shrink", "gone", "still",
    // "gonefolder" and "new/empty" must have no line.
    EXPECT_EQ(Listing(growth), expected);
    EXPECT_EQ(growth.grownBytes, grow + added + a + b + c);
    EXPECT_EQ(growth.root->TotalSize(), growth.grownBytes);
    // "flip" counts on both sides: the old file is freed in full and the new folder's contents are
    // growth, with no netting. By the lengths written, freed is 12288 + 8192 + 4096 + 4096 =
    // 28672.
    EXPECT_EQ(growth.freedBytes, Size(older, "shrink") - Size(newer, "shrink") +
                                     Size(older, "gone") + Size(older, "gonefolder") +
                                     Size(older, "flip"));
    EXPECT_EQ(growth.rootPath, newer.rootPath);
    EXPECT_EQ(growth.olderTimeMs, kEarlier);
    EXPECT_EQ(CheckInvariants(growth.root), "");

    // Compared with itself nothing grew and nothing was freed.
    CGrowthTree same;
    same.Build(newer, newer, kEarlier);
    EXPECT_EQ(same.root->count, 0u);
    EXPECT_EQ(same.grownBytes, 0u);
    EXPECT_EQ(same.freedBytes, 0u);
}

// A new folder is one line that stands for its contents, so "new/a" and "flip/c" are not listed.
// "sub" existed before, so its added file is listed and the folder is not.
TEST_F(GrowthTreeTest, TheReportListsFilesAndNewFoldersByGrowth) {
    const std::string root = f.dir + "/";
    std::vector<GrowthEntry> expected = {
        {Size(newer, "sub/added"), root + "sub/added"},
        {Size(newer, "grow") - Size(older, "grow"), root + "grow"},
        {Size(newer, "new"), root + "new"},
        {Size(newer, "flip"), root + "flip"},
    };
    // Larger growth comes first and the path breaks ties. By the lengths written the tie is real:
    // "grow" gains 12288 and "new" holds 8192 + 4096 = 12288, so "grow" goes first.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const GrowthEntry& x, const GrowthEntry& y) {
                         return x.bytes != y.bytes ? x.bytes > y.bytes : x.path < y.path;
                     });
    const std::vector<GrowthEntry> lines = growth.Largest(20);
    // Stops the test on a different length, since the loop indexes both vectors.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].bytes, expected[i].bytes) << i;
        EXPECT_EQ(lines[i].path, expected[i].path) << i;
    }
    EXPECT_EQ(growth.Largest(1).size(), 1u);
    EXPECT_EQ(growth.Largest(1)[0].path, expected[0].path);
}

TEST_F(GrowthTreeTest, ADeleteOnTheGrowthMapReachesBothTrees) {
    FolderNode* root = growth.root;
    // Looks an entry up by name, because its index in the growth tree and in the newer tree can
    // differ. UINT32_MAX means not found and has the type of i, as the lambda's deduced return
    // type requires.
    auto indexOf = [](const FolderNode* node, const char* name) {
        for (std::uint32_t i = 0; i < node->count; ++i)
            if (std::string(node->names[i]) == name)
                return i;
        return UINT32_MAX;
    };
    const std::uint64_t grownBefore = growth.grownBytes;
    const std::uint64_t freedBefore = growth.freedBytes;
    const std::uint64_t newTotal = newer.root->TotalSize();

    // A grown file: its earlier size is freed now too.
    const std::uint32_t grow = indexOf(root, "grow");
    ASSERT_NE(grow, UINT32_MAX);
    ASSERT_TRUE(growth.RemoveFromBoth(root, grow, newer));
    // The entry keeps its place in the newer tree with size 0, so it can still be looked up by
    // name.
    EXPECT_EQ(newer.root->sizes[indexOf(newer.root, "grow")], 0u);
    EXPECT_EQ(newer.root->TotalSize(), newTotal - Size(newer, "grow"));
    EXPECT_EQ(growth.grownBytes, grownBefore - (Size(newer, "grow") - Size(older, "grow")));
    // By the lengths written, the delete takes 16384 from the newer tree and 12288 from the
    // growth, and adds the earlier 4096 to the bytes freed.
    EXPECT_EQ(growth.freedBytes, freedBefore + Size(older, "grow"));

    // A new folder: its records go from both trees.
    const std::uint32_t added = indexOf(root, "new");
    ASSERT_TRUE(growth.RemoveFromBoth(root, added, newer));
    EXPECT_EQ(root->children[added], nullptr);
    EXPECT_EQ(newer.root->children[indexOf(newer.root, "new")], nullptr);
    // The folder was not in the older scan, so deleting it frees nothing compared with that scan.
    EXPECT_EQ(growth.freedBytes, freedBefore + Size(older, "grow"));
    EXPECT_EQ(newer.root->TotalSize(), newTotal - Size(newer, "grow") - Size(newer, "new"));
    // An index equal to count is one past the last entry and must be refused.
    EXPECT_FALSE(growth.RemoveFromBoth(root, root->count, newer));
}
