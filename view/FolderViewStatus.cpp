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
    const CFolderTree* tree = GetTree();
    if (tree != countedTree || tree == nullptr || tree->root != countedRoot ||
        tree->revision != countedRevision) {
        folderCounts.Clear(tree != nullptr ? static_cast<std::size_t>(tree->folderCount) : 0);
        countedTree = tree;
        countedRoot = tree != nullptr ? tree->root : nullptr;
        countedRevision = tree != nullptr ? tree->revision : 0;
    }
    if (const Counts* kept = folderCounts.Find(folder))
        return *kept;
    // Depth first without recursion, each open folder adding up what its finished subfolders
    // hand it; every folder below is kept, so a later look at any of them costs nothing.
    // With nothing kept yet no folder below can be found kept: no look-ups.
    const bool fresh = folderCounts.Empty();
    struct Open {
        const FolderNode* node;
        std::uint32_t next;
        Counts counts;
    };
    std::vector<Open> open{{folder, 0, {}}};
    Counts result;
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next < top.node->count) {
            const FolderNode* child = top.node->children[top.next++];
            if (child == nullptr) {
                ++top.counts.files;
            } else if (const Counts* kept = fresh ? nullptr : folderCounts.Find(child)) {
                top.counts.files += kept->files;
                top.counts.folders += kept->folders + 1;
            } else {
                open.push_back({child, 0, {}}); // `top` is not used past this point
            }
            continue;
        }
        Counts counts = top.counts;
        // A deleted entry stays in its folder at size 0, with no record even where it was a
        // folder: it is no file to count.
        if (tree != nullptr && tree->HasGoneEntries())
            counts.files -= tree->GoneEntries(top.node);
        // Only the root may hold the made-up free-space entry.
        if (tree != nullptr && top.node == tree->root && tree->HasFreeSpaceEntry())
            --counts.files;
        folderCounts.Insert(top.node, counts);
        open.pop_back();
        if (open.empty()) {
            result = counts;
        } else {
            open.back().counts.files += counts.files;
            open.back().counts.folders += counts.folders + 1;
        }
    }
    return result;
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
