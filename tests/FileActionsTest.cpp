// Run / Open and Delete on the running application: the selected entry opened by its exact
// path, moved to the trash with the tree corrected to match the disk (or scanned again), and
// a refused move that shows "failed" and changes nothing. Also the Setup command's save and
// redraw.
#include "ConfigHome.h"
#include "EndApplication.h"
#include "PendingQuit.h"
#include "ScanFixture.h"
#include "TrashFixture.h"
#include "app/MainFrame.h"
#include "app/QuiltmapperApp.h"
#include "app/SettingsDialog.h"
#include "model/FolderDialog.h"
#include "model/FolderTree.h"
#include "platform/Controls.h"
#include "platform/DriveTable.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "platform/Trash.h"
#include "platform/Volume.h"
#include "platform/WndImpl.h"
#include "res/Commands.h"
#include "view/FolderView.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace scantest;
using namespace trashtest;

int Find(const FolderNode* folder, const char* name) {
    for (std::uint32_t i = 0; i < folder->count; ++i)
        if (std::strcmp(folder->names[i], name) == 0)
            return static_cast<int>(i);
    return -1;
}

// What a message box showed; the box is answered with OK.
struct BoxSeen {
    int count = 0;
    std::string text;
    std::string detail;
};

class FileActions : public ConfigHomeTest {
protected:
    void SetUp() override {
        ConfigHomeTest::SetUp();
        dir = MakeFixtureDir();
        MakeFolder(dir + "/X");
        WriteFile(dir + "/X/million.bin", std::string(1000000, 'm'));
        WriteFile(dir + "/X/small.txt", std::string(400000, 's'));
        MakeFolder(dir + "/X/sub");
        WriteFile(dir + "/X/sub/inner.dat", std::string(300000, 'i'));
        WriteFile(dir + "/top.bin", std::string(2000000, 't'));
        // Scanned as a drive, so that the tree has the free-space entry.
        const std::string mount = dir;
        SetDriveTableForTesting([mount] {
            DriveInfo fixture;
            fixture.mountPoint = mount;
            return std::vector<DriveInfo>{fixture};
        });
        ForgetEarlierQuit();
        ASSERT_TRUE(theApp.InitInstance());
        frame = theApp.mainFrame;
        theApp.document->rootPath = dir + "/";
        theApp.RescanDrive();
        ASSERT_NE(theApp.document->root, nullptr);
        root = theApp.document->root;
        x = root->children[Find(root, "X")];
        ASSERT_NE(x, nullptr);
        // The volume's free space would take nearly all of the map.
        theApp.view->SetShowFreeSpace(0);
    }
    void TearDown() override {
        SetTrashForTesting({});
        SetShellOpenerForTesting({});
        EndApplication();
        SetDriveTableForTesting({});
        RemoveFixtureDir(dir);
        ConfigHomeTest::TearDown();
    }

    Tile* TileOf(const FolderNode* folder, const char* name) const {
        for (Tile* t = theApp.view->tileHead; t != nullptr; t = t->next)
            if (t->folder == folder && t->name != nullptr && std::strcmp(t->name, name) == 0)
                return t;
        return nullptr;
    }
    void Select(const FolderNode* folder, const char* name) {
        Tile* tile = TileOf(folder, name);
        ASSERT_NE(tile, nullptr) << name;
        theApp.view->Select(tile);
    }
    // From now on answers every message box with OK, noting what it said.
    void AnswerBoxes() {
        QObject::connect(&boxWatch, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++box_.count;
                box_.text = box->text().toStdString();
                box_.detail = box->informativeText().toStdString();
                box->button(QMessageBox::Ok)->click();
            }
        });
        boxWatch.start(5);
    }
    // The tree against a walk of the disk, with each deleted entry still there at size 0.
    std::string MatchesTheDisk(std::initializer_list<const char*> zeroEntries) const {
        EntryMap expected = WalkWithFind(dir, theApp.document->clusterSize);
        for (const char* path : zeroEntries)
            expected[path] = Entry{false, 0};
        return Compare(expected, EntriesOf(*theApp.document));
    }

    FastClock clock; // the scan's one-second hold passes at once
    std::string dir;
    CMainFrame* frame = nullptr;
    FolderNode* root = nullptr;
    FolderNode* x = nullptr;
    BoxSeen box_;
    QTimer boxWatch;
};

