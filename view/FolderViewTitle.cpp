// The window title as the map's status line: the selected entry with its share of the drive
// and its size, or the shown folder with its size and the drive's free space. A tree read from
// a scan file has no free space to tell: its title says so and names the file instead. The
// growth map tells what grew and what was freed since the earlier scan.
#include "view/FolderView.h"

#include "model/FolderTree.h"
#include "model/GrowthTree.h"
#include "view/FormatSize.h"

#include <string>

namespace {
const char kSeparator[] = "  -  ";
const char kTotal[] = " Total  -  ";
const char kFree[] = " Free  -  ";
const char kProduct[] = "Quiltmapper";
const char kNoVolume[] = "no volume figures  -  ";

// The scan file's name without its folders, followed by the separator; nothing for a tree
// scanned here.
std::string ScanFilePart(const CFolderTree* tree) {
    if (!tree->IsImported())
        return {};
    const std::string& file = tree->scanFileName;
    const std::size_t slash = file.find_last_of('/');
    return (slash == std::string::npos ? file : file.substr(slash + 1)) + kSeparator;
}
// The growth map's title: the selected entry with what it grew, or the shown folder with what
// grew and what was freed below it.
std::string GrowthTitle(const CGrowthTree* growth, const Tile* tile, const FolderNode* shown) {
    std::string title;
    if (tile != nullptr) {
        const std::uint64_t size = tile->folder->sizes[tile->index];
        title = ShownPath(growth, EntryPath(growth, tile));
        title += kSeparator;
        title += (tile->flags & TILE_NEW) != 0 ? "new, " : "grown ";
        title += FormatSize(size, 0, false);
        title += ' ';
        title += SinceScanText(growth->olderTimeMs);
    } else if (shown != nullptr) {
        title = ShownPath(growth, FolderPath(growth, shown));
        title += kSeparator;
        title += "grown " + FormatSize(shown->TotalSize(), 0, false);
        title += ", freed " + FormatSize(growth->FreedBelow(shown), 0, false);
        title += ' ';
        title += SinceScanText(growth->olderTimeMs);
    }
    return title.empty() ? title : title + kSeparator;
}
} // namespace

void CFolderView::UpdateTitle() {
    CWnd* frame = GetFrame();
    if (frame == nullptr)
        return;
    if (buttons != nullptr)
        buttons->UpdateButtons(this);
    const CFolderTree* tree = GetTree();
    if (tree == nullptr) {
        frame->SetWindowText(std::string());
        UpdateStatus();
        return;
    }

    std::string title;
    const Tile* tile = selectedTile;
    const bool entry = tile != nullptr && tile->name != nullptr && tile->folder != nullptr &&
                       tile->index >= 0 &&
                       static_cast<std::uint32_t>(tile->index) < tile->folder->count;
    if (const CGrowthTree* growth = GetGrowthTree()) {
        title = GrowthTitle(growth, entry ? tile : nullptr, shownFolder);
    } else if (entry) {
        const std::uint64_t size = tile->folder->sizes[tile->index];
        title = ShownPath(tree, EntryPath(tree, tile));
        title += kSeparator;
        title += FormatSize(size, tree->totalBytes, true);
        title += kSeparator;
        title += FormatSize(size, tree->totalBytes, false);
        title += kSeparator;
    } else if (shownFolder != nullptr) {
        const std::uint64_t size =
            shownFolder == tree->root ? tree->totalBytes : shownFolder->TotalSize();
        title = ShownPath(tree, FolderPath(tree, shownFolder));
        title += kSeparator;
        title += FormatSize(size, tree->totalBytes, false);
        title += kTotal;
        if (tree->IsImported()) {
            title += kNoVolume;
        } else {
            title += FormatSize(tree->freeBytes, tree->freeBytes, false);
            title += kFree;
        }
    }
    if (!title.empty())
        title += ScanFilePart(tree);
    title += kProduct;
    frame->SetWindowText(title);
    // The status bar follows unless it names the tile under the pointer.
    if (!hoverShown)
        UpdateStatus();
}
