#include "view/FolderView.h"

// Placeholder until the rendering lands.
void CFolderView::CreateDrawingResources() {}
void CFolderView::OnDraw(CDC*) {}
void CFolderView::DrawTile(CDC*, const Tile*, bool) {}
void CFolderView::PrepareDC(CDC*) {}
void CFolderView::Redraw() {}
