// The treemap layout: tile lists of folders built in memory, compared with hand-computed
// tables, and the relayouts that attaching a document and resizing the view's window trigger.
#include "framework/ExFrameWnd.h"
#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "platform/SystemMetrics.h"
#include "tests/FixtureTree.h"
#include "view/AppSettings.h"
#include "view/FolderView.h"

#include <QApplication>
#include <QFont>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// One tile as the tests compare it; `name` is "-" for a placeholder.
struct Row {
    // A copy of the text, so rows compare by content and do not depend on the folder that lends
    // the tile its name.
    std::string name;
    int depth;
    unsigned flags;
    // The entry's position in its own folder, or -1 for a placeholder.
    int index;
    int x, y, w, h;
    friend bool operator==(const Row&, const Row&) = default;
    // GoogleTest prints rows with this when a comparison fails, in nearly the form the expected
    // tables are written in.
    friend std::ostream& operator<<(std::ostream& os, const Row& r) {
        return os << "{\"" << r.name << "\", depth " << r.depth << ", flags " << r.flags
                  << ", index " << r.index << ", " << r.x << ", " << r.y << ", " << r.w << ", "
                  << r.h << "}";
    }
};

// Follows the list from tileHead, so the order in which tiles were laid out is part of each
// comparison. A null name becomes "-" because a std::string cannot be built from a null pointer.
std::vector<Row> Rows(const CFolderView& view) {
    std::vector<Row> rows;
    for (const Tile* t = view.tileHead; t != nullptr; t = t->next)
        rows.push_back({t->name != nullptr ? t->name : "-", t->depth, t->flags, t->index, t->x,
                        t->y, t->width, t->height});
    return rows;
}

using Entries = std::vector<std::pair<const char*, std::uint64_t>>;

// A folder of file entries in the given order (the layout expects largest first).
FolderNode* Files(const Entries& entries) {
    // The caller owns the returned node: a test either wraps it in a unique_ptr or hands it to a
    // parent folder or a tree.
    auto* node = new FolderNode;
    for (const auto& [name, size] : entries)
        node->AddFile(nullptr, name, static_cast<std::uint32_t>(std::strlen(name)), size, false);
    return node;
}

// The child comes here with its files already added, so its total is known when the parent takes
// it in.
void AddSubfolder(FolderNode* parent, const char* name, FolderNode* child) {
    parent->AddFolder(name, static_cast<std::uint32_t>(std::strlen(name)), child, false);
}

// A view without a window, laying folders out directly.
struct Layout : ::testing::Test {
    // Declared before the view, which keeps a pointer to it, so the settings are destroyed after
    // the view.
    AppSettings settings;
    CFolderView view;
    void SetUp() override { view.settings = &settings; }
    // Clears the old tiles first, so the rows returned are those of this call and a test can lay
    // out repeatedly.
    std::vector<Row> Lay(FolderNode* folder, int x, int y, int w, int h, int depth = 0) {
        view.ClearTiles();
        view.LayoutFolder(x, y, w, h, folder, depth);
        return Rows(view);
    }
};

// The area is wider than high, so it is cut side by side: 50 against 30 + 20 gives 399 * 50 / 100
// = 199 columns. The remaining 200 x 299 is higher than wide and is cut top and bottom at 299 * 30
// / 50 = 179, which leaves 120 rows.
TEST_F(Layout, WorkedExampleOfThreeFiles) {
    std::unique_ptr<FolderNode> folder(Files({{"fifty", 50}, {"thirty", 30}, {"twenty", 20}}));
    std::vector<Row> expected = {
        {"fifty", 0, 0, 0, 0, 0, 199, 299},
        {"thirty", 0, 0, 1, 199, 0, 200, 179},
        {"twenty", 0, 0, 2, 199, 179, 200, 120},
    };
    EXPECT_EQ(Lay(folder.get(), 0, 0, 399, 299), expected);
    EXPECT_EQ(view.tileHead->folder, folder.get());
    EXPECT_EQ(view.tileHead->name, folder->names[0]); // borrowed, not copied
    EXPECT_EQ(view.tileTail->next, nullptr);
}

