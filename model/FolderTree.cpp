/*
 * Empties, swaps and corrects the tree of one document and tells its views about changes. Deleting
 * an entry leaves its slot in place at size 0, takes the size off the folders above and counts the
 * slot in a map keyed by record address. That map, the records and the name arena depend on each
 * other, so they are cleared and swapped together. Code replacing a subtree calls NotifyChanging
 * while the old records still exist, and NotifyChanged afterwards.
 */
#include "model/FolderTree.h"

#include "framework/FreeView.h"
#include "model/TreeListener.h"

#include <utility>
#include <vector>

QM_IMPLEMENT_DYNAMIC(CFolderTree, CFreeDoc, 0xFFFF)

namespace {
// The view as a listener of the tree, if it is one. Cast from the command target, whose type
// information is the layer's own: the scan, which tells the views, then needs no window code.
CTreeListener* AsListener(CFreeView* view) {
    return dynamic_cast<CTreeListener*>(static_cast<CCmdTarget*>(view));
}
} // namespace

CFolderTree::CFolderTree() = default;

CFolderTree::~CFolderTree() {
    // Runs before the members are destroyed, so the names in `nameStore` outlive the records that
    // refer to them.
    delete root;
}

void CFolderTree::Clear() {
    ++revision;
    goneEntries.clear();
    delete root;
    root = nullptr;
    // Released only after the records are gone, since their names lie in this arena.
    nameStore.Release();
    freeSpaceName = nullptr;
    nameRule = false;
    rootPath.clear();
    scanFileName.clear();
    freeBytes = usedBytes = totalBytes = clusterSize = 0;
    fileCount = folderCount = scannedBytes = 0;
    scanTimeMs = 0;
}

bool CFolderTree::IsFreeSpaceEntry(const FolderNode* folder, std::uint32_t index) const {
    // Compares addresses, not text, so a real file with the same name does not match.
    return folder != nullptr && folder == root && freeSpaceName != nullptr &&
           index < folder->count && folder->names[index] == freeSpaceName;
}

bool CFolderTree::RemoveDeletedEntry(FolderNode* folder, std::uint32_t index) {
    if (folder == nullptr || index >= folder->count || IsFreeSpaceEntry(folder, index))
        return false;
    ++revision;
    const std::uint64_t size = folder->sizes[index];
    // Must come before TakeChild, while the subtree can still be walked. A key left behind could
    // match a later record allocated at the same address.
    if (folder->children[index] != nullptr)
        ForgetGoneEntries(folder->children[index]);
    ++goneEntries[folder];
    // Null means a file, which decides the sum to reduce. With 30 bytes of files and a subfolder
    // of 70, removing the subfolder leaves `foldersSize` 0 and the folder's own entry above goes
    // from 100 to 30.
    if (FolderNode* child = folder->TakeChild(index)) {
        delete child;
        folder->foldersSize -= size;
    } else {
        folder->filesSize -= size;
    }
    // The entries are not sorted again, so the slots and the children's `indexInParent` stay
    // valid.
    folder->sizes[index] = 0;
    // Every folder above keeps its entry size equal to its own total.
    for (FolderNode* below = folder; below->parent != nullptr; below = below->parent) {
        FolderNode* above = below->parent;
        above->sizes[below->indexInParent] -= size;
        above->foldersSize -= size;
    }
    // A folder's shares are of its own total, which has just shrunk; a drive's are of its
    // capacity, which has not.
    if (freeSpaceName == nullptr)
        totalBytes = root->TotalSize();
    return true;
}

std::uint32_t CFolderTree::GoneEntries(const FolderNode* folder) const {
    auto found = goneEntries.find(folder);
    return found != goneEntries.end() ? found->second : 0;
}

void CFolderTree::ForgetGoneEntries(const FolderNode* folder) {
    if (goneEntries.empty())
        return;
    if (folder == nullptr) {
        goneEntries.clear();
        return;
    }
    // An explicit stack keeps deep trees from using up the call stack.
    std::vector<const FolderNode*> pending{folder};
    while (!pending.empty()) {
        const FolderNode* node = pending.back();
        pending.pop_back();
        goneEntries.erase(node);
        for (std::uint32_t i = 0; i < node->count; ++i)
            if (node->children[i] != nullptr)
                pending.push_back(node->children[i]);
    }
}

void SetNameArena(FolderNode* root, NameArena* arena) {
    std::vector<FolderNode*> pending;
    if (root != nullptr)
        pending.push_back(root);
    while (!pending.empty()) {
        FolderNode* node = pending.back();
        pending.pop_back();
        node->nameArena = arena;
        for (std::uint32_t i = 0; i < node->count; ++i)
            if (node->children[i] != nullptr)
                pending.push_back(node->children[i]);
    }
}

void CFolderTree::SwapTree(CFolderTree& other) {
    ++revision;
    ++other.revision;
    std::swap(root, other.root);
    std::swap(rootPath, other.rootPath);
    std::swap(freeBytes, other.freeBytes);
    std::swap(usedBytes, other.usedBytes);
    std::swap(totalBytes, other.totalBytes);
    std::swap(clusterSize, other.clusterSize);
    std::swap(fileCount, other.fileCount);
    std::swap(folderCount, other.folderCount);
    std::swap(scannedBytes, other.scannedBytes);
    std::swap(scanTimeMs, other.scanTimeMs);
    std::swap(freeSpaceName, other.freeSpaceName);
    std::swap(nameRule, other.nameRule);
    std::swap(scanFileName, other.scanFileName);
    // The keys are record addresses, so the map has to travel with the records.
    goneEntries.swap(other.goneEntries);
    nameStore.Swap(other.nameStore);
    // The records still point to the arena member of the document they came from, although the
    // names have moved, so both trees are walked to repoint them.
    SetNameArena(root, &nameStore);
    SetNameArena(other.root, &other.nameStore);
}

void CFolderTree::NotifyChanging(FolderNode* folder) {
    ++revision;
    ForgetGoneEntries(folder);
    POSITION pos = GetFirstViewPosition();
    while (pos != nullptr)
        if (auto* listener = AsListener(GetNextView(pos)))
            listener->OnSubtreeChanging(this, folder);
}

void CFolderTree::NotifyChanged(FolderNode* folder) {
    ++revision;
    POSITION pos = GetFirstViewPosition();
    while (pos != nullptr)
        if (auto* listener = AsListener(GetNextView(pos)))
            listener->OnSubtreeChanged(this, folder);
}

void CFolderTree::ReplaceTree(CFolderTree& other) {
    // Drops this tree's deleted-entry counts before the swap, while those of `other` come across
    // with its records. `revision` rises by 3 in all, one for each call.
    NotifyChanging(nullptr);
    SwapTree(other);
    NotifyChanged(nullptr);
}
