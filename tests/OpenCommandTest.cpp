// The Open and Rescan commands of the running application: the drive picker owned by the main
// window, the scan of the chosen mount point with the window disabled and the map letting go of
// the old tree, and the map shown from the root afterwards; Rescan Folder, which keeps the map's
// place; the scan pictures lent at start-up.
#include "ConfigHome.h"
#include "EndApplication.h"
#include "ScanFixture.h"
#include "ShownMap.h"
#include "app/MainFrame.h"
#include "app/QuiltmapperApp.h"
#include "model/DriveDialog.h"
#include "model/FolderDialog.h"
#include "model/FolderTree.h"
#include "platform/Controls.h"
#include "platform/DriveTable.h"
#include "platform/FileDialog.h"
#include "platform/FolderPath.h"
#include "platform/ListCtrl.h"
#include "platform/Menu.h"
#include "platform/Volume.h"
#include "res/Commands.h"
#include "view/FolderView.h"
#include "view/FormatSize.h"

#include "platform/WndImpl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using namespace scantest;

template <class T> T* FindTopLevel() {
    for (CWnd* w : CWnd::TopLevelWindows())
        if (auto* found = dynamic_cast<T*>(w); found != nullptr && w->IsWindowVisible())
            return found;
    return nullptr;
}

// What the main window and the view look like while the progress dialog is up.
struct DuringScan {
    bool seen = false;
    bool frameEnabled = true;
    // The map let go of the old tree: no tiles, no shown folder.
    bool mapLetGo = false;
    bool dialogOwnedByFrame = false;
};

// A main window that an earlier test of this process closed asked the application to quit
// while no event loop ran; Qt keeps that request and ends every later modal loop at once, the
// drive picker's included, which then reads as a choice of drive 0, the real root. Running the
// application loop once takes the request back.
void ForgetEarlierQuit() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

class OpenCommand : public ConfigHomeTest {
protected:
    void SetUp() override {
        ConfigHomeTest::SetUp();
        dir = MakeFixtureDir();
        MakeFolder(dir + "/docs");
        MakeFile(dir + "/docs/report.txt", 300000);
        MakeFile(dir + "/big.bin", 5000000);
        const std::string mount = dir;
        SetDriveTableForTesting([mount] {
            DriveInfo root;
            root.mountPoint = "/";
            root.displayName = "Filesystem root (/)";
            DriveInfo fixture;
            fixture.mountPoint = mount;
            fixture.displayName = "fixture (" + mount + ")";
            return std::vector<DriveInfo>{root, fixture};
        });
        ForgetEarlierQuit();
        ASSERT_TRUE(theApp.InitInstance());
        frame = theApp.mainFrame;
    }
    void TearDown() override {
        EndApplication();
        SetDriveTableForTesting({});
        RemoveFixtureDir(dir);
        ConfigHomeTest::TearDown();
    }

    // Answers the drive picker as soon as it runs: `act` gets it while it is modal.
    void AnswerPicker(std::function<void(CDriveDialog&)> act) {
        QTimer::singleShot(0, [this, act] {
            CDriveDialog* picker = FindTopLevel<CDriveDialog>();
            ASSERT_NE(picker, nullptr);
            pickerOwner = picker->GetOwner();
            frameEnabledUnderPicker = frame->IsWindowEnabled();
            act(*picker);
        });
    }
    // Selects the fixture's item and presses OK; then watches the scan that follows.
    void ChooseFixture() {
        AnswerPicker([this](CDriveDialog& picker) {
            CListCtrl* list = picker.GetDriveList();
            for (int i = 0; i < list->GetItemCount(); ++i)
                if (list->GetItemData(i) == 1)
                    list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
            WatchScan();
            dynamic_cast<CButton*>(picker.GetDlgItem(IDOK))->Click();
        });
    }
    // The first events that run after this call run inside the scan, which pumps them.
    void WatchScan() {
        QTimer::singleShot(0, [this] {
            auto* progress = FindTopLevel<CFolderDialog>();
            during.seen = progress != nullptr;
            during.frameEnabled = frame->IsWindowEnabled();
            during.mapLetGo =
                theApp.view->tileHead == nullptr && theApp.view->shownFolder == nullptr;
            during.dialogOwnedByFrame = progress != nullptr && progress->GetOwner() == frame;
        });
    }

