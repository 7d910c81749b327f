// CFreeView: a plain child window that can be attached to one document, keeps its client size
// and turns every paint into a call of OnDraw.
#pragma once

#include "platform/DC.h"
#include "platform/Wnd.h"

class CFreeDoc;

class CFreeView : public CWnd {
    QM_DECLARE_DYNAMIC(CFreeView)
public:
    CFreeView();
    ~CFreeView() override;

    // Creates the child window over the parent's client area, shown (and painted) with `show`;
    // false without a parent or when the window cannot be made.
    virtual bool CreateView(CWnd* parent, bool show);
    // Detaches from the current document, then attaches to `doc` unless it is null.
    virtual void SetDocument(CFreeDoc* doc);
    virtual CFreeDoc* GetDocument() const { return document; }
    virtual void OnUpdate(CFreeDoc* doc);
    virtual void OnDraw(CDC* dc);

    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;

protected:
    int width = 0;
    int height = 0;

private:
    friend class CFreeDoc; // only the document's AddView and RemoveView write `document`
    CFreeDoc* document = nullptr;

public:
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
};
