// CParallelScan: the drive scan's walk on several worker threads, giving the very tree the
// one-thread walk (CSerialScan) gives: the same entries, names, sizes and counts,
// each folder in listing order before its sort, so equal sizes keep the listing's order.
//
// Workers take folders from one shared stack, open each relative to its parent, list it and
// size its items; a large folder's listing is cut into pieces that other workers size while it
// is read on. A folder's pieces are put together in listing order once all are sized, and the
// folder is summed and sorted once all its subfolders are complete, children before parents,
// as in the one-thread walk. Names go to one arena per worker, which the tree takes over at
// the end.
//
// The walk starts with the workers it is given and, while a good share of them wait on the disk
// (a cold cache), starts more, up to the most it is allowed (AllowWorkers): waiting workers leave
// the processors idle, and more requests in flight keep the disk busy.
//
// The workers read; the tree builder makes the records, one lane per worker. The calling
// (window) thread keeps the window system running meanwhile and tells the observer
// (CScanMonitor::Watch), whose Cancel stops the workers at their next item. Every worker has
// ended when Run returns, cancelled or not. Workers are threads named "qm-scan".
#pragma once

#include <cstdint>

class CFolderTree;
class CScanObserver;
struct FolderNode;
struct WalkState;

class CParallelScan {
public:
    // `threads` workers (at least 1); files are sized by RecordedSize with
    // `clusterSize` as its unallocated cluster (0: the file system tells every allocation) and
    // names follow the capitals rule when `nameRule` is set.
    CParallelScan(CFolderTree* tree, std::uint32_t threads, std::uint64_t clusterSize,
                  bool nameRule);
    CParallelScan(const CParallelScan&) = delete;
    CParallelScan& operator=(const CParallelScan&) = delete;
    ~CParallelScan();

    // Fills `root` (an empty record of the tree; its names stay in the tree's arena) from the
    // folder at `path`, counts into `state` and adds to the tree's scannedBytes, with progress
    // to `observer` (may be null). True unless cancelled; a cancelled walk still leaves a
    // sound, partial tree below `root` for the caller to destroy. Once per object.
    bool Run(FolderNode* root, const char* path, CScanObserver* observer, WalkState& state);
    // True when Run stopped because the process ran out of descriptors (many folders open at
    // once on many threads, under a low open-file limit): its tree is not whole, and the
    // one-thread walk, which needs few descriptors, is to scan instead.
    bool RanOutOfDescriptors() const;
    // Lets Run start up to `most` workers in all while its workers wait on the disk (never fewer
    // than it was given); call before Run.
    void AllowWorkers(std::uint32_t most);
    // The most workers the last Run had at once.
    std::uint32_t WorkersUsed() const;

private:
    struct Shared;
    Shared* m_shared;
};
