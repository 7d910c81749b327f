// CSerialScan: the drive scan's walk on one thread, depth first, with few folders open at once
// however deep the tree: for spinning disks (where one reader is fastest), for a setting of one
// thread, and when the parallel walk runs out of descriptors. It reads; the tree builder makes
// the records. Each folder is completed (summed, sorted) once it has been read, children before
// parents.
//
// Run walks on a worker thread named "qm-scan" while the calling (window) thread keeps the
// window system running and tells the observer (CScanMonitor::Watch), so a slow disk call
// never freezes the window or its Cancel. The worker has ended when Run returns.
#pragma once

#include <cstdint>

class CDirectoryWalk;
class CFolderTree;
class CScanMonitor;
class CScanObserver;
class CTreeBuilder;
class NameArena;
struct FolderNode;
struct WalkState;

class CSerialScan {
public:
    // Files sized with `clusterSize` as their unallocated cluster (0: the file system tells
    // every allocation); the capitals rule on names with `nameRule`.
    CSerialScan(CFolderTree* tree, std::uint64_t clusterSize, bool nameRule);

    // Fills `root` (an empty record of the tree; its names stay in the tree's arena) from the
    // folder at `path`, counts into `state`, adds to the tree's scannedBytes and passes the names
    // to the tree's arena, with progress to `observer` (may be null). True unless cancelled; a
    // cancelled walk leaves a sound, partial tree below `root` for the caller to destroy.
    bool Run(FolderNode* root, const char* path, CScanObserver* observer, WalkState& state);
    // The same walk on the calling thread, from the deepest folder of `walk` (left there
    // again), without progress: for walks of the tests' own.
    bool Walk(FolderNode* root, CDirectoryWalk& walk, WalkState& state);

private:
    bool WalkWith(CTreeBuilder& builder, CScanMonitor& monitor, FolderNode* root,
                  CDirectoryWalk& walk);
    void Collect(CTreeBuilder& builder, WalkState& state, bool whole);
    // The arena of the root's names; a root without one gets the tree's.
    NameArena* StoreOf(FolderNode* root) const;

    CFolderTree* m_tree;
    std::uint64_t m_clusterSize;
    bool m_nameRule;
    // Set when a folder could not be opened for want of descriptors: the tree is not whole.
    bool m_outOfDescriptors = false;
};
