// Pointing at the map and moving through it: the hit test, the selection, the three zooms and
// their animation, and opening a file with the desktop's default program.
#include "view/FolderView.h"

#include "model/FolderTree.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "view/AppSettings.h"
#include "view/FormatSize.h"

namespace {
// A folder tile's border zone: its sides and bottom, and the title strip with the first rows
// below it; a point there selects the folder rather than what lies inside.
constexpr int kBorderSide = 3;
constexpr int kBorderTop = 16;
// The title strip that kBorderTop reaches past, at the usual desktop text size.
constexpr int kTitleStrip = 12;
constexpr int kBorderBottom = 3;

constexpr int kAnimationSteps = 8;
constexpr std::uint32_t kAnimationStepMs = 25;

std::int32_t AncestorCount(const FolderNode* folder) {
    std::int32_t count = 0;
    for (const FolderNode* f = folder != nullptr ? folder->parent : nullptr; f != nullptr;
         f = f->parent)
        ++count;
    return count;
}
} // namespace

Tile* CFolderView::HitTest(int px, int py) const {
    Tile* hit = nullptr;
    for (Tile* t = tileHead; t != nullptr; t = t->next) {
        const int x = t->x, y = t->y, w = t->width, h = t->height;
        if (!(x < px && px < x + w && y < py && py < y + h))
            continue;
        if ((t->flags & TILE_FOLDER) == 0 || px < x + kBorderSide ||
            py < y + kBorderTop + folderInsetTop - kTitleStrip || px > x + w - kBorderSide ||
            py > y + h - kBorderBottom) {
            hit = t;
            break;
        }
    }
    // Placeholders and the free-space panel stand for no entry one could act on.
    if (hit == nullptr || hit->name == nullptr || IsFreeSpaceEntry(hit->folder, hit->index))
        return nullptr;
    return hit;
}

void CFolderView::Select(Tile* tile) {
    if (tile == selectedTile)
        return;
    CDC* dc = GetDC();
    if (selectedTile != nullptr && dc != nullptr) {
        PrepareDC(dc);
        DrawTile(dc, selectedTile, false);
    }
    selectedTile = tile;
    if (tile != nullptr && dc != nullptr) {
        PrepareDC(dc);
        DrawTile(dc, tile, true);
    }
    ReleaseDC(dc);
    UpdateTitle();
}

void CFolderView::ZoomIn(Tile* tile) {
    FolderNode* before = shownFolder;
    if (tile != nullptr && tile->name != nullptr && tile->index >= 0 && tile->folder != nullptr &&
        tile->folder->children[tile->index] != nullptr)
        shownFolder = tile->folder->children[tile->index];
    if (shownFolder == before)
        return;
    if (settings != nullptr && settings->animated_zoom != 0)
        AnimateZoom(CRect(tile->x, tile->y, tile->x + tile->width, tile->y + tile->height),
                    CRect(0, 0, width, height));
    zoomDepth = AncestorCount(shownFolder);
    OnUpdate(GetDocument());
    UpdateTitle();
}

void CFolderView::ZoomOut() {
    FolderNode* before = shownFolder;
    if (shownFolder != nullptr && shownFolder->parent != nullptr)
        shownFolder = shownFolder->parent;
    if (shownFolder == before)
        return;
    AnimateToCentre();
    --zoomDepth;
    OnUpdate(GetDocument());
    UpdateTitle();
}

void CFolderView::ZoomFull() {
    FolderNode* before = shownFolder;
    const CFolderTree* tree = GetTree();
    shownFolder = tree != nullptr ? tree->GetRoot() : nullptr;
    if (shownFolder == before)
        return;
    AnimateToCentre();
    zoomDepth = 0;
    OnUpdate(GetDocument());
    UpdateTitle();
}

// Zooming out shrinks the whole map toward its centre.
void CFolderView::AnimateToCentre() {
    if (settings != nullptr && settings->animated_zoom != 0)
        AnimateZoom(CRect(0, 0, width, height),
                    CRect(width / 2, height / 2, width / 2, height / 2));
}

// Two passes of the same eight inverted outlines: the first draws them over the old picture,
// the second inverts them back one by one, so the old picture is whole again at the end.
void CFolderView::AnimateZoom(const CRect& from, const CRect& to) {
    CDC* dc = GetDC();
    if (dc == nullptr)
        return;
    dc->SetROP2(R2_NOT);
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kAnimationSteps; ++i) {
            const int j = kAnimationSteps - i;
            const CRect r((from.left * j + to.left * i) / kAnimationSteps,
                          (from.top * j + to.top * i) / kAnimationSteps,
                          (from.right * j + to.right * i) / kAnimationSteps,
                          (from.bottom * j + to.bottom * i) / kAnimationSteps);
            dc->MoveTo(r.left, r.top);
            dc->LineTo(r.right, r.top);
            dc->LineTo(r.right, r.bottom);
            dc->LineTo(r.left, r.bottom);
            dc->LineTo(r.left, r.top);
            Sleep(kAnimationStepMs);
        }
    }
    dc->SetROP2(R2_COPYPEN);
    ReleaseDC(dc);
}

// The desktop's default program for the tile's entry, started in the entry's folder without
// waiting for it; a start that fails says why in a "failed" box when it is known. The entries
// of a tree read from a scan file are not on this machine, so none is opened.
void CFolderView::OpenTile(const Tile* tile) {
    const CFolderTree* tree = GetTree();
    if (tile == nullptr || tile->name == nullptr || tree == nullptr || tree->IsImported())
        return;
    ShellOpen(EntryPath(tree, tile),
              [](const std::string& reason) { AfxMessageBox("failed", MB_OK, reason.c_str()); });
}