TEST_F(Layout, NestedFolderLiesInsideItsFrameOneLevelDeeper) {
    auto* root = new FolderNode;
    std::unique_ptr<FolderNode> owner(root);
    AddSubfolder(root, "sub", Files({{"forty", 40}, {"twenty", 20}}));
    root->AddFile(nullptr, "f", 1, 40, false);
    // sub (60) takes 399 * 60 / 100 = 239 columns; inside (3, 12, 233, 284) the cut is top and
    // bottom at 284 * 40 / 60 = 189.
    std::vector<Row> expected = {
        {"sub", 0, TILE_FOLDER, 0, 0, 0, 239, 299},
        {"forty", 1, 0, 0, 3, 12, 233, 189},
        {"twenty", 1, 0, 1, 3, 201, 233, 95},
        {"f", 0, 0, 1, 239, 0, 160, 299},
    };
    // The frame takes 3 units left, right and below and 12 above, which turns 239 x 299 into 239 -
    // 6 = 233 by 299 - 15 = 284.
    EXPECT_EQ(Lay(root, 0, 0, 399, 299), expected);
    // A tile's folder is the one that holds its entry, so the second tile points to the child, not
    // to the root.
    EXPECT_EQ(view.tileHead->next->folder, root->children[0]);
}

// With a larger desktop font the title strip grows with the labels; at the usual size (and
// below it) the layout is as above.
TEST_F(Layout, TitleStripFollowsTheDesktopFontSize) {
    // The font belongs to the whole application. It is put back at the end because other tests
    // count on a title strip of 12.
    const QFont usual = QApplication::font();
    struct Case {
        double points;
        int scale, top;
    };
    // The scale is in thousandths and 10 points is the usual size: 16 points give 1600, while 8
    // points stay at 1000. The strip follows with rounding: (12 * 1600 + 500) / 1000 = 19.
    for (const Case& c : {Case{8, 1000, 12}, Case{10, 1000, 12}, Case{16, 1600, 19}}) {
        QFont font = usual;
        font.setPointSizeF(c.points);
        QApplication::setFont(font);
        EXPECT_EQ(DesktopTextScale(), c.scale) << c.points;
        EXPECT_EQ(ScaledForDesktopText(9), (9 * c.scale + 500) / 1000) << c.points;
        auto* root = new FolderNode;
        std::unique_ptr<FolderNode> owner(root);
        AddSubfolder(root, "sub", Files({{"only", 10}}));
        const std::vector<Row> rows = Lay(root, 0, 0, 399, 299);
        ASSERT_EQ(rows.size(), 2u) << c.points;
        // The first row is the folder; the second is the file inside, whose top edge shows the
        // height of the title strip.
        EXPECT_EQ(rows[1].y, c.top) << c.points;
    }
    QApplication::setFont(usual);
}

struct CutCase {
    const char* what;
    // The small rectangles use density 3, whose minimum of 8 x 6 lets a part 10 units wide still
    // become a real tile.
    int bias, density;
    Entries entries;
    int w, h;
    std::vector<Row> expected;
};

