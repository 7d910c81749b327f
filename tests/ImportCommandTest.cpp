// Scan files in the running application: chosen with the drive picker's "Open Scan File..."
// button or named with --import, shown from their root with the file's name in the title and no
// free space; Rescan, Run / Open and Delete (buttons, menu items, commands and the double-click)
// do nothing to a tree that is not on this machine; a
// damaged file is told in a message box and leaves the map as it was.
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
#include "platform/FileDialog.h"
#include "platform/Menu.h"
#include "platform/Shell.h"
#include "platform/Trash.h"
#include "platform/WndImpl.h"
#include "res/Commands.h"
#include "view/FolderView.h"
#include "view/FormatSize.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace scantest;

const char kGoodFile[] = R"([1,2,{"progname":"ncdu","progver":"1.18","timestamp":1},
[{"name":"/srv/data","asize":4096,"dsize":4096,"dev":1},
[{"name":"docs"},{"name":"report.pdf","asize":3000000,"dsize":3002368},
{"name":"notes.txt","asize":12000,"dsize":12288}],
{"name":"backup.tar","asize":20000000,"dsize":20004864},
{"name":"linked","asize":8192,"dsize":8192,"nlink":2}]]
)";

void ForgetEarlierQuit() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

template <class T> T* FindTopLevel() {
    for (CWnd* w : CWnd::TopLevelWindows())
        if (auto* found = dynamic_cast<T*>(w); found != nullptr && w->IsWindowVisible())
            return found;
    return nullptr;
}

class ImportCommand : public ConfigHomeTest {
protected:
    void SetUp() override {
        ConfigHomeTest::SetUp();
        dir = MakeFixtureDir();
        std::ofstream(dir + "/good.json") << kGoodFile;
        std::ofstream(dir + "/bad.json") << std::string(kGoodFile).substr(0, 120);
        ForgetEarlierQuit();
        ASSERT_TRUE(theApp.InitInstance());
        frame = theApp.mainFrame;
    }
    void TearDown() override {
        SetFileDialogForTesting({});
        SetTrashForTesting({});
        SetShellOpenerForTesting({});
        EndApplication();
        RemoveFixtureDir(dir);
        ConfigHomeTest::TearDown();
    }

    // Open, then the picker's "Open Scan File..." button, and `path` chosen in the file dialog.
    void ChooseInPicker(const std::string& path) {
        SetFileDialogForTesting([path](const std::string&) { return path; });
        QTimer::singleShot(0, [this] {
            CDriveDialog* picker = FindTopLevel<CDriveDialog>();
            ASSERT_NE(picker, nullptr);
            auto* button =
                dynamic_cast<CButton*>(picker->GetDlgItem(CDriveDialog::kOpenScanFileId));
            ASSERT_NE(button, nullptr);
            button->Click();
        });
        frame->SendCommand(ID_FILE_OPEN);
    }
    // From now on answers every message box with OK, noting what it said.
    void AnswerBoxes() {
        QObject::connect(&boxWatch, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++boxes;
                boxText = box->text().toStdString();
                box->button(QMessageBox::Ok)->click();
            }
        });
        boxWatch.start(5);
    }
    Tile* TileNamed(const char* name) const { return ::TileNamed(*theApp.view, name); }
    std::string RootTitle() const {
        const std::uint64_t total = theApp.document->root->TotalSize();
        return "/srv/data/  -  " + FormatSize(total, total, false) +
               " Total  -  no volume figures  -  good.json  -  Quiltmapper";
    }

    // A FIFO that nobody writes to, read by `read` over the map of good.json, waits on a worker
    // under the progress dialog, which names it: the window goes on answering, Cancel ends the
    // wait at once and the map stays as it was; closing the main window ends it as well, and
    // the program with it.
    void CancelReadingAFifo(const std::function<bool(const std::string&)>& read) {
        ChooseInPicker(dir + "/good.json");
        const FolderNode* shown = theApp.view->shownFolder;
        const std::string title = frame->GetWindowText();
        const std::string fifo = dir + "/fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        AnswerBoxes();
        for (bool closeWindow : {false, true}) {
            std::string pathLine;
            bool frameEnabled = true;
            int ticks = 0;
            QTimer ticker; // stands for the user's events while the import waits
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                if (++ticks != 5)
                    return;
                CFolderDialog* progress = FindTopLevel<CFolderDialog>();
                ASSERT_NE(progress, nullptr);
                pathLine = progress->GetDlgItem(1001)->GetWindowText(); // the path line
                frameEnabled = frame->IsWindowEnabled();
                if (closeWindow) {
                    QCloseEvent close;
                    QApplication::sendEvent(frame->Impl()->widget, &close);
                } else {
                    dynamic_cast<CButton*>(progress->GetDlgItem(IDCANCEL))->Click();
                }
            });
            ticker.start(20);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(read(fifo));
            const auto took = std::chrono::steady_clock::now() - start;
            ticker.stop();
            EXPECT_EQ(pathLine, fifo) << closeWindow;
            EXPECT_FALSE(frameEnabled) << closeWindow;
            // Five ticks of 20 ms and the cancel, with room to spare on a loaded machine.
            EXPECT_LT(took, std::chrono::seconds(1)) << closeWindow;
            EXPECT_EQ(boxes, 0) << closeWindow;
            EXPECT_EQ(FindTopLevel<CFolderDialog>(), nullptr) << closeWindow;
            if (closeWindow) {
                EXPECT_EQ(theApp.mainFrame, nullptr);
            } else {
                EXPECT_EQ(theApp.view->shownFolder, shown);
                EXPECT_EQ(frame->GetWindowText(), title);
                EXPECT_EQ(theApp.document->scanFileName, dir + "/good.json");
                EXPECT_TRUE(frame->IsWindowEnabled());
                EXPECT_EQ(theApp.view->GetGrowthTree(), nullptr);
            }
        }
    }

    std::string dir;
    CMainFrame* frame = nullptr;
    QTimer boxWatch;
    int boxes = 0;
    std::string boxText;
};