    void ExpectShownFromTheRoot() {
        CFolderTree* doc = theApp.document;
        ASSERT_NE(doc->root, nullptr);
        EXPECT_EQ(doc->rootPath, dir + "/");
        EXPECT_EQ(Compare(WalkWithFind(dir, doc->clusterSize), EntriesOf(*doc)), "");
        EXPECT_NE(doc->freeSpaceName, nullptr);
        EXPECT_TRUE(frame->IsWindowEnabled());
        EXPECT_EQ(theApp.view->GetDocument(), doc);
        EXPECT_EQ(theApp.view->shownFolder, doc->root);
        EXPECT_EQ(theApp.view->zoomDepth, 0);
        EXPECT_NE(theApp.view->tileHead, nullptr);
        EXPECT_EQ(frame->GetWindowText().rfind(dir + "/  -  ", 0), 0u) << frame->GetWindowText();
        EXPECT_EQ(FindTopLevel<CFolderDialog>(), nullptr);
    }

    std::string dir;
    CMainFrame* frame = nullptr;
    CWnd* pickerOwner = nullptr;
    bool frameEnabledUnderPicker = true;
    DuringScan during;
};

// Lent at start-up, decoded before the first scan (not at start-up, which they would slow).
TEST_F(OpenCommand, ScanPicturesAreLentAtStartUpAndLoadedForTheFirstScan) {
    EXPECT_EQ(CFolderDialog::GetAnimationFrames(), theApp.scanBitmaps);
    FastClock clock;
    bool loadedDuringScan = false;
    AnswerPicker([&](CDriveDialog& picker) {
        CListCtrl* list = picker.GetDriveList();
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItemData(i) == 1)
                list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        QTimer::singleShot(0, [&] { loadedDuringScan = theApp.scanBitmaps[3].IsValid(); });
        picker.OnOK();
    });
    frame->SendCommand(ID_FILE_OPEN);
    EXPECT_TRUE(loadedDuringScan);
    for (const CBitmap& picture : theApp.scanBitmaps) {
        EXPECT_TRUE(picture.IsValid());
        EXPECT_EQ(picture.GetSize(), CSize(128, 48));
    }
}

TEST_F(OpenCommand, ChosenDriveIsScannedUnderTheProgressDialogAndShownFromItsRoot) {
    FastClock clock; // the one-second hold at the end passes at once
    ChooseFixture();
    frame->SendCommand(ID_FILE_OPEN);

    EXPECT_EQ(pickerOwner, frame);
    EXPECT_FALSE(frameEnabledUnderPicker);
    ASSERT_TRUE(during.seen);
    EXPECT_FALSE(during.frameEnabled);
    EXPECT_TRUE(during.mapLetGo);
    EXPECT_TRUE(during.dialogOwnedByFrame);
    ExpectShownFromTheRoot();
    EXPECT_TRUE(frame->toolBar.IsButtonEnabled(ID_RESCAN_DRIVE));
}

TEST_F(OpenCommand, CancelledPickerLeavesTheMapAsItWas) {
    FastClock clock;
    ChooseFixture();
    frame->SendCommand(ID_FILE_OPEN);
    const FolderNode* root = theApp.document->root;
    const std::string title = frame->GetWindowText();

    AnswerPicker([](CDriveDialog& picker) { picker.OnCancel(); });
    frame->SendCommand(ID_FILE_OPEN);
    EXPECT_EQ(theApp.document->root, root);
    EXPECT_EQ(theApp.document->rootPath, dir + "/");
    EXPECT_EQ(theApp.view->shownFolder, root);
    EXPECT_EQ(frame->GetWindowText(), title);
    EXPECT_TRUE(frame->IsWindowEnabled());
}