TEST_F(Layout, CutsFollowSizesAndBias) {
    // The value is 2^63 - 1. Two of these and 2^62 add up to more than 64 bits can hold.
    constexpr std::uint64_t kHuge = (std::uint64_t{1} << 63) - 1;
    // Each entry goes to the group with the smaller sum, group 1 on a tie, and the cut is side by
    // side just when A is greater than B. A bias of +20 raises a width of 10 to A = 35, and -20
    // raises a height of 10 to B = 35. In the sparse-file case group 1 holds about 3/4 of the
    // capped total, so it gets 399 * 3 / 4 = 299 columns. In the last case 40000 does not fit 16
    // signed bits and is stored as -25536.
    const CutCase cases[] = {
        {"single entry takes it all",
         0,
         0,
         {{"only", 7}},
         399,
         299,
         {{"only", 0, 0, 0, 0, 0, 399, 299}}},
        {"equal halves: left truncated",
         0,
         0,
         {{"a", 5}, {"b", 5}},
         399,
         299,
         {{"a", 0, 0, 0, 0, 0, 199, 299}, {"b", 0, 0, 1, 199, 0, 200, 299}}},
        {"square at bias 0 is cut top and bottom",
         0,
         0,
         {{"a", 5}, {"b", 5}},
         300,
         300,
         {{"a", 0, 0, 0, 0, 0, 300, 150}, {"b", 0, 0, 1, 0, 150, 300, 150}}},
        {"bias +20, A 35 > B 34: side by side",
         20,
         3,
         {{"a", 1}, {"b", 1}},
         10,
         34,
         {{"-", 0, 0, -1, 0, 0, 5, 34}, {"-", 0, 0, -1, 5, 0, 5, 34}}},
        {"bias +20, A = B = 35: top and bottom",
         20,
         3,
         {{"a", 1}, {"b", 1}},
         10,
         35,
         {{"a", 0, 0, 0, 0, 0, 10, 17}, {"b", 0, 0, 1, 0, 17, 10, 18}}},
        {"bias -20, A 36 > B 35: side by side",
         -20,
         3,
         {{"a", 1}, {"b", 1}},
         36,
         10,
         {{"a", 0, 0, 0, 0, 0, 18, 10}, {"b", 0, 0, 1, 18, 0, 18, 10}}},
        {"bias -20, A = B = 35: top and bottom",
         -20,
         3,
         {{"a", 1}, {"b", 1}},
         35,
         10,
         {{"-", 0, 0, -1, 0, 0, 35, 5}, {"-", 0, 0, -1, 0, 5, 35, 5}}},
        {"ties open group 1, larger sum takes the next",
         0,
         0,
         {{"a", 4}, {"b", 4}, {"c", 2}, {"d", 2}},
         399,
         299,
         // a, c | b, d: 6 against 6.
         {{"a", 0, 0, 0, 0, 0, 199, 199},
          {"c", 0, 0, 2, 0, 199, 199, 100},
          {"b", 0, 0, 1, 199, 0, 200, 199},
          {"d", 0, 0, 3, 199, 199, 200, 100}}},
        {"zero sizes never get a tile",
         0,
         0,
         {{"big", 9}, {"empty", 0}, {"small", 3}, {"none", 0}},
         399,
         299,
         {{"big", 0, 0, 0, 0, 0, 299, 299}, {"small", 0, 0, 2, 299, 0, 100, 299}}},
        {"only empty entries: no tile", 0, 0, {{"e1", 0}, {"e2", 0}}, 399, 299, {}},
        {"group in a part too small: one placeholder",
         0,
         0,
         {{"big", 1000}, {"s1", 10}, {"s2", 5}, {"s3", 5}},
         399,
         299,
         // 399 * 1000 / 1020 = 391; the 8-column rest holds three entries.
         {{"big", 0, 0, 0, 0, 0, 391, 299}, {"-", 0, 0, -1, 391, 0, 8, 299}}},
        {"zero-width map: placeholders only",
         0,
         0,
         {{"a", 2}, {"b", 1}},
         -1,
         299,
         {{"-", 0, 0, -1, 0, 0, -1, 199}, {"-", 0, 0, -1, 0, 199, -1, 100}}},
        {"sparse-file sizes near 2^63: the total stops at 2^64 - 1, cuts stay inside",
         0,
         0,
         {{"huge1", kHuge}, {"huge2", kHuge}, {"quarter", std::uint64_t{1} << 62}},
         399,
         299,
         {{"huge1", 0, 0, 0, 0, 0, 299, 199},
          {"quarter", 0, 0, 2, 0, 199, 299, 100},
          {"huge2", 0, 0, 1, 299, 0, 100, 299}}},
        {"coordinates stored in 16 bits",
         0,
         0,
         {{"a", 1}, {"b", 1}},
         80000,
         100,
         {{"a", 0, 0, 0, 0, 0, static_cast<std::int16_t>(40000), 100},
          {"b", 0, 0, 1, static_cast<std::int16_t>(40000), 0, static_cast<std::int16_t>(40000),
           100}}},
    };
    for (const CutCase& c : cases) {
        // Names the case in a failure message, as the comparison line is the same for all of them.
        SCOPED_TRACE(c.what);
        settings.bias = c.bias;
        settings.density = c.density;
        std::unique_ptr<FolderNode> folder(Files(c.entries));
        EXPECT_EQ(Lay(folder.get(), 0, 0, c.w, c.h), c.expected);
    }
}

