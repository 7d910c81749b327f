// CScanObserver: what follows a scan while it runs: the progress dialog in the window, the
// progress line of the export on a terminal. The scan tells it, on the thread that started
// the scan, the counts so far and the path of a folder being read (every 200 ms), asks it
// whether to stop (every few milliseconds) and tells it the end.
#pragma once

#include <cstdint>
#include <string>

class CFolderTree;

// The state of a scan as its observer sees it.
struct ScanProgress {
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    // The bytes recorded so far.
    std::uint64_t bytes = 0;
    // A folder being read, ending in "/" (at the end: the scanned folder).
    std::string path;
    // Set when `path` changed since the last report.
    bool pathChanged = false;
};

class CScanObserver {
public:
    virtual ~CScanObserver() = default;
    // Every 200 ms of the walk; `tree` is the tree being scanned (its scannedBytes are
    // `progress.bytes` by then).
    virtual void OnScanProgress(CFolderTree* tree, const ScanProgress& progress) = 0;
    // True ends the scan: the walk stops at its next item.
    virtual bool IsScanCancelled() { return false; }
    // Once, when the walk has ended, with the final counts; `completed` false when it was
    // cancelled.
    virtual void OnScanEnd(CFolderTree* tree, const ScanProgress& progress, bool completed) {
        (void)tree;
        (void)progress;
        (void)completed;
    }
};
