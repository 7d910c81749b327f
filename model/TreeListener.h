// CTreeListener: what a view of the folder tree implements to follow it. The tree tells its
// views (the views attached to it that implement this) before it changes a subtree, so they
// let go of every record in it, and once the subtree is whole again, so they show it. Between
// the two calls nothing lets the window system run.
#pragma once

class CFolderTree;
struct FolderNode;

class CTreeListener {
public:
    virtual ~CTreeListener() = default;
    // `folder` and everything below it is about to change; null: the whole tree is replaced.
    virtual void OnSubtreeChanging(CFolderTree* tree, FolderNode* folder) = 0;
    // `folder` (the same record as before) holds its new entries, its ancestors' sizes are
    // corrected; null: the tree is a new one (its root may be null).
    virtual void OnSubtreeChanged(CFolderTree* tree, FolderNode* folder) = 0;
};