// A tile must be larger than the minimum in both directions. At density 0 a rectangle of 33 x 25
// shows the file, while 32 x 25 and 33 x 24 give a placeholder.
TEST_F(Layout, DensityTableAndStrictMinimum) {
    struct Case {
        int density, minW, minH;
    };
    const Case cases[] = {{-3, 96, 64}, {-2, 64, 48}, {-1, 48, 32}, {0, 32, 24},
                          {1, 24, 16},  {2, 16, 12},  {3, 8, 6}};
    std::unique_ptr<FolderNode> folder(Files({{"file", 1}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.density);
        settings.density = c.density;
        EXPECT_EQ(Lay(folder.get(), 0, 0, c.minW + 1, c.minH + 1),
                  (std::vector<Row>{{"file", 0, 0, 0, 0, 0, c.minW + 1, c.minH + 1}}));
        EXPECT_EQ(view.minTileWidth, c.minW);
        EXPECT_EQ(view.minTileHeight, c.minH);
        // The offset 5, 6 shows that a placeholder keeps the position and extent of the rectangle
        // it stands for.
        EXPECT_EQ(Lay(folder.get(), 5, 6, c.minW, c.minH + 1),
                  (std::vector<Row>{{"-", 0, 0, -1, 5, 6, c.minW, c.minH + 1}}));
        EXPECT_EQ(Lay(folder.get(), 0, 0, c.minW + 1, c.minH),
                  (std::vector<Row>{{"-", 0, 0, -1, 0, 0, c.minW + 1, c.minH}}));
    }
    // A stray value outside the table behaves like its nearest end.
    settings.density = 9;
    Lay(folder.get(), 0, 0, 100, 100);
    EXPECT_EQ(view.minTileWidth, 8);
}

TEST_F(Layout, FolderJustAboveTheMinimumGetsPlaceholdersOfItsInnerExtent) {
    auto* root = new FolderNode;
    std::unique_ptr<FolderNode> owner(root);
    AddSubfolder(root, "dir", Files({{"x", 2}, {"y", 1}}));
    // The inner rectangle (3, 12, 27, 10) is below the minimum; its two parts become
    // placeholders of the child folder, a level deeper.
    std::vector<Row> expected = {
        {"dir", 2, TILE_FOLDER, 0, 0, 0, 33, 25},
        {"-", 3, 0, -1, 3, 12, 18, 10},
        {"-", 3, 0, -1, 21, 12, 9, 10},
    };
    // Laid out from depth 2, so the contents must be at 3. The inner width 33 - 6 = 27 is cut at
    // 27 * 2 / 3 = 18, which puts the second part at 3 + 18 = 21.
    EXPECT_EQ(Lay(root, 0, 0, 33, 25, 2), expected);
    EXPECT_EQ(view.tileTail->folder, root->children[0]);
    EXPECT_EQ(view.tileTail->name, nullptr);

    // With a negative inner extent the contents still become placeholders of that extent.
    settings.density = 3;
    // The tile of 9 x 7 is just above the minimum of 8 x 6. Inside remain 9 - 6 = 3 columns and 7
    // - 15 = -8 rows, and the 3 columns are cut into 2 and 1.
    std::vector<Row> flat = {
        {"dir", 0, TILE_FOLDER, 0, 0, 0, 9, 7},
        {"-", 1, 0, -1, 3, 12, 2, -8},
        {"-", 1, 0, -1, 5, 12, 1, -8},
    };
    EXPECT_EQ(Lay(root, 0, 0, 9, 7), flat);
}

// A drive root with a folder, real entries whose names begin with the characters the scan's
// own entry uses, and the free-space entry the scan made up.
struct FreeSpace : Layout {
    CFolderTree tree;
    void SetUp() override {
        Layout::SetUp();
        auto* root = new FolderNode;
        // This folder bears the same text as the free-space entry, so a comparison by text would
        // take one for the other.
        AddSubfolder(root, "<Free Space: 50.0%>", Files({{"inner", 40}}));
        root->AddFile(nullptr, "<Free Space: 50.0%>", 19, 100, false);
        root->AddFile(nullptr, "*star", 5, 30, false);
        root->AddFile(nullptr, "<angle", 6, 30, false);
        // The free-space entry is known by its name pointer, not by its text. It has to be noted
        // before the sort: index 1 is the file now, but the folder of the same name afterwards.
        tree.freeSpaceName = root->names[1];
        root->SortBySize();
        tree.root = root;
        tree.AddView(&view);
    }
    // The tree belongs to this fixture and is destroyed before the view, which belongs to the
    // base, so the two are parted first.
    void TearDown() override { tree.RemoveView(&view); }
};

TEST_F(FreeSpace, OnlyTheMadeUpEntryIsSpecialOrHidden) {
    FolderNode* root = tree.root;
    ASSERT_EQ(root->names[0], tree.freeSpaceName);
    // free 100 | folder 40, star 30, angle 30: 399 * 100 / 200 = 199; then the folder takes
    // 299 * 40 / 100 = 119 rows of the right half.
    std::vector<Row> shown = {
        {"<Free Space: 50.0%>", -1, TILE_SPECIAL, 0, 0, 0, 199, 299},
        {"<Free Space: 50.0%>", 0, TILE_FOLDER, 1, 199, 0, 200, 119},
        {"inner", 1, 0, 0, 202, 12, 194, 104},
        {"*star", 0, 0, 2, 199, 119, 100, 180},
        {"<angle", 0, 0, 3, 299, 119, 100, 180},
    };
    // The special tile has depth -1, whatever depth was asked for. The last two entries share 200
    // x 180, which is wider than high, so they lie side by side at 100 columns each.
    EXPECT_EQ(Lay(root, 0, 0, 399, 299), shown);

    // The hidden entry is passed over but stays in the folder, so the others keep their indices 1
    // to 3 and share the whole area. To the right of the folder 299 * 30 / 60 = 149 rows go to the
    // first file.
    view.showFreeSpace = 0;
    // folder 40 | star 30, angle 30: 399 * 40 / 100 = 159.
    std::vector<Row> hidden = {
        {"<Free Space: 50.0%>", 0, TILE_FOLDER, 1, 0, 0, 159, 299},
        {"inner", 1, 0, 0, 3, 12, 153, 284},
        {"*star", 0, 0, 2, 159, 0, 240, 149},
        {"<angle", 0, 0, 3, 159, 149, 240, 150},
    };
    EXPECT_EQ(Lay(root, 0, 0, 399, 299), hidden);

    // Whether an entry is the free space does not depend on its being shown. The index -1 of a
    // placeholder is accepted and answered with false.
    EXPECT_TRUE(view.IsFreeSpaceEntry(root, 0));
    EXPECT_FALSE(view.IsFreeSpaceEntry(root, -1));
    EXPECT_FALSE(view.IsFreeSpaceEntry(root->children[1], 0));
}

TEST_F(FreeSpace, EmptyDriveWithHiddenFreeSpaceHasNoTiles) {
    auto* root = new FolderNode;
    root->AddFile(nullptr, "<Free Space: 100.0%>", 20, 4096, false);
    root->AddFile(nullptr, "empty", 5, 0, false);
    delete tree.root;
    tree.root = root;
    // The old name went away with the old root, so the pointer must be set to the new entry.
    tree.freeSpaceName = root->names[0];
    view.showFreeSpace = 0;
    // The free space is hidden and the one other entry has size 0, which gets no tile, so nothing
    // is left to lay out.
    EXPECT_TRUE(Lay(root, 0, 0, 399, 299).empty());
    view.showFreeSpace = 1;
    EXPECT_EQ(Lay(root, 0, 0, 399, 299),
              (std::vector<Row>{{"<Free Space: 100.0%>", -1, TILE_SPECIAL, 0, 0, 0, 399, 299}}));
}

// The view learns of the free-space entry from its document. Without one the entry is laid out as
// a plain file, with flags 0 and depth 0, although free space is switched off.
TEST_F(FreeSpace, ViewWithoutDocumentKnowsNoFreeSpaceEntry) {
    tree.RemoveView(&view);
    view.showFreeSpace = 0;
    std::vector<Row> rows = Lay(tree.root, 0, 0, 399, 299);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (Row{"<Free Space: 50.0%>", 0, 0, 0, 0, 0, 199, 299}));
}

