// The file actions of the application object: Run / Open hands the selected entry to the
// desktop's default program; Delete moves it to the trash and then corrects the tree in memory
// (on the growth map the growth tree too) or scans the drive again.
#include "app/QuiltmapperApp.h"

#include "app/MainFrame.h"
#include "model/FolderTree.h"
#include "model/GrowthTree.h"
#include "platform/MessageBox.h"
#include "platform/ScannedEntry.h"
#include "platform/Trash.h"
#include "view/FolderView.h"
#include "view/FormatSize.h"

#include <string>

// The same opening as a double-click on the tile, in the entry's folder.
void CQuiltmapperApp::OnRunOpen() {
    if (view == nullptr || document == nullptr || view->selectedTile == nullptr)
        return;
    view->OpenTile(view->selectedTile);
}

// No confirmation is asked: the disable_delete setting is the protection, here as on the
// button and the menu item. The entry is never deleted for good; where it is no longer the
// entry that was scanned, holds a mount point, or the trash refuses, the user sees "failed"
// and the tree stays.
void CQuiltmapperApp::OnDelete() {
    // The entries of a tree read from a scan file are not on this machine.
    if (settings.disable_delete != 0 || view == nullptr || document == nullptr ||
        view->selectedTile == nullptr || document->IsImported())
        return;
    // The move lets the window system run, and a relayout meanwhile would free the tile: the
    // entry is taken by its folder and index.
    const Tile* tile = view->selectedTile;
    FolderNode* folder = tile->folder;
    const std::int32_t index = tile->index;
    if (tile->name == nullptr || folder == nullptr || index < 0 ||
        static_cast<std::uint32_t>(index) >= folder->count ||
        document->IsFreeSpaceEntry(folder, static_cast<std::uint32_t>(index)))
        return;
    // On the growth map the tile is an entry of the growth tree, which names the same path.
    CGrowthTree* shownGrowth = view->GetGrowthTree();
    const std::string path = EntryPath(view->GetTree(), tile);
    std::string relative;
    AppendFolderPath(folder, relative);
    relative += folder->names[index];
    const bool isFolder = folder->children[index] != nullptr;

    std::string reason;
    if (!CheckScannedEntry(view->GetTree()->rootPath, relative, isFolder, reason) ||
        !MoveToTrashWithProgress(path, mainFrame, "Deleting...", &reason)) {
        AfxMessageBox("failed", MB_OK, reason.c_str());
        return;
    }
    // From here to the relayout or the rescan nothing may use the old tiles, which point into
    // the records the correction destroys: nothing in between lets the window system run.
    WaitForHistory();
    if (shownGrowth != nullptr)
        shownGrowth->RemoveFromBoth(folder, static_cast<std::uint32_t>(index), *document);
    else
        document->RemoveDeletedEntry(folder, static_cast<std::uint32_t>(index));
    view->OnUpdate(view->GetDocument());
    // The folder that held the entry is all that changed on the disk (on the growth map the
    // scanned folder the growth tree's folder stands for).
    if (settings.auto_rescan != 0)
        RescanFolder(shownGrowth != nullptr ? shownGrowth->SourceFolder(folder) : folder);
}
