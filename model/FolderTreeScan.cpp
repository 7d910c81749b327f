// The drive scan: reads the volume's sizes, walks every folder below the scanned path into
// FolderNode records, and adds the free-space entry, under the progress dialog.
#include "model/FolderDialog.h"
#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "model/ParallelScan.h"
#include "model/SerialScan.h"
#include "platform/Clock.h"
#include "platform/ScanThreads.h"
#include "platform/Volume.h"
#include "platform/Wnd.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr std::uint32_t kHoldMs = 1000;

// Keeps the dialog on screen with the final numbers for a second, however short the scan was,
// waiting for events in between.
void HoldFinalState() {
    std::uint32_t start = GetTickCount();
    for (;;) {
        std::uint32_t elapsed = GetTickCount() - start;
        if (elapsed >= kHoldMs)
            break;
        WaitAndPumpMessages(kHoldMs - elapsed);
    }
}
} // namespace

std::string FreeSpaceName(std::uint64_t freeBytes, std::uint64_t totalBytes) {
    // In 128 bits: free bytes times 1000 leave 64 bits on volumes above 18 PB.
    std::uint64_t tenths = 0;
    if (totalBytes != 0)
        tenths = static_cast<std::uint64_t>(static_cast<unsigned __int128>(freeBytes) * 1000u /
                                            totalBytes);
    auto low = static_cast<std::uint32_t>(tenths);
    char text[64];
    std::snprintf(text, sizeof text, "<Free Space: %d.%d%%>", static_cast<int>(low / 10),
                  static_cast<int>(low % 10));
    return text;
}

void CFolderTree::ReadVolumeSizes(const std::string& path) {
    VolumeSizes sizes;
    GetVolumeSizes(path.c_str(), sizes);
    clusterSize = sizes.clusterSize;
    totalBytes = sizes.totalBytes;
    freeBytes = sizes.freeBytes;
    usedBytes = totalBytes > freeBytes ? totalBytes - freeBytes : 0;
}

bool CFolderTree::Open(const std::string& path, bool addFreeSpace, CWnd* parent) {
    CFolderDialog dialog;
    return Open(path, addFreeSpace, parent, &dialog);
}

bool CFolderTree::Open(const std::string& path, bool addFreeSpace, CWnd* parent,
                       CFolderDialog* dialog) {
    if (path.empty())
        return true;
    if (dialog != nullptr) {
        dialog->CreateModeless(parent);
        dialog->Reset();
    }
    if (!Scan(path, addFreeSpace, dialog)) {
        if (dialog != nullptr)
            dialog->DestroyWindow();
        return false;
    }
    if (dialog != nullptr && dialog->IsWindow())
        dialog->ShowFinal(this);
    if (dialog != nullptr)
        HoldFinalState();
    // Not when the owner's window has gone meanwhile (the user closed the main window).
    if (parent != nullptr && (dialog == nullptr || dialog->GetOwner() != nullptr))
        parent->BringWindowToTop();
    if (dialog != nullptr)
        dialog->DestroyWindow();
    return true;
}

FolderNode* CFolderTree::WalkInto(const std::string& path, CScanObserver* observer,
                                  WalkState& state) {
    FolderNode* top = new FolderNode;
    top->nameArena = &nameStore;
    // Files with data and no blocks take whole clusters only where blocks are not counted.
    const std::uint64_t unallocatedCluster = FileSystemCountsBlocks(path.c_str()) ? 0 : clusterSize;
    const std::uint32_t threads = ScanThreadCount(path.c_str());
    bool completed = false;
    bool oneThread = threads <= 1;
    const std::uint64_t bytesBefore = scannedBytes;
    if (!oneThread) {
        CParallelScan scan(this, threads, unallocatedCluster, state.nameRule);
        scan.AllowWorkers(MostScanThreads(path.c_str()));
        completed = scan.Run(top, path.c_str(), observer, state);
        scanThreads = scan.WorkersUsed();
        if (scan.RanOutOfDescriptors()) {
            // Too many folders open at once for the process's limit: the one-thread walk
            // starts again from an empty record.
            delete top;
            top = new FolderNode;
            top->nameArena = &nameStore;
            scannedBytes = bytesBefore;
            state.filesFound = state.foldersFound = 0;
            oneThread = true;
        }
    }
    if (oneThread) {
        scanThreads = 1;
        completed = CSerialScan(this, unallocatedCluster, state.nameRule)
                        .Run(top, path.c_str(), observer, state);
    }
    if (!completed) {
        delete top;
        scannedBytes = bytesBefore;
        return nullptr;
    }
    return top;
}

bool CFolderTree::Scan(const std::string& path, bool addFreeSpace, CScanObserver* observer) {
    if (path.empty())
        return true;
    // The caller may pass rootPath itself, which changes below.
    const std::string scanPath = path;
    // The tree shown so far stays aside until the new one is whole: a scan that fails puts it
    // back.
    CFolderTree previous;
    SwapTree(previous);
    // The counts are the last completed scan's until this one completes.
    fileCount = previous.fileCount;
    folderCount = previous.folderCount;
    scanError.clear();
    rootPath = scanPath;
    ReadVolumeSizes(scanPath);
    scannedBytes = 0;

    // Names are stored as the disk has them; where the file system folds case the capitals
    // rule changes only how they are shown.
    nameRule = FileSystemFoldsCase(scanPath.c_str());
    WalkState state;
    root = WalkInto(scanPath, observer, state);
    if (root == nullptr) {
        nameStore.Release();
        freeBytes = usedBytes = totalBytes = 0;
        rootPath.clear();
        if (state.outOfDescriptors) {
            SwapTree(previous);
            scanError = "a folder could not be opened: the process may not open enough files "
                        "(raise its open-file limit)";
        }
        return false;
    }

    if (addFreeSpace) {
        std::string name = FreeSpaceName(freeBytes, totalBytes);
        root->AddFile(this, name.data(), static_cast<std::uint32_t>(name.size()), freeBytes, false);
        freeSpaceName = root->names[root->count - 1];
    } else {
        // A folder's shares are of its own total: the drive's size beside it tells nothing.
        totalBytes = root->TotalSize();
    }
    fileCount = state.filesFound;
    folderCount = state.foldersFound;
    root->SortBySize();
    root->Trim();
    return true;
}