TEST_F(Layout, ClearTilesAndRelayoutWithoutAFolder) {
    std::unique_ptr<FolderNode> folder(Files({{"a", 2}, {"b", 1}}));
    Lay(folder.get(), 0, 0, 399, 299);
    view.selectedTile = view.tileHead->next;
    // The selection points into the tile list, so it must be dropped together with the tiles.
    view.ClearTiles();
    EXPECT_EQ(view.tileHead, nullptr);
    EXPECT_EQ(view.tileTail, nullptr);
    EXPECT_EQ(view.selectedTile, nullptr);

    Lay(folder.get(), 0, 0, 399, 299);
    view.selectedTile = view.tileHead;
    // With no folder to show, Relayout must still clear the earlier tiles and the selection.
    view.shownFolder = nullptr;
    view.Relayout();
    EXPECT_EQ(view.tileHead, nullptr);
    EXPECT_EQ(view.selectedTile, nullptr);
}

// Structural checks on a realistic tree: every tile lies inside the map, every entry tile has
// a non-empty entry, and the contents of a folder tile lie inside its inner rectangle.
TEST_F(Layout, FixtureTreeTilesNestInsideTheirFolders) {
    CFolderTree tree;
    fixture::BuildFixtureTree(tree);
    tree.AddView(&view);
    // The two ends of the density table and its middle, so the nesting is checked with few and
    // with many placeholders.
    for (int density : {-3, 0, 3}) {
        SCOPED_TRACE(density);
        settings.density = density;
        Lay(tree.root, 0, 0, 1023, 767);
        // Works as a stack and relies on a folder's tile coming before its contents in the list.
        std::vector<const Tile*> open; // folder tiles whose contents may follow
        int tiles = 0, special = 0;
        for (const Tile* t = view.tileHead; t != nullptr; t = t->next, ++tiles) {
            EXPECT_GE(t->x, 0);
            EXPECT_GE(t->y, 0);
            EXPECT_LE(t->x + t->width, 1023);
            EXPECT_LE(t->y + t->height, 767);
            // Placeholders have index -1 and must not be used to index the folder's arrays.
            if (t->index >= 0) {
                EXPECT_NE(t->folder->sizes[t->index], 0u);
                EXPECT_EQ((t->flags & TILE_FOLDER) != 0, t->folder->children[t->index] != nullptr);
            }
            special += (t->flags & TILE_SPECIAL) != 0;
            // Drops the folders whose contents are finished, until the top one is the parent of
            // this tile. For an entry of the root nothing matches and the stack empties.
            while (!open.empty() && open.back()->folder->children[open.back()->index] != t->folder)
                open.pop_back();
            if (t->folder != tree.root) {
                ASSERT_FALSE(open.empty()) << "contents without their folder's tile";
                const Tile* f = open.back();
                EXPECT_EQ(t->depth, f->depth + 1);
                // A folder tile barely above the minimum has an inner extent of zero or less, and
                // its placeholders cannot lie inside the frame.
                if (t->width > 0 && t->height > 0) {
                    // These four checks use the frame at the usual font size: 3 units left, right
                    // and below, 12 above.
                    EXPECT_GE(t->x, f->x + 3);
                    EXPECT_GE(t->y, f->y + 12);
                    EXPECT_LE(t->x + t->width, f->x + f->width - 3);
                    EXPECT_LE(t->y + t->height, f->y + f->height - 3);
                }
            }
            if (t->flags & TILE_FOLDER)
                open.push_back(t);
        }
        // The tree has one free-space entry, and the view shows it at each of the three densities.
        EXPECT_EQ(special, 1);
        EXPECT_GT(tiles, 10);
    }
    // The tree is local and ends before the view does, so the view must be taken off it here.
    tree.RemoveView(&view);
}

