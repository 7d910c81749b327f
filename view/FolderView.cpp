#include "view/FolderView.h"

#include "model/FolderTree.h"
#include "model/GrowthTree.h"

#include <cstring>

namespace {
// The names of the folders from the root's child down to `folder`.
std::vector<std::string> NamesDown(const FolderNode* folder) {
    std::vector<std::string> names;
    for (const FolderNode* f = folder; f != nullptr && f->parent != nullptr; f = f->parent)
        names.emplace_back(f->parent->names[f->indexInParent]);
    return {names.rbegin(), names.rend()};
}

// The entry of `folder` named `name`, or -1.
std::int32_t IndexOf(const FolderNode* folder, const std::string& name) {
    for (std::uint32_t i = 0; i < folder->count; ++i)
        if (std::strcmp(folder->names[i], name.c_str()) == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}

// The folder reached from `root` by `names`, as deep as they still lead; `whole` tells whether
// all of them did.
FolderNode* FolderDown(FolderNode* root, const std::vector<std::string>& names, bool& whole) {
    FolderNode* folder = root;
    whole = true;
    for (const std::string& name : names) {
        const std::int32_t i = IndexOf(folder, name);
        if (i < 0 || folder->children[i] == nullptr) {
            whole = false;
            break;
        }
        folder = folder->children[i];
    }
    return folder;
}

std::int32_t DepthOf(const FolderNode* folder) {
    std::int32_t depth = 0;
    for (const FolderNode* f = folder; f != nullptr && f->parent != nullptr; f = f->parent)
        ++depth;
    return depth;
}
} // namespace

QM_IMPLEMENT_DYNAMIC(CFolderView, CFreeView, 0xFFFF)

CFolderView::CFolderView() {
    CreateDrawingResources();
}

CFolderView::~CFolderView() {
    ClearTiles();
    labelFont.DeleteObject();
    frameBrush.DeleteObject();
    mapPalette.DeleteObject();
}

CFolderTree* CFolderView::GetTree() const {
    CFreeDoc* doc = GetDocument();
    return doc != nullptr && doc->IsKindOf(QM_RUNTIME_CLASS(CFolderTree))
               ? static_cast<CFolderTree*>(doc)
               : nullptr;
}

CGrowthTree* CFolderView::GetGrowthTree() const {
    CFreeDoc* doc = GetDocument();
    return doc != nullptr && doc->IsKindOf(QM_RUNTIME_CLASS(CGrowthTree))
               ? static_cast<CGrowthTree*>(doc)
               : nullptr;
}

CWnd* CFolderView::GetFrame() const {
    CWnd* top = GetParent();
    while (top != nullptr && (top->GetStyle() & WS_CHILD) && top->GetParent() != nullptr)
        top = top->GetParent();
    return top;
}

// Attaching or detaching shows the document's root (or nothing) for the current size. The
// layout comes before the title so the title never describes tiles of the previous tree.
void CFolderView::SetDocument(CFreeDoc* doc) {
    CFreeView::SetDocument(doc);
    CFolderTree* tree = GetTree();
    shownFolder = tree != nullptr ? tree->GetRoot() : nullptr;
    Relayout();
    UpdateTitle();
    Redraw();
}

// The tree may have changed (a rescan, a delete): the layout comes before the title, which then
// names no entry that was selected (it may be gone) but the shown folder, and the buttons follow
// the cleared selection, so none offers to act on an entry that is no longer selected.
void CFolderView::OnUpdate(CFreeDoc*) {
    Relayout();
    UpdateTitle();
    Redraw();
}

void CFolderView::SetShowFreeSpace(std::int32_t on) {
    if (on == showFreeSpace)
        return;
    showFreeSpace = on;
    OnUpdate(GetDocument());
}

// The platform repaints the whole view after a size change, so only the layout is rebuilt (and
// the buttons told that the selection has gone).
void CFolderView::OnSize(UINT type, int cx, int cy) {
    CFreeView::OnSize(type, cx, cy);
    Relayout();
    if (buttons != nullptr)
        buttons->UpdateButtons(this);
}

void CFolderView::OnSubtreeChanging(CFolderTree*, FolderNode*) {
    m_keptZoom = NamesDown(shownFolder);
    m_keepSelection =
        selectedTile != nullptr && selectedTile->name != nullptr && selectedTile->folder != nullptr;
    if (m_keepSelection) {
        m_keptSelectionFolder = NamesDown(selectedTile->folder);
        m_keptSelection = selectedTile->name;
    }
    ClearTiles();
    shownFolder = nullptr;
}

void CFolderView::OnSubtreeChanged(CFolderTree* tree, FolderNode* folder) {
    FolderNode* root = tree != nullptr ? tree->GetRoot() : nullptr;
    shownFolder = root;
    zoomDepth = 0;
    bool whole = false;
    if (folder != nullptr && root != nullptr) {
        shownFolder = FolderDown(root, m_keptZoom, whole);
        zoomDepth = DepthOf(shownFolder);
    }
    Relayout();
    if (folder != nullptr && root != nullptr && m_keepSelection) {
        FolderNode* holder = FolderDown(root, m_keptSelectionFolder, whole);
        const std::int32_t index = whole ? IndexOf(holder, m_keptSelection) : -1;
        for (Tile* t = tileHead; t != nullptr && index >= 0; t = t->next) {
            if (t->folder == holder && t->index == index && t->name != nullptr) {
                selectedTile = t;
                break;
            }
        }
    }
    m_keepSelection = false;
    UpdateTitle();
    if (buttons != nullptr)
        buttons->UpdateButtons(this);
    Redraw();
}

FolderNode* CFolderView::FolderToRescan() const {
    const CFolderTree* tree = GetTree();
    if (tree == nullptr || tree->GetRoot() == nullptr)
        return nullptr;
    const Tile* t = selectedTile;
    if (t == nullptr || t->name == nullptr || t->folder == nullptr || t->index < 0)
        return shownFolder;
    FolderNode* child = t->folder->children[t->index];
    return child != nullptr ? child : t->folder;
}