TEST_F(FileActions, DeleteOfAFileMovesItToTheTrashAndTheMapClosesTheGap) {
    const int i = Find(x, "million.bin");
    const std::uint64_t size = x->sizes[i];
    EXPECT_GE(size, 1000000u); // a million bytes take at least that many on the disk
    const std::uint64_t xFiles = x->filesSize, rootFolders = root->foldersSize;
    const std::uint64_t files = theApp.document->fileCount, free = theApp.document->freeBytes;
    const Tile* small = TileOf(x, "small.txt");
    ASSERT_NE(small, nullptr);
    const int smallArea = small->width * small->height;
    Select(x, "million.bin");
    AnswerBoxes();
    frame->SendCommand(ID_DELETE);

    EXPECT_EQ(box_.count, 0);
    EXPECT_EQ(x->filesSize, xFiles - size);
    EXPECT_EQ(root->foldersSize, rootFolders - size);
    EXPECT_EQ(x->sizes[i], 0u);
    EXPECT_EQ(theApp.document->fileCount, files);
    EXPECT_EQ(theApp.document->freeBytes, free);
    EXPECT_EQ(MatchesTheDisk({"X/million.bin"}), "");
    EXPECT_EQ(TileOf(x, "million.bin"), nullptr);
    const Tile* grown = TileOf(x, "small.txt");
    ASSERT_NE(grown, nullptr);
    EXPECT_GT(grown->width * grown->height, smallArea);
    // Nothing is selected any more: the commands on an entry are grayed.
    EXPECT_EQ(theApp.view->selectedTile, nullptr);
    EXPECT_FALSE(frame->toolBar.IsButtonEnabled(ID_RUN_OPEN));
    EXPECT_FALSE(frame->toolBar.IsButtonEnabled(ID_DELETE));
    // The title names the shown folder, not the entry that has gone.
    EXPECT_EQ(frame->GetWindowText().rfind(dir + "/  -  ", 0), 0u) << frame->GetWindowText();
    EXPECT_EQ(frame->GetWindowText().find("million.bin"), std::string::npos);

    const std::optional<Trashed> trashed = FindTrashed(dir + "/X/million.bin");
    ASSERT_TRUE(trashed.has_value());
    EXPECT_EQ(ReadFile(trashed->file), std::string(1000000, 'm'));
}

TEST_F(FileActions, DeleteOfAFolderDropsItsSubtreeAndKeepsAZeroEntry) {
    const int i = Find(x, "sub");
    const std::uint64_t size = x->sizes[i];
    const std::uint64_t rootFolders = root->foldersSize, xFolders = x->foldersSize;
    Select(x, "sub");
    frame->SendCommand(ID_DELETE);

    EXPECT_EQ(x->children[i], nullptr);
    EXPECT_EQ(x->sizes[i], 0u);
    EXPECT_EQ(x->foldersSize, xFolders - size);
    EXPECT_EQ(root->foldersSize, rootFolders - size);
    EXPECT_EQ(MatchesTheDisk({"X/sub"}), "");
    EXPECT_EQ(frame->GetWindowText().rfind(dir + "/  -  ", 0), 0u) << frame->GetWindowText();
    const std::optional<Trashed> trashed = FindTrashed(dir + "/X/sub");
    ASSERT_TRUE(trashed.has_value());
    EXPECT_EQ(ReadFile(trashed->file + "/inner.dat"), std::string(300000, 'i'));
}

// An entry that went behind the program's back: the trash refuses, the user sees "failed"
// with the reason, and neither the tree nor the map changes.
TEST_F(FileActions, RefusedDeleteShowsFailedAndChangesNothing) {
    ASSERT_EQ(unlink((dir + "/top.bin").c_str()), 0);
    const EntryMap before = EntriesOf(*theApp.document);
    Select(root, "top.bin");
    const Tile* head = theApp.view->tileHead;
    const Tile* selected = theApp.view->selectedTile;
    const std::string title = frame->GetWindowText();
    AnswerBoxes();
    frame->SendCommand(ID_DELETE);

    EXPECT_EQ(box_.count, 1);
    EXPECT_EQ(box_.text, "failed");
    EXPECT_NE(box_.detail, "");
    EXPECT_EQ(theApp.document->root, root);
    EXPECT_EQ(Compare(before, EntriesOf(*theApp.document)), "");
    EXPECT_EQ(theApp.view->tileHead, head);
    EXPECT_EQ(theApp.view->selectedTile, selected);
    EXPECT_EQ(frame->GetWindowText(), title);
    EXPECT_TRUE(frame->IsWindowEnabled());
    EXPECT_EQ(ReadFile(dir + "/X/million.bin").size(), 1000000u);
}

