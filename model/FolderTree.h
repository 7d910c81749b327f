// CFolderTree: the program's one document, the in-memory model of one scanned drive: its root
// path, the volume's sizes, the counters of the last scan and the root folder record.
//
// Empty (root null, rootPath empty, sizes 0) after construction and after a scan that failed
// or was cancelled; loaded after a completed scan.
#pragma once

#include "framework/FreeDoc.h"
#include "model/FolderNode.h"

#include <cstdint>
#include <string>

class CFolderTree : public CFreeDoc {
    QM_DECLARE_DYNAMIC(CFolderTree)
public:
    CFolderTree();
    ~CFolderTree() override;

    FolderNode* GetRoot() const { return root; }
    // Destroys the tree and clears every size and counter.
    void Clear();
    // True for the one entry the scan made up for the free space (never a real entry, whatever
    // its name).
    bool IsFreeSpaceEntry(const FolderNode* folder, std::uint32_t index) const;

    FolderNode* root = nullptr;
    std::string rootPath;
    std::uint64_t freeBytes = 0;
    std::uint64_t usedBytes = 0;
    std::uint64_t totalBytes = 0;
    std::uint64_t clusterSize = 0;
    std::uint64_t fileCount = 0;
    std::uint64_t folderCount = 0;
    std::uint64_t scannedBytes = 0;
    // The name pointer of the free-space entry in the root, or null; identifies it without
    // looking at any name's characters.
    const char* freeSpaceName = nullptr;
};