// The fixture itself: a few hundred entries, sorted folders, consistent totals, one free-space
// entry known by identity and real names that begin with the same characters.
TEST(FixtureTree, IsRealisticAndConsistent) {
    CFolderTree tree;
    fixture::BuildFixtureTree(tree);
    ASSERT_NE(tree.root, nullptr);
    int entries = 0, oddNames = 0, freeEntries = 0;
    // Folders still to be visited. Each is checked on its own, with file and folder sums that
    // start from 0.
    std::vector<const FolderNode*> pending = {tree.root};
    while (!pending.empty()) {
        const FolderNode* f = pending.back();
        pending.pop_back();
        std::uint64_t files = 0, folders = 0;
        for (std::uint32_t i = 0; i < f->count; ++i) {
            ++entries;
            if (i > 0) {
                // The layout expects entries with the largest first; equal sizes are allowed.
                EXPECT_GE(f->sizes[i - 1], f->sizes[i]);
            }
            // Free space is tested first, so that its own "<" is not counted as an odd name. The
            // check for an empty name is needed because strchr also finds the terminating zero and
            // would report a match.
            if (tree.IsFreeSpaceEntry(f, i))
                ++freeEntries;
            else if (f->names[i][0] != '\0' && std::strchr("*<>?|", f->names[i][0]) != nullptr)
                ++oddNames;
            if (f->children[i] != nullptr) {
                // The links must agree both ways: the child names its parent and its place there,
                // and the parent's size for it equals the child's total.
                EXPECT_EQ(f->children[i]->parent, f);
                EXPECT_EQ(f->children[i]->indexInParent, static_cast<std::int32_t>(i));
                EXPECT_EQ(f->sizes[i], f->children[i]->TotalSize());
                folders += f->sizes[i];
                pending.push_back(f->children[i]);
            } else {
                files += f->sizes[i];
            }
        }
        // filesSize covers just the files directly in the folder; what lies deeper is in
        // foldersSize through the subfolders' totals.
        EXPECT_EQ(f->filesSize, files);
        EXPECT_EQ(f->foldersSize, folders);
    }
    EXPECT_GT(entries, 200);
    EXPECT_LT(entries, 600);
    EXPECT_EQ(freeEntries, 1);
    EXPECT_GT(oddNames, 0);
    EXPECT_EQ(tree.usedBytes + tree.freeBytes, tree.totalBytes);
    // The free-space entry is part of the root, so the root's total is used plus free bytes, not
    // the used bytes alone.
    EXPECT_EQ(tree.root->TotalSize(), tree.usedBytes + tree.freeBytes);
}

