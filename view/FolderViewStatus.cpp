// The status bar's line: what the pointer is on, or the shown folder when it is off the map.
// Composing it reads the tile list and the tree and draws nothing of the map.
#include "view/FolderView.h"

#include "model/FolderTree.h"
#include "platform/StatusBar.h"
#include "view/FormatSize.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {
const char kSeparator[] = "  -  ";

std::string CountText(std::uint64_t count, const char* one, const char* many) {
    char text[64];
    std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(count),
                  count == 1 ? one : many);
    return text;
}
} // namespace

CFolderView::Counts CFolderView::CountsOf(const FolderNode* folder) {
    if (auto found = folderCounts.find(folder); found != folderCounts.end())
        return found->second;
    const CFolderTree* tree = GetTree();
    // Depth first without recursion; every folder below is counted once and kept, so a later
    // look at any of them costs nothing.
    std::vector<std::pair<const FolderNode*, std::uint32_t>> open{{folder, 0}};
    while (!open.empty()) {
        auto& [node, next] = open.back();
        if (next < node->count) {
            const FolderNode* child = node->children[next++];
            if (child != nullptr && folderCounts.find(child) == folderCounts.end())
                open.emplace_back(child, 0);
            continue;
        }
        Counts counts;
        for (std::uint32_t i = 0; i < node->count; ++i) {
            const FolderNode* child = node->children[i];
            if (child != nullptr) {
                const Counts& below = folderCounts[child];
                counts.files += below.files;
                counts.folders += below.folders + 1;
            } else if (tree == nullptr || !tree->IsFreeSpaceEntry(node, i)) {
                ++counts.files;
            }
        }
        folderCounts[node] = counts;
        open.pop_back();
    }
    return folderCounts[folder];
}

std::string CFolderView::FolderStatus(const FolderNode* folder, std::uint64_t size) {
    const CFolderTree* tree = GetTree();
    const Counts counts = CountsOf(folder);
    return ShownPath(tree, FolderPath(tree, folder)) + kSeparator + FormatSize(size, size, false) +
           kSeparator + CountText(counts.files, "file", "files") + ", " +
           CountText(counts.folders, "folder", "folders");
}

std::string CFolderView::StatusText(const Tile* tile) {
    const CFolderTree* tree = GetTree();
    if (tree == nullptr || shownFolder == nullptr)
        return std::string();
    if (tile == nullptr) {
        // The shown folder's own entries: the drive's free space beside them is not its size.
        std::uint64_t size = shownFolder->TotalSize();
        for (std::uint32_t i = 0; i < shownFolder->count; ++i)
            if (tree->IsFreeSpaceEntry(shownFolder, i))
                size -= shownFolder->sizes[i];
        return FolderStatus(shownFolder, size);
    }
    if (tile->folder == nullptr)
        return std::string();
    if (tile->index < 0)
        return ShownPath(tree, FolderPath(tree, tile->folder)) + kSeparator +
               "entries too small to show";
    const auto index = static_cast<std::uint32_t>(tile->index);
    if (index >= tile->folder->count)
        return std::string();
    const std::uint64_t size = tile->folder->sizes[index];
    if (tree->IsFreeSpaceEntry(tile->folder, index))
        return std::string("Free space of the drive") + kSeparator + FormatSize(size, size, false) +
               kSeparator + FormatSize(size, tree->totalBytes, true);
    if (const FolderNode* child = tile->folder->children[index])
        return FolderStatus(child, size);
    return ShownPath(tree, EntryPath(tree, tile)) + kSeparator + FormatSize(size, size, false);
}

Tile* CFolderView::TileAt(int px, int py) const {
    Tile* hit = nullptr;
    for (Tile* t = tileHead; t != nullptr; t = t->next) {
        if (t->x < px && px < t->x + t->width && t->y < py && py < t->y + t->height)
            hit = t; // tiles inside a folder come after it: the last one found is the deepest
        else if (hit != nullptr && (hit->flags & TILE_FOLDER) == 0)
            break;
    }
    return hit;
}

void CFolderView::OnMouseMove(UINT, CPoint point) {
    pointerOnMap = true;
    Tile* tile = TileAt(point.x, point.y);
    if (tile == hoverTile && hoverShown)
        return;
    hoverTile = tile;
    hoverShown = true;
    if (statusBar != nullptr)
        statusBar->SetText(StatusText(tile));
}

void CFolderView::OnMouseLeave() {
    pointerOnMap = false;
    UpdateStatus();
}

void CFolderView::UpdateStatus() {
    hoverTile = nullptr;
    hoverShown = false;
    if (statusBar != nullptr)
        statusBar->SetText(StatusText(nullptr));
}