TEST_F(OpenCommand, RescanReadsTheDriveAgainAndShowsTheRootUnzoomed) {
    FastClock clock;
    ChooseFixture();
    frame->SendCommand(ID_FILE_OPEN);
    MakeFile(dir + "/docs/added.dat", 7000000);
    frame->SendCommand(ID_SHOW_FREE_SPACE); // the drive's free space would leave docs no room
    for (Tile* t = theApp.view->tileHead; t != nullptr; t = t->next)
        if ((t->flags & TILE_FOLDER) != 0)
            theApp.view->Select(t); // docs, the one folder
    frame->SendCommand(ID_ZOOM_IN);
    ASSERT_EQ(theApp.view->zoomDepth, 1);

    WatchScan();
    frame->SendCommand(ID_RESCAN_DRIVE);
    ASSERT_TRUE(during.seen);
    EXPECT_FALSE(during.frameEnabled);
    EXPECT_TRUE(during.mapLetGo);
    ExpectShownFromTheRoot(); // the walk now has added.dat
}

// The main window's close box does nothing while the picker runs over it (the picker is what to
// close); during the scan it cancels the scan, and the program ends when the scan has returned.
TEST_F(OpenCommand, ClosingTheMainWindowWaitsForThePickerAndEndsAScan) {
    FastClock clock;
    auto tryClose = [this] {
        QCloseEvent close;
        QApplication::sendEvent(frame->Impl()->widget, &close);
    };
    bool closedDuringScan = false;
    AnswerPicker([&](CDriveDialog& picker) {
        tryClose();
        ASSERT_EQ(theApp.mainFrame, frame);
        CListCtrl* list = picker.GetDriveList();
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItemData(i) == 1)
                list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        QTimer::singleShot(0, [&] { // runs inside the scan
            closedDuringScan = FindTopLevel<CFolderDialog>() != nullptr;
            tryClose();
            EXPECT_EQ(theApp.mainFrame, frame) << "the window went under the running scan";
        });
        picker.OnOK();
    });
    frame->SendCommand(ID_FILE_OPEN);
    ASSERT_TRUE(closedDuringScan);
    EXPECT_EQ(theApp.mainFrame, nullptr);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(FindTopLevel<CFolderDialog>(), nullptr);
    EXPECT_EQ(theApp.ExitInstance(), 0);
}

// Cancel in the progress dialog: the window is enabled again and the map is empty.
TEST_F(OpenCommand, CancelledScanLeavesAnEnabledWindowAndAnEmptyMap) {
    FastClock clock;
    AnswerPicker([this](CDriveDialog& picker) {
        CListCtrl* list = picker.GetDriveList();
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItemData(i) == 1)
                list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        QTimer::singleShot(0, [] { // runs inside the scan
            if (auto* progress = FindTopLevel<CFolderDialog>())
                dynamic_cast<CButton*>(progress->GetDlgItem(IDCANCEL))->Click();
        });
        picker.OnOK();
    });
    frame->SendCommand(ID_FILE_OPEN);
    EXPECT_EQ(theApp.document->root, nullptr);
    EXPECT_TRUE(frame->IsWindowEnabled());
    EXPECT_EQ(theApp.view->GetDocument(), theApp.document);
    EXPECT_EQ(theApp.view->shownFolder, nullptr);
    EXPECT_EQ(theApp.view->tileHead, nullptr);
    EXPECT_FALSE(frame->toolBar.IsButtonEnabled(ID_RESCAN_DRIVE));
}

TEST_F(OpenCommand, RescanWithoutADriveDetachesAndAttachesTheEmptyMap) {
    frame->SendCommand(ID_RESCAN_DRIVE);
    EXPECT_EQ(theApp.document->root, nullptr);
    EXPECT_EQ(theApp.view->GetDocument(), theApp.document);
    EXPECT_EQ(theApp.view->shownFolder, nullptr);
    EXPECT_TRUE(frame->IsWindowEnabled());
    EXPECT_EQ(FindTopLevel<CFolderDialog>(), nullptr);
}

