/*
 * Links a child window to a document and hands its painting to OnDraw. The view changes the link
 * only through the document, which keeps its list of views in step.
 */
#include "framework/FreeView.h"

#include "framework/FreeDoc.h"

QM_IMPLEMENT_DYNAMIC(CFreeView, CWnd, 0xFFFF)

CFreeView::CFreeView() = default;

CFreeView::~CFreeView() {
    if (document != nullptr)
        document->RemoveView(this);
}

bool CFreeView::CreateView(CWnd* parent, bool show) {
    CRect rect(0, 0, 16, 16);
    if (parent != nullptr)
        parent->GetClientRect(&rect);
    if (!Create(nullptr, nullptr, WS_CHILD, rect, parent, 0))
        return false;
    if (show) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
    }
    return true;
}

void CFreeView::SetDocument(CFreeDoc* doc) {
    // RemoveView also sets the pointer to null, so a null doc leaves the view detached.
    if (document != nullptr)
        document->RemoveView(this);
    if (doc != nullptr)
        doc->AddView(this);
}

void CFreeView::OnUpdate(CFreeDoc*) {}
void CFreeView::OnDraw(CDC*) {}

void CFreeView::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    width = cx;
    height = cy;
}

void CFreeView::OnPaint() {
    CPaintDC dc(this);
    OnDraw(&dc);
}
