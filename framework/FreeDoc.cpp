/*
 * Keeps a list of attached views and passes updates on to them, beside a title, a path and two
 * flags. AddView and RemoveView maintain both ends of the link: the list entry and the view's own
 * pointer. The hooks do nothing here and are there for derived classes.
 */
#include "framework/FreeDoc.h"

#include "framework/FreeView.h"

QM_IMPLEMENT_DYNAMIC(CFreeDoc, CCmdTarget, 0xFFFF)

CFreeDoc::CFreeDoc() = default;

CFreeDoc::~CFreeDoc() {
    // A derived class's hook is gone by now; the base hook runs.
    if (open)
        CFreeDoc::OnCloseDocument();
    open = 0;
    modified = 0;
    pathName.clear();
    title.clear();
    views.RemoveAll();
}

bool CFreeDoc::NewDocument() {
    modified = 0;
    open = 0;
    title.clear();
    pathName.clear();
    // The hook runs after the reset, so a title or path it sets is kept.
    bool result = OnNewDocument();
    open = 1;
    return result;
}

void CFreeDoc::AddView(CFreeView* view) {
    if (view == nullptr)
        return;
    views.AddTail(view);
    // During this hook the view is already listed, but its document pointer is not yet set.
    OnViewListChanged(view, true);
    view->document = this;
}

void CFreeDoc::RemoveView(CFreeView* view) {
    if (view == nullptr)
        return;
    if (POSITION pos = views.Find(view)) {
        views.RemoveAt(pos);
        OnViewListChanged(view, false);
    }
    view->document = nullptr;
}

CFreeView* CFreeDoc::GetNextView(POSITION& pos) const {
    return static_cast<CFreeView*>(views.GetNext(pos));
}

void CFreeDoc::UpdateAllViews() {
    // The successor is taken first, so a view may detach itself in its OnUpdate.
    for (POSITION pos = views.GetHeadPosition(); pos != nullptr;)
        UpdateView(static_cast<CFreeView*>(views.GetNext(pos)));
}

void CFreeDoc::UpdateView(CFreeView* view) {
    view->OnUpdate(this);
}
void CFreeDoc::OnViewListChanged(CFreeView*, bool) {}
bool CFreeDoc::OnNewDocument() {
    return true;
}
void CFreeDoc::OnCloseDocument() {}
