#include "view/FolderView.h"

#include "model/FolderTree.h"
#include "model/GrowthTree.h"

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

// The title is composed before the relayout clears the selection, so it still names the entry
// the last command acted on; the buttons follow the cleared selection at once, so none offers
// to act on an entry that is no longer selected.
void CFolderView::OnUpdate(CFreeDoc*) {
    UpdateTitle();
    Relayout();
    if (buttons != nullptr)
        buttons->UpdateButtons(this);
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