TEST_F(ImportCommand, PickerButtonShowsTheFileAndNothingActsOnItsPaths) {
    ChooseInPicker(dir + "/good.json");
    CFolderTree* doc = theApp.document;
    ASSERT_NE(doc->root, nullptr);
    EXPECT_TRUE(doc->IsImported());
    EXPECT_EQ(doc->rootPath, "/srv/data");
    EXPECT_EQ(theApp.view->shownFolder, doc->root);
    EXPECT_NE(TileNamed("backup.tar"), nullptr);
    EXPECT_EQ(frame->GetWindowText(), RootTitle());

    int trashed = 0, opened = 0;
    SetTrashForTesting([&](const std::string&, std::string*) { return ++trashed, true; });
    SetShellOpenerForTesting([&](const std::string&) { return ++opened, true; });
    Tile* file = TileNamed("backup.tar");
    ASSERT_NE(file, nullptr);
    theApp.view->Select(file);
    EXPECT_EQ(frame->GetWindowText(), "/srv/data/backup.tar  -  " +
                                          FormatSize(19996672, doc->totalBytes, true) +
                                          "  -  19.0 Mb  -  good.json  -  Quiltmapper");
    for (UINT id : {ID_RUN_OPEN, ID_DELETE, ID_RESCAN_DRIVE, ID_SHOW_FREE_SPACE})
        EXPECT_FALSE(frame->toolBar.IsButtonEnabled(id)) << id;
    EXPECT_TRUE(frame->toolBar.IsButtonEnabled(ID_FILE_OPEN));

    EXPECT_EQ(GrayedMenuItems(*theApp.view, file),
              (std::vector<UINT>{ID_RUN_OPEN, ID_DELETE, ID_RESCAN_DRIVE, ID_RESCAN_FOLDER,
                                 ID_SHOW_FREE_SPACE}));

    const FolderNode* root = doc->root;
    for (UINT id : {ID_RUN_OPEN, ID_DELETE, ID_RESCAN_DRIVE})
        frame->SendCommand(id);
    theApp.view->OpenTile(file); // what a double-click does
    EXPECT_EQ(trashed, 0);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(doc->root, root);
    EXPECT_EQ(doc->rootPath, "/srv/data");
    EXPECT_EQ(FindTopLevel<CFolderDialog>(), nullptr);

    // A scan of a drive afterwards is a tree of this machine again.
    FastClock clock;
    MakeFile(dir + "/here.bin", 8192);
    doc->rootPath = dir + "/";
    theApp.RescanDrive();
    EXPECT_FALSE(doc->IsImported());
    EXPECT_TRUE(frame->toolBar.IsButtonEnabled(ID_RESCAN_DRIVE));
    EXPECT_EQ(frame->GetWindowText().find("good.json"), std::string::npos);
}

