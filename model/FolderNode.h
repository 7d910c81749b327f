// FolderNode: one folder of the scanned tree. Its entries, files and subfolders alike, stand
// in three parallel arrays: names, 64-bit sizes and child records (null for a file).
//
// A record owns its names, its arrays and its child records; destroying it destroys the whole
// subtree. After a scan the entries are ordered by size, largest first, and every child's
// `indexInParent` is its entry's slot.
#pragma once

#include <cstdint>

class CFolderTree;

struct FolderNode {
    FolderNode();
    FolderNode(const FolderNode&) = delete;
    FolderNode& operator=(const FolderNode&) = delete;
    ~FolderNode();

    // Doubles `capacity`, keeping every entry.
    void Grow();
    // Appends a file entry; adds the size to `filesSize` and to the tree's `scannedBytes`.
    // `nameRule` applies the capitals rule of CopyEntryName to the name.
    void AddFile(CFolderTree* tree, const char* name, std::uint32_t length, std::uint64_t size,
                 bool nameRule = true);
    // Appends a subfolder entry sized by the child's totals and takes ownership of the child.
    // Returns the new `count`.
    std::uint32_t AddFolder(const char* name, std::uint32_t length, FolderNode* child,
                            bool nameRule = true);
    // Orders the entries by size, largest first; equal sizes keep their order.
    void SortBySize();
    std::uint64_t TotalSize() const { return filesSize + foldersSize; }

    FolderNode* parent = nullptr;
    std::int32_t indexInParent = 0;
    char** names = nullptr;
    FolderNode** children = nullptr;
    std::uint64_t* sizes = nullptr;
    std::uint64_t filesSize = 0;
    std::uint64_t foldersSize = 0;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
};

// A new NUL-terminated copy of a name (free with delete[]). With `nameRule`, a name without
// any lower-case letter keeps its first character and gets its other capitals in lower case
// (WINDOWS becomes Windows); any name with a lower-case letter is copied exactly.
char* CopyEntryName(const char* name, std::uint32_t length, bool nameRule = true);
