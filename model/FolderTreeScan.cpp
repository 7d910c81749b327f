// The drive scan: reads the volume's sizes, walks every folder below the scanned path into
// FolderNode records, and adds the free-space entry, under the progress dialog.
#include "model/FolderDialog.h"
#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "model/ParallelScan.h"
#include "platform/Clock.h"
#include "platform/DirectoryWalk.h"
#include "platform/ScanThreads.h"
#include "platform/Volume.h"
#include "platform/Wnd.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Time of the walk's last progress report and message pump; one for the whole program, so a
// new scan makes its first report with its first item.
std::uint32_t lastWalkTick = 0;

constexpr std::uint32_t kReportMs = 200;
constexpr std::uint32_t kHoldMs = 1000;

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void ReportFolder(CFolderDialog* dialog, CFolderTree* tree, const std::string& path) {
    dialog->folderPath = path;
    dialog->pathChanged = 1;
    dialog->Update(tree);
}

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
    // The caller may pass rootPath itself, which changes below.
    const std::string scanPath = path;
    if (dialog != nullptr) {
        dialog->CreateModeless(parent);
        dialog->Reset();
    }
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

    root = new FolderNode;
    root->nameArena = &nameStore;
    scannedBytes = 0;

    // Names are stored as the disk has them; where the file system folds case the capitals
    // rule changes only how they are shown.
    nameRule = FileSystemFoldsCase(scanPath.c_str());
    WalkState state;
    // Files with data and no blocks take whole clusters only where blocks are not counted.
    const std::uint64_t unallocatedCluster =
        FileSystemCountsBlocks(scanPath.c_str()) ? 0 : clusterSize;
    const std::uint32_t threads = ScanThreadCount(scanPath.c_str());
    bool completed = false;
    bool oneThread = threads <= 1;
    if (!oneThread) {
        CParallelScan scan(this, threads, unallocatedCluster, state.nameRule);
        scan.AllowWorkers(MostScanThreads(scanPath.c_str()));
        completed = scan.Run(root, scanPath.c_str(), dialog, state);
        scanThreads = scan.WorkersUsed();
        if (scan.RanOutOfDescriptors()) {
            // Too many folders open at once for the process's limit: the one-thread walk
            // starts again from an empty root.
            delete root;
            nameStore.Release();
            root = new FolderNode;
            root->nameArena = &nameStore;
            scannedBytes = 0;
            state.filesFound = state.foldersFound = 0;
            if (dialog != nullptr)
                dialog->filesFound = dialog->foldersFound = 0;
            oneThread = true;
        }
    }
    if (oneThread) {
        scanThreads = 1;
        completed = root->ScanFolder(this, scanPath.c_str(), unallocatedCluster, dialog, state);
    }
    if (!completed) {
        delete root;
        root = nullptr;
        nameStore.Release();
        freeBytes = usedBytes = totalBytes = 0;
        rootPath.clear();
        if (state.outOfDescriptors) {
            SwapTree(previous);
            scanError = "a folder could not be opened: the process may not open enough files "
                        "(raise its open-file limit)";
        }
        if (dialog != nullptr)
            dialog->DestroyWindow();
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
    if (dialog != nullptr && dialog->IsWindow())
        dialog->ShowFinal(this);
    fileCount = state.filesFound;
    folderCount = state.foldersFound;
    root->SortBySize();
    root->Trim();

    if (dialog != nullptr)
        HoldFinalState();
    // Not when the owner's window has gone meanwhile (the user closed the main window).
    if (parent != nullptr && (dialog == nullptr || dialog->GetOwner() != nullptr))
        parent->BringWindowToTop();
    if (dialog != nullptr)
        dialog->DestroyWindow();
    return true;
}

bool FolderNode::ScanFolder(CFolderTree* tree, const char* path, std::uint64_t clusterSize,
                            CFolderDialog* dialog, WalkState& state) {
    std::string full;
    bool known = CDirectorySearch::FullPath(path, full);
    if (dialog != nullptr)
        ReportFolder(dialog, tree, full);
    // A path that has no full form is a root that cannot be read: no entries.
    CDirectoryWalk walk;
    if (known)
        walk.OpenRoot(full);
    return WalkFolder(tree, walk, clusterSize, dialog, state);
}

bool FolderNode::WalkFolder(CFolderTree* tree, CDirectoryWalk& walk, std::uint64_t clusterSize,
                            CFolderDialog* dialog, WalkState& state) {
    // The records of the folders from this one down to the walk's deepest; a loop rather than
    // recursion, so that no depth of folders can exhaust the stack.
    std::vector<FolderNode*> records{this};
    const std::uint32_t top = walk.Depth();
    DirectoryItem item;
    for (;;) {
        FolderNode* node = records.back();
        // A cancel, or a folder left unread for want of descriptors, is seen before the next
        // item at every level.
        if ((dialog != nullptr && dialog->cancelled) || walk.RanOutOfDescriptors() ||
            !walk.Next(item)) {
            node->SortBySize();
            node->Trim();
            if (walk.Depth() == top)
                break;
            records.pop_back();
            records.back()->AddFolder(walk.Name(), walk.NameLength(), node, state.nameRule);
            walk.Leave();
        } else if (!item.isFolder) {
            ++state.filesFound;
            if (dialog != nullptr) {
                dialog->filesFound += 1;
                dialog->filesChanged = 1;
            }
            node->AddFile(tree, item.name, item.length,
                          RecordedSize(item.size, item.blocks, item.links, clusterSize),
                          state.nameRule);
        } else if (!IsDotOrDotDot(item.name)) {
            ++state.foldersFound;
            if (dialog != nullptr) {
                dialog->foldersFound += 1;
                dialog->foldersChanged = 1;
            }
            auto* child = new FolderNode;
            child->nameArena = node->nameArena;
            // A folder that cannot be read lists nothing: an empty folder, counted.
            walk.Enter(item.name, item.length);
            records.push_back(child);
            // Its own items report progress; its parent reports again once it is added.
            continue;
        }

        std::uint32_t now = GetTickCount();
        // As elapsed time, so that the count's wrap-around after 49.7 days stops no report.
        if (now - lastWalkTick > kReportMs) {
            lastWalkTick = now;
            if (dialog != nullptr)
                ReportFolder(dialog, tree, walk.Path());
            else if (tree != nullptr && tree->scanProgress)
                tree->scanProgress(state.filesFound, state.foldersFound, walk.Path().data(),
                                   static_cast<std::uint32_t>(walk.Path().size()));
            PumpMessages();
        }
    }
    if (walk.RanOutOfDescriptors())
        state.outOfDescriptors = true;
    return (dialog == nullptr || !dialog->cancelled) && !state.outOfDescriptors;
}
