// The growth map on the running application: each scan kept in the history once it is shown,
// Show Growth laying the map out by what grew since the scan before (new entries hatched, the
// title telling what grew and what was freed since when), select and Delete on it reaching the
// shown tree, the map where nothing grew, and --compare at start-up.
#include "ConfigHome.h"
#include "EndApplication.h"
#include "PendingQuit.h"
#include "ScanFixture.h"
#include "ShownMap.h"
#include "TrashFixture.h"
#include "app/MainFrame.h"
#include "app/QuiltmapperApp.h"
#include "model/DriveDialog.h"
#include "model/FolderTree.h"
#include "model/GrowthTree.h"
#include "model/ScanHistory.h"
#include "platform/Controls.h"
#include "platform/FileDialog.h"
#include "platform/Trash.h"
#include "platform/WndImpl.h"
#include "res/Commands.h"
#include "view/FolderView.h"
#include "view/FormatSize.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace scantest;

class GrowthMap : public ConfigHomeTest {
protected:
    void SetUp() override {
        ConfigHomeTest::SetUp();
        dir = MakeFixtureDir();
        trashtest::WriteFile(dir + "/same.bin", std::string(300000, 's'));
        trashtest::WriteFile(dir + "/grows.bin", std::string(200000, 'g'));
        ForgetEarlierQuit();
        ASSERT_TRUE(theApp.InitInstance());
        frame = theApp.mainFrame;
        theApp.document->rootPath = dir + "/";
        theApp.RescanDrive();
        theApp.WaitForHistory();
        history = CScanHistory(CScanHistory::DefaultFolder()).ScansOf(dir);
        ASSERT_EQ(history.size(), 1u);
    }
    void TearDown() override {
        SetTrashForTesting({});
        EndApplication();
        RemoveFixtureDir(dir);
        ConfigHomeTest::TearDown();
    }
    // Grows one file, adds one file and one folder.
    void Change() {
        trashtest::WriteFile(dir + "/grows.bin", std::string(900000, 'g'));
        trashtest::WriteFile(dir + "/added.bin", std::string(600000, 'a'));
        MakeFolder(dir + "/newdir");
        trashtest::WriteFile(dir + "/newdir/inner.bin", std::string(400000, 'i'));
    }
    Tile* TileNamed(const char* name) const { return ::TileNamed(*theApp.view, name); }
    // Black pixels in the corner of a file tile's face, where no name is written.
    int BlackInCorner(const Tile* tile) const {
        const QImage& shown = theApp.view->Impl()->backBuffer;
        int black = 0;
        for (int y = tile->y + 2; y < tile->y + 10; ++y)
            for (int x = tile->x + 2; x < tile->x + 10; ++x)
                black += QColor(shown.pixel(x, y)) == QColor(Qt::black) ? 1 : 0;
        return black;
    }

    FastClock clock; // the scan's one-second hold passes at once
    std::string dir;
    CMainFrame* frame = nullptr;
    std::vector<HistoryScan> history;
};

TEST_F(GrowthMap, ShowsWhatGrewSinceTheScanBeforeAndDeletesFromBoth) {
    Change();
    theApp.RescanDrive();
    const CFolderTree* shownTree = theApp.document;
    frame->SendCommand(ID_SHOW_GROWTH);
    CGrowthTree* growth = theApp.view->GetGrowthTree();
    ASSERT_NE(growth, nullptr);
    EXPECT_EQ(growth->olderTimeMs, history[0].timeMs);
    EXPECT_TRUE(frame->toolBar.GetButtonStyle(frame->toolBar.CommandToIndex(ID_SHOW_GROWTH)) &
                TBBS_PRESSED);

    // Only what grew is laid out; the new entries are hatched, the grown file is not.
    EXPECT_EQ(TileNamed("same.bin"), nullptr);
    Tile* grows = TileNamed("grows.bin");
    Tile* added = TileNamed("added.bin");
    Tile* newdir = TileNamed("newdir");
    ASSERT_NE(grows, nullptr);
    ASSERT_NE(added, nullptr);
    ASSERT_NE(newdir, nullptr);
    EXPECT_EQ(grows->flags & TILE_NEW, 0u);
    EXPECT_NE(added->flags & TILE_NEW, 0u);
    EXPECT_NE(newdir->flags & TILE_NEW, 0u);
    EXPECT_EQ(BlackInCorner(grows), 0);
    EXPECT_GT(BlackInCorner(added), 8);

    const std::string since = " since " + FormatScanTime(history[0].timeMs) + "  -  Quiltmapper";
    EXPECT_EQ(frame->GetWindowText(), dir + "/  -  grown " +
                                          FormatSize(growth->grownBytes, 0, false) +
                                          ", freed 0.0 bytes" + since);
    theApp.view->Select(added);
    const std::uint64_t addedSize = added->folder->sizes[added->index];
    EXPECT_EQ(frame->GetWindowText(),
              dir + "/added.bin  -  new, " + FormatSize(addedSize, 0, false) + since);

    // Delete takes the entry off both maps.
    int moves = 0;
    SetTrashForTesting([&](const std::string& path, std::string*) {
        ++moves;
        return std::filesystem::remove(path);
    });
    frame->SendCommand(ID_DELETE);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(TileNamed("added.bin"), nullptr);
    EXPECT_EQ(growth->grownBytes, growth->root->TotalSize());
    EXPECT_EQ(EntriesOf(*shownTree).at("added.bin").size, 0u);

    // Back to the map of the tree, as it is now.
    frame->SendCommand(ID_SHOW_GROWTH);
    EXPECT_EQ(theApp.view->GetDocument(), theApp.document);
    EXPECT_EQ(theApp.growth, nullptr);
    EXPECT_NE(TileNamed("same.bin"), nullptr);
    EXPECT_EQ(TileNamed("added.bin"), nullptr);
    EXPECT_FALSE(frame->toolBar.GetButtonStyle(frame->toolBar.CommandToIndex(ID_SHOW_GROWTH)) &
                 TBBS_PRESSED);
}

