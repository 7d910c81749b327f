#include "app/QuiltmapperApp.h"

#include "app/MainFrame.h"
#include "app/SettingsDialog.h"
#include "framework/EventHub.h"
#include "model/DriveDialog.h"
#include "model/FolderDialog.h"
#include "model/FolderTree.h"
#include "model/GrowthTree.h"
#include "model/ScanAnimation.h"
#include "platform/DriveTable.h"
#include "platform/FolderPath.h"
#include "platform/MessageBox.h"
#include "res/Commands.h"
#include "view/FolderView.h"

#include <iostream>

CQuiltmapperApp theApp;

CQuiltmapperApp::CQuiltmapperApp() = default;
CQuiltmapperApp::~CQuiltmapperApp() = default;

bool CQuiltmapperApp::InitInstance() {
    startFailed = startImportRefused = false;
    scanning = closeAfterScan = false;
    // Writing the settings straight back creates the store with the defaults on a first run.
    settings.Load();
    settings.Save();

    mainFrame = new CMainFrame;
    mainFrame->CreateFrame(nullptr, "Quiltmapper", IDR_MAINFRAME, nullptr, true);
    if (!mainFrame->IsWindow()) {
        // Without its window the program cannot run: it ends at once with a failure code.
        delete mainFrame;
        mainFrame = nullptr;
        startFailed = true;
        return false;
    }
    m_pMainWnd = mainFrame;

    document = new CFolderTree;
    document->NewDocument();

    view = new CFolderView;
    view->settings = &settings;
    view->buttons = &mainFrame->toolBar;
    view->statusBar = &mainFrame->statusBar;
    view->CreateView(mainFrame, true);
    view->SetDocument(document);
    view->SetFocus();

    // Lent now, decoded before the first scan: decoding them is a good part of a start-up.
    CFolderDialog::SetAnimationFrames(scanBitmaps);

    mainFrame->RecalcLayout(true);
    theEventHub.Notify(theEventHub.GetEvent("MainFrame Create"), mainFrame);
    if (!startFolder.empty()) {
        document->rootPath = startFolder;
        RescanDrive();
    }
    // A file named on the command line that is refused makes the exit status 1.
    if (!startImport.empty() && !ImportScanFile(startImport) && importRefused)
        startImportRefused = true;
    if (!startCompare.empty() && document->root != nullptr && !ShowGrowth(startCompare) &&
        importRefused)
        startImportRefused = true;
    return true;
}

int CQuiltmapperApp::ExitInstance() {
    delete view;
    view = nullptr;
    growth.reset();
    WaitForHistory();
    delete document;
    document = nullptr;
    return startFailed || startImportRefused ? 1 : 0;
}

namespace {
struct CommandEntry {
    UINT id;
    void (CQuiltmapperApp::*handler)();
};

// Every command the toolbar and the view's context menu send, with its handler.
constexpr CommandEntry kCommands[] = {
    {ID_FILE_OPEN, &CQuiltmapperApp::OnFileOpen},
    {ID_RESCAN_DRIVE, &CQuiltmapperApp::OnRescanDrive},
    {ID_RESCAN_FOLDER, &CQuiltmapperApp::OnRescanFolder},
    {ID_SHOW_FREE_SPACE, &CQuiltmapperApp::OnShowFreeSpace},
    {ID_SHOW_GROWTH, &CQuiltmapperApp::OnShowGrowth},
    {ID_ZOOM_IN, &CQuiltmapperApp::OnZoomIn},
    {ID_ZOOM_OUT, &CQuiltmapperApp::OnZoomOut},
    {ID_ZOOM_FULL, &CQuiltmapperApp::OnZoomFull},
    {ID_RUN_OPEN, &CQuiltmapperApp::OnRunOpen},
    {ID_DELETE, &CQuiltmapperApp::OnDelete},
    {ID_SETTINGS, &CQuiltmapperApp::OnSettings},
    {ID_APP_ABOUT, &CQuiltmapperApp::OnAppAbout},
};
} // namespace

bool CQuiltmapperApp::OnCmdMsg(UINT id) {
    for (const CommandEntry& entry : kCommands) {
        if (entry.id == id) {
            (this->*entry.handler)();
            return true;
        }
    }
    return CWinApp::OnCmdMsg(id);
}

void CQuiltmapperApp::RescanDrive() {
    if (mainFrame == nullptr || view == nullptr || document == nullptr)
        return;
    mainFrame->EnableWindow(false);
    // The growth map follows the new scan; the old one points into the tree the scan replaces.
    const bool growthShown = LetGoOfGrowth();
    BeginScan();
    // A drive shows its free space and shares of its capacity; any other folder opens as itself.
    // The tree tells the map when it lets go of the old tree and when the new one is there.
    const bool scanned =
        document->Open(document->rootPath, IsDriveRoot(document->rootPath), mainFrame);
    if (!EndScan())
        return;
    // Kept once the map is shown, so the map never waits for the history.
    if (scanned)
        KeepScan();
    FollowGrowth(growthShown);
    // A scan that failed left the tree as it was: the map shows it again under the reason.
    if (!scanned && !document->scanError.empty())
        AfxMessageBox("failed", MB_OK, document->scanError.c_str());
}

void CQuiltmapperApp::RescanFolder(FolderNode* folder) {
    if (mainFrame == nullptr || view == nullptr || document == nullptr || folder == nullptr ||
        document->IsImported())
        return;
    mainFrame->EnableWindow(false);
    // The growth map points into the tree that changes: it follows the new folder afterwards.
    const bool growthShown = LetGoOfGrowth();
    BeginScan();
    // The map shows the old folder until the new one is whole; a Cancel keeps it.
    CFolderDialog dialog;
    const bool scanned = document->RescanFolder(folder, mainFrame, &dialog);
    if (!EndScan())
        return;
    FollowGrowth(growthShown);
    if (!scanned && !document->scanError.empty())
        AfxMessageBox("failed", MB_OK, document->scanError.c_str());
}