// A folder that is no drive's root opens as itself: no free-space entry, Free Space grayed on
// the toolbar and in the menu, shares of the folder's own total, and a title that names the
// folder, its total and the free space of its file system.
TEST_F(OpenCommand, FolderThatIsNoMountPointOpensAsItself) {
    FastClock clock;
    theApp.document->rootPath = dir + "/docs/";
    theApp.RescanDrive();
    const CFolderTree& doc = *theApp.document;
    ASSERT_NE(doc.root, nullptr);
    EXPECT_FALSE(doc.HasFreeSpaceEntry());
    ASSERT_EQ(doc.root->count, 1u); // report.txt alone
    EXPECT_EQ(doc.totalBytes, doc.root->TotalSize());
    EXPECT_NE(doc.freeBytes, 0u);
    EXPECT_FALSE(frame->toolBar.IsButtonEnabled(ID_SHOW_FREE_SPACE));
    EXPECT_EQ(frame->GetWindowText(),
              dir + "/docs/  -  " + FormatSize(doc.totalBytes, doc.totalBytes, false) +
                  " Total  -  " + FormatSize(doc.freeBytes, doc.freeBytes, false) +
                  " Free  -  Quiltmapper");
    Tile* file = theApp.view->tileHead;
    ASSERT_NE(file, nullptr);
    theApp.view->Select(file);
    EXPECT_EQ(frame->GetWindowText().find(dir + "/docs/report.txt  -  100.0%  -  "), 0u)
        << frame->GetWindowText();

    EXPECT_EQ(GrayedMenuItems(*theApp.view, file), std::vector<UINT>{ID_SHOW_FREE_SPACE});

    // The drive holding it keeps the free-space entry and shares of its capacity.
    theApp.document->rootPath = dir + "/";
    theApp.RescanDrive();
    EXPECT_TRUE(doc.HasFreeSpaceEntry());
    VolumeSizes volume;
    ASSERT_TRUE(GetVolumeSizes(dir.c_str(), volume));
    EXPECT_EQ(doc.totalBytes, volume.totalBytes);
    EXPECT_TRUE(frame->toolBar.IsButtonEnabled(ID_SHOW_FREE_SPACE));
}

// The picker's "Open Folder..." scans the chosen folder as the command line does: from its real
// path, as a folder of its own.
TEST_F(OpenCommand, PickersOpenFolderScansTheChosenFolderAsItself) {
    FastClock clock;
    const std::string link = dir + ".link";
    MakeLink(dir, link);
    SetFileDialogForTesting([link](const std::string&) { return link + "/docs"; });
    AnswerPicker([](CDriveDialog& picker) {
        dynamic_cast<CButton*>(picker.GetDlgItem(CDriveDialog::kOpenFolderId))->Click();
    });
    frame->SendCommand(ID_FILE_OPEN);
    SetFileDialogForTesting({});
    std::filesystem::remove(link);
    const CFolderTree& doc = *theApp.document;
    EXPECT_EQ(doc.rootPath, dir + "/docs/");
    ASSERT_NE(doc.root, nullptr);
    EXPECT_EQ(Compare(WalkWithFind(dir + "/docs", doc.clusterSize), EntriesOf(doc)), "");
    EXPECT_FALSE(doc.HasFreeSpaceEntry());
    EXPECT_EQ(theApp.view->shownFolder, doc.root);
}

