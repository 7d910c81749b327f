// The window title as the map's status line: the selected entry with its share of the drive
// and its size, or the shown folder with its size and the drive's free space.
#include "view/FolderView.h"

#include "model/FolderTree.h"
#include "view/FormatSize.h"

#include <string>

namespace {
const char kSeparator[] = "  -  ";
const char kTotal[] = " Total  -  ";
const char kFree[] = " Free  -  ";
const char kProduct[] = "Quiltmapper";

CWnd* TopLevelWindow(const CWnd* wnd) {
    CWnd* top = wnd->GetParent();
    while (top != nullptr && (top->GetStyle() & WS_CHILD) && top->GetParent() != nullptr)
        top = top->GetParent();
    return top;
}
} // namespace

void CFolderView::UpdateTitle() {
    CWnd* frame = TopLevelWindow(this);
    if (frame == nullptr)
        return;
    if (buttons != nullptr)
        buttons->UpdateButtons(this);
    const CFolderTree* tree = GetTree();
    if (tree == nullptr) {
        frame->SetWindowText(std::string());
        return;
    }

    std::string title;
    const Tile* tile = selectedTile;
    if (tile != nullptr && tile->name != nullptr && tile->folder != nullptr && tile->index >= 0 &&
        static_cast<std::uint32_t>(tile->index) < tile->folder->count) {
        const std::uint64_t size = tile->folder->sizes[tile->index];
        title = EntryPath(tree, tile);
        title += kSeparator;
        title += FormatSize(size, tree->totalBytes, true);
        title += kSeparator;
        title += FormatSize(size, tree->totalBytes, false);
        title += kSeparator;
    } else if (shownFolder != nullptr) {
        const std::uint64_t size =
            shownFolder == tree->root ? tree->totalBytes : shownFolder->TotalSize();
        title = FolderPath(tree, shownFolder);
        title += kSeparator;
        title += FormatSize(size, tree->totalBytes, false);
        title += kTotal;
        title += FormatSize(tree->freeBytes, tree->freeBytes, false);
        title += kFree;
    }
    title += kProduct;
    frame->SetWindowText(title);
}