// Rescan Folder on the growth map reads the scanned folder the growth folder stands for, and
// the growth map follows it.
TEST_F(GrowthMap, RescanFolderOnTheGrowthMapReadsTheScannedFolder) {
    Change();
    theApp.RescanDrive();
    frame->SendCommand(ID_SHOW_GROWTH);
    ASSERT_NE(TileNamed("newdir"), nullptr);
    trashtest::WriteFile(dir + "/newdir/later.bin", std::string(500000, 'l'));
    theApp.view->Select(TileNamed("newdir"));
    frame->SendCommand(ID_RESCAN_FOLDER);
    ASSERT_NE(theApp.view->GetGrowthTree(), nullptr);
    Tile* later = TileNamed("later.bin");
    ASSERT_NE(later, nullptr);
    EXPECT_NE(later->flags & TILE_NEW, 0u);
    EXPECT_TRUE(EntriesOf(*theApp.document).count("newdir/later.bin"));
}

TEST_F(GrowthMap, NothingGrownIsSaidOnAPlainPanel) {
    theApp.RescanDrive();
    frame->SendCommand(ID_SHOW_GROWTH);
    ASSERT_NE(theApp.view->GetGrowthTree(), nullptr);
    EXPECT_EQ(theApp.view->tileHead, nullptr);
    EXPECT_NE(frame->GetWindowText().find("  -  grown 0.0 bytes, freed 0.0 bytes since "),
              std::string::npos)
        << frame->GetWindowText();
    // The panel's face with the words on it, like the free-space panel's.
    const QImage& shown = theApp.view->Impl()->backBuffer;
    const QColor face = shown.pixel(2, 2);
    int text = 0;
    for (int y = shown.height() / 2 - 14; y < shown.height() / 2 + 14; ++y)
        for (int x = 0; x < shown.width(); ++x)
            text += QColor(shown.pixel(x, y)) != face ? 1 : 0;
    EXPECT_GT(text, 50);

    // A rescan keeps the growth map on, compared with the scan before it.
    Change();
    theApp.RescanDrive();
    ASSERT_NE(theApp.view->GetGrowthTree(), nullptr);
    EXPECT_NE(TileNamed("added.bin"), nullptr);
}

// A larger desktop font makes the folders' title strips taller; a new folder's is hatched all
// the way down, right of its name as well.
TEST_F(GrowthMap, ANewFoldersTallerTitleStripIsHatchedWhole) {
    struct UsualFont {
        ~UsualFont() { QApplication::setFont(font); }
        QFont font = QApplication::font();
    } usual;
    QFont large = usual.font;
    large.setPointSizeF(20); // twice the usual text
    QApplication::setFont(large);
    Change();
    theApp.RescanDrive();
    frame->SendCommand(ID_SHOW_GROWTH);
    const Tile* newdir = TileNamed("newdir");
    ASSERT_NE(newdir, nullptr);
    const int strip = theApp.view->folderInsetTop;
    ASSERT_EQ(strip, 24);
    ASSERT_GT(newdir->width, 160);
    // The strip's rows below the usual twelve, over its last forty columns.
    const QImage& shown = theApp.view->Impl()->backBuffer;
    int black = 0;
    for (int y = newdir->y + 13; y < newdir->y + strip; ++y)
        for (int x = newdir->x + newdir->width - 42; x < newdir->x + newdir->width - 2; ++x)
            black += QColor(shown.pixel(x, y)) == QColor(Qt::black) ? 1 : 0;
    EXPECT_GT(black, 40);
}

