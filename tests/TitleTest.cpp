// The window title as the map's status line, and the toolbar refresh that comes with it.
#include "framework/ExFrameWnd.h"
#include "model/FolderTree.h"
#include "view/FolderView.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

struct TestFrame : CExFrameWnd {
    void PostNcDestroy() override {}
};

struct CountingSink : ButtonStateSink {
    int calls = 0;
    CFolderView* last = nullptr;
    void UpdateButtons(CFolderView* view) override {
        ++calls;
        last = view;
    }
};

constexpr std::uint64_t kGb = 1ull << 30;

// /home/ on a 10 Gb drive with 2.5 Gb free: video.mkv (5 Gb), docs/ with report.txt
// (1536 bytes) and notes/ (empty).
struct TitleFixture : ::testing::Test {
    TestFrame frame;
    CFolderView view;
    CFolderTree tree;
    FolderNode* docs = nullptr;
    FolderNode* notes = nullptr;
    CountingSink sink;

    void SetUp() override {
        frame.CreateFrame(nullptr, "Test", 100, nullptr, false);
        ASSERT_TRUE(view.CreateView(&frame, true));
        tree.rootPath = "/home/";
        tree.totalBytes = 10 * kGb;
        tree.freeBytes = 5 * kGb / 2;
        tree.root = new FolderNode;
        tree.root->AddFile(&tree, "video.mkv", 9, 5 * kGb);
        docs = new FolderNode;
        docs->AddFile(&tree, "report.txt", 10, 1536);
        notes = new FolderNode;
        docs->AddFolder("notes", 5, notes);
        tree.root->AddFolder("docs", 4, docs);
        view.buttons = &sink;
    }
    void TearDown() override { view.SetDocument(nullptr); }

    // The title with the document attached, `shown` shown and `tile` selected.
    std::string Title(FolderNode* shown, Tile* tile) {
        view.SetDocument(&tree);
        view.shownFolder = shown;
        view.selectedTile = tile;
        view.UpdateTitle();
        view.selectedTile = nullptr;
        return frame.GetWindowText();
    }
};

Tile TileOf(FolderNode* folder, std::int32_t index) {
    std::uint32_t flags = folder->children[index] != nullptr ? TILE_FOLDER : 0;
    return Tile{folder->names[index], 0, flags, folder, index, 0, 0, 10, 10, nullptr};
}

TEST_F(TitleFixture, SelectedEntryShowsPathShareOfTheDriveAndSize) {
    struct Case {
        FolderNode* folder;
        std::int32_t index;
        const char* title;
    };
    const Case cases[] = {
        {tree.root, 0, "/home/video.mkv  -  50.0%  -  5.0 Gb  -  Quiltmapper"},
        {tree.root, 1, "/home/docs  -  0.0%  -  1.5 kb  -  Quiltmapper"},
        {docs, 0, "/home/docs/report.txt  -  0.0%  -  1.5 kb  -  Quiltmapper"},
        {docs, 1, "/home/docs/notes  -  0.0%  -  0.0 bytes  -  Quiltmapper"},
    };
    for (const Case& c : cases) {
        Tile tile = TileOf(c.folder, c.index);
        EXPECT_EQ(Title(docs, &tile), c.title);
    }
}

// The tree keeps names as the disk has them; the title shows them after the capitals rule
// where it applies, and a control character as its picture, not as a break of the line.
TEST_F(TitleFixture, NamesAreShownByTheRuleAndControlCharactersAsPictures) {
    auto* upper = new FolderNode;
    tree.root->AddFolder("WIN\nDOWS", 8, upper, false);
    upper->AddFile(&tree, "READ\tME.TXT", 11, 100, false);
    struct Case {
        bool nameRule;
        const char* folder;
        const char* entry;
    };
    for (Case c : {Case{false, "/home/WIN\u240aDOWS/", "READ\u2409ME.TXT"},
                   Case{true, "/home/Win\u240adows/", "Read\u2409me.txt"}}) {
        tree.nameRule = c.nameRule;
        Tile tile = TileOf(upper, 0);
        EXPECT_EQ(Title(upper, &tile),
                  std::string(c.folder) + c.entry + "  -  0.0%  -  100.0 bytes  -  Quiltmapper");
        EXPECT_EQ(Title(upper, nullptr).rfind(std::string(c.folder) + "  -  ", 0), 0u);
        EXPECT_STREQ(upper->names[0], "READ\tME.TXT");
    }
}

TEST_F(TitleFixture, ShownFolderShowsItsSizeAndTheFreeSpace) {
    // The root shows the drive's capacity, a folder its own size.
    EXPECT_EQ(Title(tree.root, nullptr),
              "/home/  -  10.0 Gb Total  -  2.5 Gb Free  -  Quiltmapper");
    EXPECT_EQ(Title(docs, nullptr), "/home/docs/  -  1.5 kb Total  -  2.5 Gb Free  -  Quiltmapper");
    EXPECT_EQ(Title(notes, nullptr),
              "/home/docs/notes/  -  0.0 bytes Total  -  2.5 Gb Free  -  Quiltmapper");
    // A placeholder tile has no name: the shown folder is described.
    Tile placeholder{nullptr, 1, TILE_FOLDER, docs, -1, 0, 0, 10, 10, nullptr};
    EXPECT_EQ(Title(docs, &placeholder),
              "/home/docs/  -  1.5 kb Total  -  2.5 Gb Free  -  Quiltmapper");
}

TEST_F(TitleFixture, NoDriveAndNoDocument) {
    FolderNode* root = tree.root;
    tree.root = nullptr;
    tree.rootPath.clear();
    tree.totalBytes = tree.freeBytes = 0;
    EXPECT_EQ(Title(nullptr, nullptr), "Quiltmapper");
    tree.root = root;

    // Detached (as during a scan) the title is empty, not the product name.
    view.SetDocument(nullptr);
    view.shownFolder = tree.root;
    view.UpdateTitle();
    EXPECT_EQ(frame.GetWindowText(), "");
}

TEST_F(TitleFixture, EveryTitleRefreshesTheToolbar) {
    for (CFolderTree* doc : {static_cast<CFolderTree*>(nullptr), &tree}) {
        view.SetDocument(doc);
        sink.calls = 0;
        sink.last = nullptr;
        view.UpdateTitle();
        EXPECT_EQ(sink.calls, 1);
        EXPECT_EQ(sink.last, &view);
    }
    view.buttons = nullptr; // a view without a toolbar still gets its title
    EXPECT_EQ(Title(nullptr, nullptr), "Quiltmapper");
}

TEST(Title, ViewWithoutFrameDoesNothing) {
    CountingSink sink;
    CFolderView view;
    view.buttons = &sink;
    view.UpdateTitle();
    EXPECT_EQ(sink.calls, 0);
}

} // namespace