// Between the scan and the Delete a folder on the entry's path became a link to another
// folder, which holds an entry of the same name: nothing moves, the user sees why.
TEST_F(FileActions, DeleteThroughASwappedFolderIsRefused) {
    Select(x->children[Find(x, "sub")], "inner.dat");
    ASSERT_EQ(rename((dir + "/X/sub").c_str(), (dir + "/sub.real").c_str()), 0);
    MakeFolder(dir + "/other");
    WriteFile(dir + "/other/inner.dat", "not the scanned one");
    MakeLink(dir + "/other", dir + "/X/sub");
    AnswerBoxes();
    frame->SendCommand(ID_DELETE);
    EXPECT_EQ(box_.count, 1);
    EXPECT_EQ(box_.text, "failed");
    EXPECT_NE(box_.detail.find("symbolic link"), std::string::npos) << box_.detail;
    EXPECT_EQ(ReadFile(dir + "/other/inner.dat"), "not the scanned one");
    EXPECT_EQ(ReadFile(dir + "/sub.real/inner.dat"), std::string(300000, 'i'));
    EXPECT_FALSE(FindTrashed(dir + "/X/sub/inner.dat").has_value());
}

// A rescan that cannot open a folder for want of descriptors fails loudly: the progress dialog
// closes, the "failed" box says why, and the map keeps the tree it showed.
TEST_F(FileActions, RescanWithoutDescriptorsFailsAndKeepsTheMap) {
    // The walk on one thread, once in full first: the sanitizers' type check needs a
    // descriptor the first time it meets a type (the parallel walk's fallback is this walk).
    ScanThreads oneThread("1");
    theApp.RescanDrive();
    root = theApp.document->root;
    x = root->children[Find(root, "X")];
    const std::uint64_t files = theApp.document->fileCount;
    AnswerBoxes();
    AfxMessageBox("ready", MB_OK, "with a reason"); // the box's types, too
    box_ = BoxSeen{};
    // Every descriptor the process may still open is held but one: the scan opens its root
    // with it, and no subfolder.
    std::vector<int> held;
    for (int fd; (fd = dup(0)) >= 0;)
        held.push_back(fd);
    ASSERT_FALSE(held.empty());
    close(held.back());
    held.pop_back();
    theApp.RescanDrive();
    for (int fd : held)
        close(fd);
    EXPECT_EQ(box_.count, 1);
    EXPECT_EQ(box_.text, "failed");
    EXPECT_NE(box_.detail.find("open-file limit"), std::string::npos) << box_.detail;
    EXPECT_EQ(theApp.document->root, root);
    EXPECT_EQ(theApp.document->fileCount, files);
    EXPECT_EQ(theApp.view->GetDocument(), theApp.document);
    EXPECT_NE(TileOf(x, "small.txt"), nullptr);
    for (CWnd* w : CWnd::TopLevelWindows())
        EXPECT_EQ(dynamic_cast<CFolderDialog*>(w), nullptr);
    EXPECT_TRUE(frame->IsWindowEnabled());
}

// With Delete disabled in the settings the command does nothing, however it arrives.
TEST_F(FileActions, DisabledDeleteMovesNothing) {
    int moves = 0;
    SetTrashForTesting([&](const std::string&, std::string*) { return ++moves, true; });
    theApp.settings.disable_delete = 1;
    Select(x, "small.txt");
    frame->SendCommand(ID_DELETE);
    theApp.OnDelete();
    EXPECT_EQ(moves, 0);
    EXPECT_NE(x->sizes[Find(x, "small.txt")], 0u);
}

// Only the folder that held the entry is read again, in place: a file added beside the deleted
// one shows, one added elsewhere does not.
TEST_F(FileActions, AutoRescanScansTheFolderOfTheDeletedEntryAgain) {
    theApp.settings.auto_rescan = 1;
    bool scanned = false;
    WriteFile(dir + "/X/added.bin", std::string(100000, 'a'));
    WriteFile(dir + "/elsewhere.bin", std::string(100000, 'e'));
    Select(x, "small.txt");
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (CWnd* w : CWnd::TopLevelWindows())
            scanned |= dynamic_cast<CFolderDialog*>(w) != nullptr && w->IsWindowVisible();
    });
    watch.start(0);
    frame->SendCommand(ID_DELETE);
    watch.stop();
    EXPECT_TRUE(scanned);
    ASSERT_EQ(theApp.document->root, root);
    EXPECT_EQ(root->children[Find(root, "X")], x);
    EntryMap expected = WalkWithFind(dir, theApp.document->clusterSize);
    expected.erase("elsewhere.bin");
    EXPECT_EQ(Compare(expected, EntriesOf(*theApp.document)), "");
    EXPECT_EQ(Find(x, "small.txt"), -1);
    EXPECT_EQ(theApp.view->shownFolder, theApp.document->root);
    EXPECT_TRUE(frame->IsWindowEnabled());
}