TEST_F(ImportCommand, DamagedFileIsToldAndTheMapStaysAsItWas) {
    ChooseInPicker(dir + "/good.json");
    Tile* docs = TileNamed("docs");
    ASSERT_NE(docs, nullptr);
    theApp.view->ZoomIn(docs);
    const FolderNode* shown = theApp.view->shownFolder;
    const std::string title = frame->GetWindowText();

    AnswerBoxes();
    ChooseInPicker(dir + "/bad.json");
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(boxText,
              "quiltmapper: " + dir + "/bad.json: line 3: the file ends early, it is cut short");
    EXPECT_EQ(theApp.view->shownFolder, shown);
    EXPECT_EQ(theApp.view->zoomDepth, 1);
    EXPECT_EQ(frame->GetWindowText(), title);
    EXPECT_EQ(theApp.document->scanFileName, dir + "/good.json");

    // Cancelling the file dialog leaves the picker open; cancelling that changes nothing.
    SetFileDialogForTesting([](const std::string&) { return std::string(); });
    bool pickerStayed = false;
    QTimer::singleShot(0, [&] {
        CDriveDialog* picker = FindTopLevel<CDriveDialog>();
        ASSERT_NE(picker, nullptr);
        picker->OnOpenScanFile();
        pickerStayed = FindTopLevel<CDriveDialog>() == picker;
        picker->OnCancel();
    });
    frame->SendCommand(ID_FILE_OPEN);
    EXPECT_TRUE(pickerStayed);
    EXPECT_EQ(theApp.view->shownFolder, shown);
}

TEST_F(ImportCommand, FileFromTheCommandLineIsShownAtStartUp) {
    frame->OnClose();
    theApp.ExitInstance();
    theApp.startImport = dir + "/good.json";
    ASSERT_TRUE(theApp.InitInstance());
    theApp.startImport.clear();
    frame = theApp.mainFrame;
    ASSERT_NE(theApp.document->root, nullptr);
    EXPECT_EQ(theApp.document->scanFileName, dir + "/good.json");
    EXPECT_EQ(theApp.document->fileCount, 4u);
    EXPECT_EQ(theApp.document->folderCount, 1u);
    EXPECT_EQ(frame->GetWindowText(), RootTitle());
    frame->OnClose();
    EXPECT_EQ(theApp.ExitInstance(), 0);

    // A file that is refused is told, and the program ends with a failure once the window
    // has been closed.
    ForgetEarlierQuit();
    AnswerBoxes();
    theApp.startImport = dir + "/bad.json";
    ASSERT_TRUE(theApp.InitInstance());
    theApp.startImport.clear();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(theApp.document->root, nullptr);
    theApp.mainFrame->OnClose();
    EXPECT_EQ(theApp.ExitInstance(), 1);

    // So does a refused file to compare the shown one with; the map stays that of the file.
    ForgetEarlierQuit();
    theApp.startImport = dir + "/good.json";
    theApp.startCompare = dir + "/bad.json";
    ASSERT_TRUE(theApp.InitInstance());
    theApp.startImport.clear();
    theApp.startCompare.clear();
    EXPECT_EQ(boxes, 2);
    ASSERT_NE(theApp.document->root, nullptr);
    EXPECT_EQ(theApp.view->GetGrowthTree(), nullptr);
    theApp.mainFrame->OnClose();
    EXPECT_EQ(theApp.ExitInstance(), 1);
}

// A scan file that waits for its data is given up with Cancel or by closing the window, whether
// it is shown or compared with.
TEST_F(ImportCommand, ImportWaitingForItsDataIsCancelled) {
    CancelReadingAFifo([](const std::string& path) { return theApp.ImportScanFile(path); });
}

TEST_F(ImportCommand, CompareFileWaitingForItsDataIsCancelled) {
    CancelReadingAFifo([](const std::string& path) { return theApp.ShowGrowth(path); });
}

// Not a check: the picker and an imported map as PNG files for a person to look at
// (/tmp/qm-import-*.png; QM_SCAN_FILE names the scan file to show). Run with
// --gtest_also_run_disabled_tests --gtest_filter=*ImportPictures*.
TEST_F(ImportCommand, DISABLED_ImportPictures) {
    const char* env = std::getenv("QM_SCAN_FILE");
    const std::string file = env != nullptr ? env : dir + "/good.json";
    frame->SetWindowPos(nullptr, 0, 0, 1024, 700, SWP_NOZORDER | SWP_NOMOVE);
    frame->RecalcLayout();
    SetFileDialogForTesting([file](const std::string&) { return file; });
    QTimer::singleShot(0, [] {
        CDriveDialog* picker = FindTopLevel<CDriveDialog>();
        ASSERT_NE(picker, nullptr);
        picker->Impl()->widget->grab().save("/tmp/qm-import-picker.png");
        picker->OnOpenScanFile();
    });
    frame->SendCommand(ID_FILE_OPEN);
    frame->Impl()->widget->grab().save("/tmp/qm-import-map.png");
    std::printf("title: %s\n", frame->GetWindowText().c_str());
}

} // namespace