// A frame that the test deletes, not its window.
struct TestFrame : CExFrameWnd {
    // The unique_ptr in ViewWindow deletes the frame after its window is gone, so nothing may be
    // deleted here.
    void PostNcDestroy() override {}
};

// The view as a real child window of a frame.
struct ViewWindow : ::testing::Test {
    // The settings and the tree are declared before the frame and the view, which makes them
    // outlive both.
    AppSettings settings;
    CFolderTree tree;
    std::unique_ptr<TestFrame> frame;
    std::unique_ptr<CFolderView> view;

    void SetUp() override {
        auto* root = Files({{"fifty", 50}, {"thirty", 30}, {"twenty", 20}});
        tree.root = root;
        // The frame needs its window and its size before the view is created as its child.
        frame = std::make_unique<TestFrame>();
        frame->CreateFrame(nullptr, "Test", 100, nullptr, false);
        ASSERT_TRUE(frame->IsWindow());
        frame->SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOMOVE);
        view = std::make_unique<CFolderView>();
        view->settings = &settings;
        ASSERT_TRUE(view->CreateView(frame.get(), true));
    }
    void TearDown() override {
        // The view is a child of the frame and goes first, while the frame's window still exists.
        view.reset();
        if (frame)
            frame->DestroyWindow();
    }
    // What a windowless view lays out for the given client size.
    std::vector<Row> Expected(int w, int h, int depth) {
        CFolderView plain;
        plain.settings = &settings;
        // The layout gets one unit less than the client size each way, so a client area of 400 x
        // 300 is laid out as 399 x 299, the area of the worked examples. The expected rows follow
        // the size the window really got.
        plain.LayoutFolder(0, 0, w - 1, h - 1, tree.root, depth);
        return Rows(plain);
    }
};

