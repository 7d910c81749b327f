// CFreeDoc: a document without templates: two text properties, two flags and the views
// attached to it, which it tells of changes. It does not own its views.
#pragma once

#include "platform/CmdTarget.h"
#include "platform/PtrList.h"

#include <string>

class CFreeView;

class CFreeDoc : public CCmdTarget {
    QM_DECLARE_DYNAMIC(CFreeDoc)
public:
    CFreeDoc();
    ~CFreeDoc() override;

    virtual bool NewDocument();
    virtual const std::string& GetTitle() const { return title; }
    virtual void SetTitle(const std::string& text) { title = text; }
    virtual const std::string& GetPathName() const { return pathName; }
    virtual void SetPathName(const std::string& text) { pathName = text; }
    virtual bool IsModified() const { return modified != 0; }
    virtual void SetModified(bool flag) { modified = flag ? 1 : 0; }
    virtual int GetViewCount() const { return views.GetCount(); }
    virtual void AddView(CFreeView* view);
    virtual void RemoveView(CFreeView* view);
    virtual POSITION GetFirstViewPosition() const { return views.GetHeadPosition(); }
    virtual CFreeView* GetNextView(POSITION& pos) const;
    virtual void UpdateAllViews();
    virtual void UpdateView(CFreeView* view);
    virtual void OnViewListChanged(CFreeView* view, bool added);
    virtual bool OnNewDocument();
    virtual void OnCloseDocument();

private:
    std::string title;
    std::string pathName;
    int modified = 0;
    int open = 0;
    CPtrList views;
};
