// Size and share texts, and the paths composed from the folder tree.
#include "view/FormatSize.h"
#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "view/Tile.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t KB = 1ull << 10;
constexpr std::uint64_t MB = 1ull << 20;
constexpr std::uint64_t GB = 1ull << 30;
constexpr std::uint64_t MAX = ~0ull;

struct Case {
    std::uint64_t value;
    std::uint64_t total;
    bool percent;
    const char* text;
};

TEST(FormatSize, SizeAndShareTexts) {
    const Case cases[] = {
        // Size form: each unit's first value, the last value before it, tenths truncated.
        {0, 0, false, "0.0 bytes"},
        {1, 0, false, "1.0 bytes"},
        {512, 0, false, "512.0 bytes"},
        {1023, 0, false, "1023.0 bytes"},
        {KB, 0, false, "1.0 kb"},
        {1536, 0, false, "1.5 kb"},
        {KB + 102, 0, false, "1.0 kb"},
        {KB + 103, 0, false, "1.1 kb"},
        {MB - 1, 0, false, "1023.9 kb"},
        {MB, 0, false, "1.0 Mb"},
        {3 * MB, 0, false, "3.0 Mb"},
        {GB - 1, 0, false, "1023.9 Mb"},
        {GB, 0, false, "1.0 Gb"},
        {5 * GB, 0, false, "5.0 Gb"},
        {2048 * GB + GB / 2, 0, false, "2048.5 Gb"},
        {MAX, 0, false, "17179869183.9 Gb"},
        // The size form ignores the total.
        {1536, 7, false, "1.5 kb"},
        // Share form, in truncated tenths of a per cent.
        {1234, 10000, true, "12.3%"},
        {1239, 10000, true, "12.3%"},
        {1, 1000, true, "0.1%"},
        {1, 100 * GB, true, "0.0%"},
        {0, 100, true, "0.0%"},
        {100, 100, true, "100.0%"},
        {300, 100, true, "300.0%"},
        // A zero total gives 0.0% for every share but the very largest value.
        {0, 0, true, "0.0%"},
        {5 * GB, 0, true, "0.0%"},
        {MAX, 0, true, "100.0%"},
        // Values whose thousandfold passes 64 bits.
        {MAX, MAX, true, "100.0%"},
        {MAX / 2, MAX, true, "49.9%"},
        {MAX, MAX / 4, true, "400.0%"},
        {MAX, 1, true, "1844674407370955161500.0%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSize(c.value, c.total, c.percent), c.text)
            << c.value << " of " << c.total << (c.percent ? " as share" : " as size");
}

// / (rootPath "/home/")
//   docs/      report.txt, caf\xe9 (not UTF-8)
//     old/     a.txt
//   top.bin
struct SmallTree {
    SmallTree() {
        tree.rootPath = "/home/";
        tree.root = new FolderNode;
        old = new FolderNode;
        old->AddFile(&tree, "a.txt", 5, 10);
        docs = new FolderNode;
        docs->AddFile(&tree, "report.txt", 10, 100);
        docs->AddFile(&tree, "caf\xe9", 4, 1);
        docs->AddFolder("old", 3, old);
        tree.root->AddFile(&tree, "top.bin", 7, 1000);
        tree.root->AddFolder("docs", 4, docs);
    }
    Tile TileOf(FolderNode* folder, std::int32_t index) const {
        Tile tile{};
        tile.folder = folder;
        tile.index = index;
        tile.name = index >= 0 ? folder->names[index] : nullptr;
        return tile;
    }
    CFolderTree tree;
    FolderNode* docs;
    FolderNode* old;
};

TEST(FormatSize, FolderPathsBelowTheRoot) {
    SmallTree t;
    struct PathCase {
        const FolderNode* folder;
        const char* path;
    };
    for (const PathCase& c : {PathCase{t.tree.root, ""}, PathCase{t.docs, "docs/"},
                              PathCase{t.old, "docs/old/"}, PathCase{nullptr, ""}}) {
        std::string text = "prefix:";
        AppendFolderPath(c.folder, text);
        EXPECT_EQ(text, std::string("prefix:") + c.path);
    }
}

TEST(FormatSize, EntryAndFolderPathsOfTiles) {
    SmallTree t;
    struct TileCase {
        FolderNode* folder;
        std::int32_t index;
        const char* entry;
        const char* folderPath;
    };
    const TileCase cases[] = {
        {t.tree.root, 0, "/home/top.bin", "/home/"},
        {t.tree.root, 1, "/home/docs", "/home/"},
        {t.docs, 0, "/home/docs/report.txt", "/home/docs/"},
        {t.docs, 1, "/home/docs/caf\xe9", "/home/docs/"},
        {t.old, 0, "/home/docs/old/a.txt", "/home/docs/old/"},
        // A placeholder (no name) stands for its folder.
        {t.old, -1, "/home/docs/old/", "/home/docs/old/"},
    };
    for (const TileCase& c : cases) {
        Tile tile = t.TileOf(c.folder, c.index);
        EXPECT_EQ(EntryPath(&t.tree, &tile), c.entry);
        EXPECT_EQ(FolderPath(&t.tree, &tile), c.folderPath);
    }
}

TEST(FormatSize, RootPathsJoinWithOneSeparator) {
    SmallTree t;
    Tile tile = t.TileOf(t.docs, 0);
    struct RootCase {
        const char* root;
        const char* entry;
        const char* folder;
    };
    for (const RootCase& c :
         {RootCase{"/", "/docs/report.txt", "/docs/"},
          RootCase{"/media/usb/", "/media/usb/docs/report.txt", "/media/usb/docs/"},
          RootCase{"/media/usb", "/media/usb/docs/report.txt", "/media/usb/docs/"}}) {
        t.tree.rootPath = c.root;
        EXPECT_EQ(EntryPath(&t.tree, &tile), c.entry) << c.root;
        EXPECT_EQ(FolderPath(&t.tree, t.docs), c.folder) << c.root;
    }
    EXPECT_EQ(EntryPath(nullptr, &tile), "");
    EXPECT_EQ(EntryPath(&t.tree, nullptr), "");
}

// A map label shows a tab or a line end as its picture, as the title does, not as a jump to a
// tab stop or nothing at all.
TEST(FormatSize, ShownNamesOfTheMap) {
    CFolderTree folds;
    folds.nameRule = true;
    struct NameCase {
        const CFolderTree* tree;
        const char* name;
        const char* shown;
    };
    const NameCase cases[] = {
        {nullptr, "report.txt", "report.txt"},
        {nullptr, "caf\xe9", "caf\xe9"},
        {nullptr, "tab\tname", "tab\xE2\x90\x89name"},
        {nullptr, "new\nline\x7F", "new\xE2\x90\x8Aline\xE2\x90\xA1"},
        {&folds, "README.TXT", "Readme.txt"},
        {&folds, "A\tB", "A\xE2\x90\x89" "b"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(ShownName(c.tree, c.name), c.shown) << c.name;
}

TEST(FormatSize, DeepFolderPath) {
    // Far deeper than any path the kernel takes in one piece.
    CFolderTree tree;
    tree.rootPath = "/";
    tree.root = new FolderNode;
    FolderNode* parent = tree.root;
    std::string expected = "/";
    for (int depth = 0; depth < 5000; ++depth) {
        auto* child = new FolderNode;
        parent->AddFolder("d", 1, child);
        parent = child;
        expected += "d/";
    }
    std::string text = "/";
    AppendFolderPath(parent, text);
    EXPECT_EQ(text, expected);
}

} // namespace