TEST_F(ViewWindow, SetDocumentShowsTheRootForTheClientSize) {
    // The exact client size depends on the frame's own parts, so the test asks just for enough
    // room to show real tiles.
    ASSERT_GT(view->GetWidth(), 100);
    ASSERT_GT(view->GetHeight(), 100);
    EXPECT_EQ(view->tileHead, nullptr);

    view->zoomDepth = 2; // kept as it is: the application resets it around a scan
    view->SetDocument(&tree);
    EXPECT_EQ(view->GetDocument(), &tree);
    EXPECT_EQ(view->shownFolder, tree.root);
    EXPECT_EQ(view->zoomDepth, 2);
    EXPECT_EQ(Rows(*view), Expected(view->GetWidth(), view->GetHeight(), 2));
    EXPECT_EQ(view->tileHead->depth, 2);

    // A tile is selected so that taking the document away has a selection to drop.
    view->selectedTile = view->tileHead;
    view->SetDocument(nullptr);
    EXPECT_EQ(view->GetDocument(), nullptr);
    EXPECT_EQ(view->shownFolder, nullptr);
    EXPECT_EQ(view->tileHead, nullptr);
    EXPECT_EQ(view->selectedTile, nullptr);
    // The tree must have forgotten the view as well, not just the view its tree.
    EXPECT_EQ(tree.GetViewCount(), 0);
}

TEST_F(ViewWindow, SetDocumentOfAnEmptyTreeShowsNothing) {
    CFolderTree empty;
    view->SetDocument(&empty);
    EXPECT_EQ(view->shownFolder, nullptr);
    EXPECT_EQ(view->tileHead, nullptr);
    // The view lives on after this test's local tree, so it lets go of the tree before that is
    // destroyed.
    view->SetDocument(nullptr);
}

TEST_F(ViewWindow, ResizeAndUpdateRelayoutAndDropTheSelection) {
    view->zoomDepth = 0;
    view->SetDocument(&tree);
    int oldWidth = view->GetWidth();

    view->selectedTile = view->tileHead;
    // Resizing the frame resizes the view, which must replace its tiles within this call. The
    // selected tile belonged to the old list.
    frame->SetWindowPos(nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_NE(view->GetWidth(), oldWidth);
    EXPECT_EQ(view->selectedTile, nullptr);
    EXPECT_EQ(Rows(*view), Expected(view->GetWidth(), view->GetHeight(), 0));

    // OnUpdate reads the settings anew.
    view->selectedTile = view->tileHead;
    settings.bias = -20;
    // Kept to show that the new bias really changes the tiles; otherwise a view that ignored the
    // setting could still match.
    std::vector<Row> before = Rows(*view);
    view->OnUpdate(&tree);
    EXPECT_EQ(view->selectedTile, nullptr);
    EXPECT_EQ(Rows(*view), Expected(view->GetWidth(), view->GetHeight(), 0));
    EXPECT_NE(Rows(*view), before);
    view->SetDocument(nullptr);
}

} // namespace
