#include "view/FolderView.h"

// Placeholder until the layout lands.
void CFolderView::LayoutFolder(int, int, int, int, FolderNode*, std::int32_t) {}
void CFolderView::LayoutGroup(int, int, int, int, FolderNode*, const std::int32_t*, std::int32_t,
                              std::int32_t) {}
Tile* CFolderView::AddTile(FolderNode*, std::int32_t, std::int32_t, int, int, int, int,
                           std::uint32_t) {
    return nullptr;
}
void CFolderView::ClearTiles() {}
void CFolderView::Relayout() {}
bool CFolderView::IsFreeSpaceEntry(const FolderNode*, std::int32_t) const {
    return false;
}