// "Compare With Scan File..." in the picker compares the shown map with the file chosen, and
// Show Growth keeps comparing with it.
TEST_F(GrowthMap, ComparesWithAFileChosenInThePicker) {
    const std::string kept = CScanHistory(CScanHistory::DefaultFolder()).PathOf(history[0]);
    const std::string earlier = dir + ".earlier.json.gz";
    std::filesystem::copy_file(kept, earlier);
    Change();
    theApp.RescanDrive();
    SetFileDialogForTesting([earlier](const std::string&) { return earlier; });
    QTimer::singleShot(0, [] {
        for (CWnd* w : CWnd::TopLevelWindows())
            if (auto* picker = dynamic_cast<CDriveDialog*>(w); picker && w->IsWindowVisible())
                if (auto* button = dynamic_cast<CButton*>(
                        picker->GetDlgItem(CDriveDialog::kCompareScanFileId)))
                    button->Click();
    });
    frame->SendCommand(ID_FILE_OPEN);
    SetFileDialogForTesting({});
    ASSERT_NE(theApp.view->GetGrowthTree(), nullptr);
    EXPECT_EQ(theApp.growthFile, earlier);
    EXPECT_NE(TileNamed("added.bin"), nullptr);
    frame->SendCommand(ID_SHOW_GROWTH);
    EXPECT_EQ(theApp.view->GetGrowthTree(), nullptr);
    // The next scan of the same root is kept too; the chosen file still is the one compared.
    theApp.RescanDrive();
    frame->SendCommand(ID_SHOW_GROWTH);
    ASSERT_NE(theApp.view->GetGrowthTree(), nullptr);
    EXPECT_NE(TileNamed("added.bin"), nullptr);
    std::filesystem::remove(earlier);
}

TEST_F(GrowthMap, ComparesWithTheFileNamedAtStartUp) {
    const std::string kept = CScanHistory(CScanHistory::DefaultFolder()).PathOf(history[0]);
    const std::string earlier = dir + ".earlier.json.gz";
    std::filesystem::copy_file(kept, earlier);
    EndApplication();
    Change();
    ForgetEarlierQuit();
    theApp.startFolder = dir + "/";
    theApp.startCompare = earlier;
    ASSERT_TRUE(theApp.InitInstance());
    theApp.startFolder.clear();
    theApp.startCompare.clear();
    frame = theApp.mainFrame;
    ASSERT_NE(theApp.view->GetGrowthTree(), nullptr);
    EXPECT_NE(TileNamed("added.bin"), nullptr);
    EXPECT_EQ(TileNamed("same.bin"), nullptr);
    // The file is read again for a rescan.
    theApp.RescanDrive();
    ASSERT_NE(theApp.view->GetGrowthTree(), nullptr);
    EXPECT_NE(TileNamed("added.bin"), nullptr);
    std::filesystem::remove(earlier);
}

// Not a check: the growth map as PNG files for a person to look at (/tmp/qm-growth-*.png), in
// the default colours and in the White and gray schemes. Run with
// --gtest_also_run_disabled_tests --gtest_filter=*GrowthPictures*.
TEST_F(GrowthMap, DISABLED_GrowthPictures) {
    const char* folders[] = {"Documents", "Photos", "Music", "cache", "src"};
    for (int f = 0; f < 5; ++f) {
        MakeFolder(dir + "/" + folders[f]);
        for (int i = 0; i < 6 + f; ++i)
            trashtest::WriteFile(
                dir + "/" + folders[f] + "/file " + std::to_string(i) + ".dat",
                std::string(static_cast<std::size_t>(40000 * (i + 1) * (f + 1)), 'x'));
    }
    theApp.RescanDrive();
    for (int i = 0; i < 5; ++i)
        trashtest::WriteFile(dir + "/Photos/IMG_20" + std::to_string(i) + ".jpg",
                             std::string(static_cast<std::size_t>(300000 + 90000 * i), 'p'));
    for (int i = 0; i < 4; ++i)
        trashtest::WriteFile(dir + "/cache/file " + std::to_string(i) + ".dat",
                             std::string(static_cast<std::size_t>(500000 + 150000 * i), 'c'));
    MakeFolder(dir + "/src/build");
    for (int i = 0; i < 6; ++i)
        trashtest::WriteFile(dir + "/src/build/obj" + std::to_string(i) + ".o",
                             std::string(static_cast<std::size_t>(120000 + 60000 * i), 'o'));
    trashtest::WriteFile(dir + "/Music/file 0.dat", std::string(1000, 'm'));
    theApp.RescanDrive();
    frame->SetWindowPos(nullptr, 0, 0, 1024, 700, SWP_NOZORDER | SWP_NOMOVE);
    frame->RecalcLayout();
    frame->SendCommand(ID_SHOW_GROWTH);
    frame->Impl()->widget->grab().save("/tmp/qm-growth-map.png");
    std::printf("title: %s\n", frame->GetWindowText().c_str());
    theApp.settings.file_color = 2;
    theApp.settings.folder_color = 3;
    theApp.view->OnUpdate(theApp.view->GetDocument());
    frame->Impl()->widget->grab().save("/tmp/qm-growth-map-white.png");
    theApp.settings.file_color = theApp.settings.folder_color = 0;
    // Scanned again unchanged: nothing grew since.
    theApp.RescanDrive();
    frame->Impl()->widget->grab().save("/tmp/qm-growth-nothing.png");
    std::printf("title: %s\n", frame->GetWindowText().c_str());
}

} // namespace
