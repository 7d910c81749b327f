// The scan history and the growth map of the application object: each completed scan is kept
// once its map is shown; Show Growth lays the map out by what grew since an earlier scan (the
// newest kept one, or a scan file the user chose) and back.
#include "app/QuiltmapperApp.h"

#include "app/MainFrame.h"
#include "model/FolderTree.h"
#include "model/GrowthTree.h"
#include "model/ScanHistory.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "view/FolderView.h"

#include <cstdint>
#include <iostream>

void CQuiltmapperApp::KeepScan() {
    if (document == nullptr || document->root == nullptr || document->IsImported())
        return;
    document->scanTimeMs = CurrentTimeMs();
    historyWriter.Start(*document, CScanHistory::DefaultFolder(), CScanHistory::DefaultLimits(),
                        QM_VERSION);
}

void CQuiltmapperApp::WaitForHistory() {
    historyWriter.Wait();
    // A history that cannot be written costs the history only; the reason goes to stderr.
    if (!historyWriter.LastError().empty()) {
        std::cerr << "quiltmapper: scan history: " << historyWriter.LastError() << std::endl;
        historyWriter.ForgetError();
    }
}

bool CQuiltmapperApp::ShowGrowth(const std::string& olderFile) {
    if (mainFrame == nullptr || view == nullptr || document == nullptr || document->root == nullptr)
        return false;
    std::string path = olderFile;
    std::int64_t olderTime = 0;
    if (path.empty()) {
        const CScanHistory history(CScanHistory::DefaultFolder());
        HistoryScan scan;
        const std::int64_t shownTime = document->scanTimeMs != 0 ? document->scanTimeMs : INT64_MAX;
        if (!history.NewestBefore(document->rootPath, shownTime, scan)) {
            AfxMessageBox("No earlier scan of this folder is kept to compare with.",
                          MB_ICONASTERISK,
                          "Scan it again later, or choose a scan file with \"Compare With Scan "
                          "File...\" in the Open dialog.");
            return false;
        }
        path = history.PathOf(scan);
        olderTime = scan.timeMs;
    }

    // Read as any scan file.
    CFolderTree older;
    if (!ReadScanFile(path, older))
        return false;
    auto built = std::make_unique<CGrowthTree>();
    built->Build(older, *document, olderTime != 0 ? olderTime : older.scanTimeMs);
    view->SetDocument(nullptr);
    view->zoomDepth = 0;
    growth = std::move(built);
    growthFile = olderFile;
    mainFrame->toolBar.SetToggleState(2, true);
    view->SetDocument(growth.get());
    return true;
}

void CQuiltmapperApp::HideGrowth() {
    if (growth == nullptr || view == nullptr)
        return;
    view->SetDocument(nullptr);
    view->zoomDepth = 0;
    growth.reset();
    if (mainFrame != nullptr)
        mainFrame->toolBar.SetToggleState(2, false);
    view->SetDocument(document);
}

bool CQuiltmapperApp::LetGoOfGrowth() {
    // The map goes back to the tree, which tells it when it lets go of the old tree and when
    // the new one is there.
    const bool growthShown = growth != nullptr;
    if (growthShown)
        view->SetDocument(document);
    growth.reset();
    WaitForHistory();
    return growthShown;
}

void CQuiltmapperApp::FollowGrowth(bool growthShown) {
    // The main window may go while the earlier scan is read.
    if (growthShown && !ShowGrowth(growthFile) && mainFrame != nullptr)
        mainFrame->toolBar.SetToggleState(2, false);
}

void CQuiltmapperApp::OnShowGrowth() {
    if (growth != nullptr)
        HideGrowth();
    else
        ShowGrowth(growthFile);
}