// The free-space panel and placeholders stand for nothing on the disk; nothing selected does
// nothing either.
TEST_F(FileActions, OnlyRealEntriesAreEverMovedOrOpened) {
    int moves = 0, opens = 0;
    SetTrashForTesting([&](const std::string&, std::string*) { return ++moves, true; });
    SetShellOpenerForTesting([&](const std::string&) { return ++opens, true; });
    const int freeIndex = Find(root, theApp.document->freeSpaceName);
    ASSERT_TRUE(theApp.document->IsFreeSpaceEntry(root, static_cast<std::uint32_t>(freeIndex)));
    Tile freeSpace{
        theApp.document->freeSpaceName, -1, TILE_SPECIAL, root, freeIndex, 0, 0, 10, 10, nullptr};
    Tile placeholder{nullptr, 1, 0, x, -1, 0, 0, 10, 10, nullptr};
    for (Tile* tile : {&freeSpace, &placeholder, static_cast<Tile*>(nullptr)}) {
        theApp.view->selectedTile = tile;
        frame->SendCommand(ID_DELETE);
        if (tile == nullptr)
            frame->SendCommand(ID_RUN_OPEN);
    }
    theApp.view->selectedTile = nullptr;
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(opens, 0);
    EXPECT_NE(root->sizes[freeIndex], 0u);
}

TEST_F(FileActions, RunOpenHandsTheSelectedEntryToTheDefaultProgram) {
    std::vector<std::string> opened;
    SetShellOpenerForTesting([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    Select(x, "small.txt");
    frame->SendCommand(ID_RUN_OPEN);
    Select(root, "X");
    frame->SendCommand(ID_RUN_OPEN);
    EXPECT_EQ(opened, (std::vector<std::string>{dir + "/X/small.txt", dir + "/X"}));
    EXPECT_EQ(theApp.document->root, root); // nothing changes
}

// On a file system that folds case the capitals rule changes the shown name only: Run / Open
// and Delete reach the entry by the bytes the disk gave.
TEST_F(FileActions, ActionsUseTheNameAsTheDiskHasIt) {
    WriteFile(dir + "/X/README.TXT", std::string(500000, 'r'));
    SetFoldsCaseForTesting(1);
    theApp.RescanDrive();
    SetFoldsCaseForTesting(-1);
    x = theApp.document->root->children[Find(theApp.document->root, "X")];
    ASSERT_TRUE(theApp.document->nameRule);
    ASSERT_GE(Find(x, "README.TXT"), 0);
    std::vector<std::string> opened;
    SetShellOpenerForTesting([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    Select(x, "README.TXT");
    frame->SendCommand(ID_RUN_OPEN);
    EXPECT_EQ(opened, std::vector<std::string>{dir + "/X/README.TXT"});
    frame->SendCommand(ID_DELETE);
    const std::optional<Trashed> trashed = FindTrashed(dir + "/X/README.TXT");
    ASSERT_TRUE(trashed.has_value());
    EXPECT_EQ(ReadFile(trashed->file), std::string(500000, 'r'));
}

// Setup: OK saves the record and lays the map out anew with it; Cancel writes nothing.
TEST_F(FileActions, SetupSavesAndRedrawsOnOkOnly) {
    auto answer = [](std::function<void(CSettingsDialog&)> act) {
        QTimer::singleShot(0, [act] {
            for (CWnd* w : CWnd::TopLevelWindows())
                if (auto* d = dynamic_cast<CSettingsDialog*>(w);
                    d != nullptr && w->IsWindowVisible())
                    return act(*d);
            ADD_FAILURE() << "no settings dialog";
        });
    };
    std::remove(ConfPath().c_str());
    Select(x, "small.txt");
    answer([](CSettingsDialog& d) {
        dynamic_cast<CComboBox*>(d.GetDlgItem(IDC_DENSITY))->SetCurSel(6);
        d.OnCancel();
    });
    frame->SendCommand(ID_SETTINGS);
    EXPECT_EQ(ReadConf(), "");
    EXPECT_EQ(theApp.settings.density, 0);
    EXPECT_NE(theApp.view->selectedTile, nullptr); // no relayout

    answer([](CSettingsDialog& d) { d.OnOK(); }); // untouched
    frame->SendCommand(ID_SETTINGS);
    EXPECT_NE(ReadConf().find("density=0\n"), std::string::npos);
    EXPECT_EQ(theApp.view->selectedTile, nullptr); // laid out anew

    answer([](CSettingsDialog& d) {
        dynamic_cast<CComboBox*>(d.GetDlgItem(IDC_DENSITY))->SetCurSel(6);
        dynamic_cast<CComboBox*>(d.GetDlgItem(IDC_FOLDER_COLOR))->SetCurSel(11);
        d.OnOK();
    });
    frame->SendCommand(ID_SETTINGS);
    EXPECT_EQ(theApp.settings.density, 3);
    EXPECT_EQ(theApp.settings.folder_color, 11);
    EXPECT_NE(ReadConf().find("density=3\n"), std::string::npos);
    EXPECT_NE(ReadConf().find("folder_color=11\n"), std::string::npos);
    EXPECT_EQ(theApp.view->minTileWidth, 8); // the densest layout
}

} // namespace
