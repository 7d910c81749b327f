#include "model/FolderTree.h"

QM_IMPLEMENT_DYNAMIC(CFolderTree, CFreeDoc, 0xFFFF)

CFolderTree::CFolderTree() = default;

CFolderTree::~CFolderTree() {
    delete root;
}

void CFolderTree::Clear() {
    delete root;
    root = nullptr;
    nameStore.Release();
    freeSpaceName = nullptr;
    rootPath.clear();
    freeBytes = usedBytes = totalBytes = clusterSize = 0;
    fileCount = folderCount = scannedBytes = 0;
}

bool CFolderTree::IsFreeSpaceEntry(const FolderNode* folder, std::uint32_t index) const {
    return folder != nullptr && folder == root && freeSpaceName != nullptr &&
           index < folder->count && folder->names[index] == freeSpaceName;
}