void CQuiltmapperApp::CloseAfterScan() {
    if (!scanning || mainFrame == nullptr)
        return;
    closeAfterScan = true;
    const std::vector<CWnd*> windows = CWnd::TopLevelWindows();
    for (CWnd* w : windows)
        if (auto* progress = dynamic_cast<CFolderDialog*>(w);
            progress != nullptr && progress->GetOwner() == mainFrame)
            progress->OnCancel();
}

bool CQuiltmapperApp::ImportScanFile(const std::string& path) {
    importRefused = false;
    if (mainFrame == nullptr || view == nullptr || document == nullptr)
        return false;
    CFolderTree read;
    if (!ReadScanFile(path, read))
        return false;
    const bool growthShown = LetGoOfGrowth();
    document->ReplaceTree(read);
    FollowGrowth(growthShown);
    return true;
}

bool CQuiltmapperApp::ReadScanFile(const std::string& path, CFolderTree& tree) {
    importRefused = false;
    // The map is drawn before the file is waited for, and shows the old tree until a whole
    // file has been read.
    mainFrame->EnableWindow(false);
    view->UpdateWindow();
    std::string error;
    CFolderDialog progress;
    BeginScan();
    const bool read = tree.Import(path, error, mainFrame, &progress);
    if (!EndScan())
        return false;
    if (!read) {
        // Nothing to tell after a Cancel.
        importRefused = !error.empty();
        if (importRefused) {
            std::cerr << error << std::endl;
            AfxMessageBox(error.c_str(), MB_ICONHAND);
        }
        return false;
    }
    return true;
}

void CQuiltmapperApp::BeginScan() {
    if (!scanBitmaps[0].IsValid())
        LoadScanBitmaps(scanBitmaps);
    scanning = true;
}

bool CQuiltmapperApp::EndScan() {
    scanning = false;
    // The main window may have gone during the scan; then there is nothing to show.
    if (mainFrame == nullptr)
        return false;
    if (closeAfterScan) {
        closeAfterScan = false;
        mainFrame->DestroyWindow(); // ends the program
        return false;
    }
    mainFrame->EnableWindow(true);
    return true;
}

void CQuiltmapperApp::OnFileOpen() {
    if (mainFrame == nullptr || document == nullptr)
        return;
    CDriveDialog dialog;
    const int drive = dialog.DoModal(mainFrame);
    if (drive == CDriveDialog::kCompareFileChosen) {
        if (document->root == nullptr)
            AfxMessageBox("Open the drive or folder to compare first.", MB_ICONASTERISK,
                          "Then choose the earlier scan file to compare it with.");
        else
            ShowGrowth(dialog.scanFilePath);
        return;
    }
    // Another tree: compared with its own history until a file is chosen for it.
    if (drive != -1)
        growthFile.clear();
    if (drive == CDriveDialog::kScanFileChosen) {
        ImportScanFile(dialog.scanFilePath);
        return;
    }
    if (drive == CDriveDialog::kFolderChosen) {
        OpenFolder(dialog.folderPath);
        return;
    }
    if (drive < 0)
        return;
    const std::string root = dialog.RootPathOf(drive);
    if (root.empty())
        return;
    document->rootPath = root;
    RescanDrive();
}

bool CQuiltmapperApp::OpenFolder(const std::string& path) {
    if (document == nullptr)
        return false;
    std::string root, reason;
    if (!ResolveFolderPath(path, root, reason)) {
        const std::string message = "quiltmapper: " + path + ": " + reason;
        std::cerr << message << std::endl;
        AfxMessageBox(message.c_str(), MB_ICONHAND);
        return false;
    }
    document->rootPath = root;
    RescanDrive();
    return true;
}

void CQuiltmapperApp::OnRescanDrive() {
    // A tree read from a scan file names folders of another machine: none is scanned here.
    if (document != nullptr && !document->IsImported())
        RescanDrive();
}

void CQuiltmapperApp::OnRescanFolder() {
    if (view == nullptr || document == nullptr || document->IsImported())
        return;
    // The growth map's folders are records of the growth tree: the scanned folder it stands
    // for is read again, and the growth map follows.
    FolderNode* folder = view->FolderToRescan();
    if (const CGrowthTree* shownGrowth = view->GetGrowthTree())
        folder = shownGrowth->SourceFolder(folder);
    RescanFolder(folder);
}

void CQuiltmapperApp::OnShowFreeSpace() {
    if (view == nullptr || mainFrame == nullptr)
        return;
    const bool on = view->showFreeSpace == 0;
    mainFrame->toolBar.SetToggleState(1, on);
    view->SetShowFreeSpace(on ? 1 : 0);
}

void CQuiltmapperApp::OnZoomIn() {
    if (view != nullptr)
        view->ZoomIn(view->selectedTile);
}

void CQuiltmapperApp::OnZoomOut() {
    if (view != nullptr)
        view->ZoomOut();
}

void CQuiltmapperApp::OnZoomFull() {
    if (view != nullptr)
        view->ZoomFull();
}

// Run / Open and Delete stand with the file actions, in FileActions.cpp.

// On OK the dialog has written the record: it is saved and the map follows it at once.
void CQuiltmapperApp::OnSettings() {
    CSettingsDialog dialog(settings);
    if (dialog.DoModal() != IDOK)
        return;
    settings.Save();
    if (view != nullptr && document != nullptr) {
        view->OnUpdate(document);
        view->UpdateTitle();
    }
}

void CQuiltmapperApp::OnAppAbout() {
    if (mainFrame != nullptr)
        mainFrame->ShowAboutBox();
}
