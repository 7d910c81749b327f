#include "view/FolderView.h"

#include "model/FolderTree.h"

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

// Placeholder until the navigation behaviour lands.
void CFolderView::SetDocument(CFreeDoc* doc) {
    CFreeView::SetDocument(doc);
}
void CFolderView::OnUpdate(CFreeDoc*) {}
void CFolderView::OnSize(UINT type, int cx, int cy) {
    CFreeView::OnSize(type, cx, cy);
}