// A folder named on the command line, here through a link whose name has a space and a leading
// "-", is scanned at the end of start-up under the progress dialog, from its real path, and
// again by Reload, with the volume figures of its file system: the same tree as Open gives.
TEST_F(OpenCommand, FolderFromTheCommandLineGivesTheTreeThatOpenGives) {
    FastClock clock;
    const std::string link = dir + ".-odd link";
    MakeLink(dir, link);
    std::string root, reason;
    ASSERT_TRUE(ResolveFolderPath(link + "/docs/..", root, reason)) << reason;
    std::filesystem::remove(link);
    frame->OnClose();
    theApp.ExitInstance();

    theApp.startFolder = root;
    QTimer::singleShot(0, [this] { // runs inside the scan
        during.seen = FindTopLevel<CFolderDialog>() != nullptr;
        during.frameEnabled = theApp.mainFrame->IsWindowEnabled();
    });
    ASSERT_TRUE(theApp.InitInstance());
    theApp.startFolder.clear();
    frame = theApp.mainFrame;
    ASSERT_TRUE(during.seen);
    EXPECT_FALSE(during.frameEnabled);
    ExpectShownFromTheRoot();
    // Reload scans the same folder again (the walk that ExpectShownFromTheRoot compares with
    // now has the new file).
    MakeFile(dir + "/docs/added.dat", 7000000);
    frame->SendCommand(ID_RESCAN_DRIVE);
    ExpectShownFromTheRoot();
    const CFolderTree& doc = *theApp.document;
    const EntryMap fromCommandLine = EntriesOf(doc);
    const std::uint64_t figures[] = {doc.clusterSize, doc.totalBytes, doc.fileCount,
                                     doc.folderCount};
    EXPECT_NE(doc.totalBytes, 0u);

    ChooseFixture();
    frame->SendCommand(ID_FILE_OPEN);
    ExpectShownFromTheRoot();
    EXPECT_EQ(EntriesOf(doc), fromCommandLine);
    const std::uint64_t afterOpen[] = {doc.clusterSize, doc.totalBytes, doc.fileCount,
                                       doc.folderCount};
    EXPECT_TRUE(std::equal(std::begin(figures), std::end(figures), std::begin(afterOpen)));
}

} // namespace

// Shift+F5 with a file selected reads its folder again, in place, under the progress dialog
// while the map still shows the old folder: the zoom and the selection stay, the new entry
// shows, and nothing outside the folder is read.
TEST_F(OpenCommand, RescanFolderKeepsTheZoomAndTheSelection) {
    FastClock clock;
    ChooseFixture();
    frame->SendCommand(ID_FILE_OPEN);
    frame->SendCommand(ID_SHOW_FREE_SPACE); // the drive's free space would leave docs no room
    CFolderView* view = theApp.view;
    for (Tile* t = view->tileHead; t != nullptr; t = t->next)
        if ((t->flags & TILE_FOLDER) != 0)
            view->Select(t); // docs, the one folder
    frame->SendCommand(ID_ZOOM_IN);
    ASSERT_EQ(view->zoomDepth, 1);
    FolderNode* docs = view->shownFolder;
    const FolderNode* root = theApp.document->root;
    for (Tile* t = view->tileHead; t != nullptr; t = t->next)
        if (t->name != nullptr && std::string(t->name) == "report.txt")
            view->Select(t);
    ASSERT_NE(view->selectedTile, nullptr);
    // Nothing changed on the disk: every tile keeps its place.
    auto places = [view] {
        std::vector<std::tuple<std::string, int, int, int, int>> out;
        for (const Tile* t = view->tileHead; t != nullptr; t = t->next)
            out.emplace_back(t->name != nullptr ? t->name : "", t->x, t->y, t->width, t->height);
        return out;
    };
    const auto before = places();
    frame->SendCommand(ID_RESCAN_FOLDER);
    EXPECT_EQ(places(), before);
    MakeFile(dir + "/docs/added.dat", 100000);
    MakeFile(dir + "/outside.dat", 100000);

    WatchScan();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F5, Qt::ShiftModifier);
    QApplication::sendEvent(view->Impl()->widget, &key);
    ASSERT_TRUE(during.seen);
    EXPECT_FALSE(during.frameEnabled);
    EXPECT_FALSE(during.mapLetGo);
    EXPECT_TRUE(frame->IsWindowEnabled());
    EXPECT_EQ(theApp.document->root, root);
    EXPECT_EQ(view->shownFolder, docs);
    EXPECT_EQ(view->zoomDepth, 1);
    ASSERT_NE(view->selectedTile, nullptr);
    EXPECT_STREQ(view->selectedTile->name, "report.txt");
    EntryMap expected = WalkWithFind(dir, theApp.document->clusterSize);
    expected.erase("outside.dat");
    EXPECT_EQ(Compare(expected, EntriesOf(*theApp.document)), "");
}
