// The drive scan: reads the volume's sizes, walks every folder below the scanned path into
// FolderNode records, and adds the free-space entry; without any window (the progress dialog's
// part is in FolderTreeProgress.cpp).
#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "model/ParallelScan.h"
#include "model/SerialScan.h"
#include "platform/DirectorySearch.h"
#include "platform/ScanThreads.h"
#include "platform/Volume.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// Whether `folder` can still be entered from the root at `rootPath` as a scan enters it: each
// name on the way a real folder (no link) on the root's file system.
bool Reachable(const std::string& rootPath, const FolderNode* folder) {
    std::vector<const char*> names;
    for (const FolderNode* f = folder; f->parent != nullptr; f = f->parent)
        names.push_back(f->parent->names[f->indexInParent]);
    auto above = std::make_unique<CDirectorySearch>();
    if (!above->OpenRoot(rootPath.c_str()))
        return false;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        auto below = std::make_unique<CDirectorySearch>();
        if (!below->OpenChild(*above, *it))
            return false;
        above = std::move(below);
    }
    return true;
}
const char kDescriptorShortage[] = "a folder could not be opened: the process may not open "
                                   "enough files (raise its open-file limit)";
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
    if (path.empty()) {
        // Nothing to scan: the tree stays, and the views show it from its root again.
        NotifyChanging(nullptr);
        NotifyChanged(nullptr);
        return true;
    }
    // The caller may pass rootPath itself, which changes below.
    const std::string scanPath = path;
    // The tree shown so far stays aside until the new one is whole: a scan that fails puts it
    // back. The views let go of it first.
    NotifyChanging(nullptr);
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
            scanError = kDescriptorShortage;
        }
        NotifyChanged(nullptr);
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
    NotifyChanged(nullptr);
    return true;
}

std::string CFolderTree::PathOf(const FolderNode* folder) const {
    std::vector<const FolderNode*> chain;
    for (const FolderNode* f = folder; f != nullptr && f->parent != nullptr; f = f->parent)
        chain.push_back(f);
    std::string path = rootPath;
    if (path.empty() || path.back() != '/')
        path += '/';
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += (*it)->parent->names[(*it)->indexInParent];
        path += '/';
    }
    return path;
}

bool CFolderTree::ScannedHere(const FolderNode* folder) const {
    if (folder == nullptr || root == nullptr || IsImported())
        return false;
    const FolderNode* top = folder;
    while (top->parent != nullptr)
        top = top->parent;
    return top == root;
}

bool CFolderTree::Rescan(FolderNode* folder, CScanObserver* observer) {
    if (!ScannedHere(folder))
        return false;
    // A folder that can no longer be entered (gone, unreadable, a link or a mount now) is what
    // its parent lists now: the parent is read instead, as a full scan would read it.
    while (folder->parent != nullptr && !Reachable(PathOf(root), folder))
        folder = folder->parent;
    const std::string path = PathOf(folder);
    scanError.clear();
    // The dialog's bar: the bytes found against the folder's total of the last scan.
    const std::uint64_t scannedBefore = scannedBytes;
    const std::uint64_t usedBefore = usedBytes;
    scannedBytes = 0;
    usedBytes = folder->TotalSize();
    WalkState state;
    FolderNode* fresh = WalkInto(path, observer, state);
    scannedBytes = scannedBefore;
    usedBytes = usedBefore;
    if (fresh == nullptr) {
        if (state.outOfDescriptors)
            scanError = kDescriptorShortage;
        return false;
    }
    NotifyChanging(folder);
    Graft(folder, fresh, state);
    NotifyChanged(folder);
    return true;
}

void CFolderTree::Graft(FolderNode* folder, FolderNode* fresh, const WalkState& state) {
    // What the old entries counted.
    std::uint64_t oldFiles = 0;
    std::uint64_t oldFolders = 0;
    std::vector<const FolderNode*> pending{folder};
    while (!pending.empty()) {
        const FolderNode* node = pending.back();
        pending.pop_back();
        for (std::uint32_t i = 0; i < node->count; ++i) {
            if (node->children[i] != nullptr) {
                ++oldFolders;
                pending.push_back(node->children[i]);
            } else if (!IsFreeSpaceEntry(node, i)) {
                ++oldFiles;
            }
        }
    }
    // The free-space entry is the tree's, not the folder's: it stays with the root.
    if (folder == root && freeSpaceName != nullptr)
        for (std::uint32_t i = 0; i < folder->count; ++i)
            if (IsFreeSpaceEntry(folder, i))
                fresh->AddStored(folder->names[i], folder->sizes[i], nullptr);
    // The record stays (views and ancestors point at it); its entries are exchanged.
    std::swap(folder->names, fresh->names);
    std::swap(folder->children, fresh->children);
    std::swap(folder->sizes, fresh->sizes);
    std::swap(folder->filesSize, fresh->filesSize);
    std::swap(folder->foldersSize, fresh->foldersSize);
    std::swap(folder->count, fresh->count);
    std::swap(folder->capacity, fresh->capacity);
    for (std::uint32_t i = 0; i < folder->count; ++i)
        if (folder->children[i] != nullptr)
            folder->children[i]->parent = folder;
    // Its names stay in the arena until the tree goes.
    delete fresh;

    // Each folder above gets the new total of the one below and is sorted again; the sort is
    // stable, so entries of equal size keep the order they had.
    for (FolderNode* below = folder; below->parent != nullptr; below = below->parent) {
        FolderNode* above = below->parent;
        const std::uint64_t was = above->sizes[below->indexInParent];
        above->sizes[below->indexInParent] = below->TotalSize();
        above->foldersSize = above->foldersSize - was + below->TotalSize();
        above->SortBySize();
    }
    fileCount = fileCount - oldFiles + state.filesFound;
    folderCount = folderCount - oldFolders + state.foldersFound;
    RefreshFreeSpace();
    scannedBytes = root->TotalSize();
}

void CFolderTree::RefreshFreeSpace() {
    ReadVolumeSizes(rootPath);
    if (freeSpaceName == nullptr) {
        // A folder's shares are of its own total.
        totalBytes = root->TotalSize();
        return;
    }
    for (std::uint32_t i = 0; i < root->count; ++i) {
        if (!IsFreeSpaceEntry(root, i))
            continue;
        const std::string name = FreeSpaceName(freeBytes, totalBytes);
        char* stored = nameStore.Copy(name.data(), static_cast<std::uint32_t>(name.size()), false);
        root->filesSize = root->filesSize - root->sizes[i] + freeBytes;
        root->sizes[i] = freeBytes;
        root->Rename(i, stored);
        freeSpaceName = stored;
        break;
    }
    root->SortBySize();
}
