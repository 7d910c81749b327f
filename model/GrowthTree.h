// CGrowthTree: what grew between an earlier and a later scan of the same root, as a folder
// tree of its own that the map shows like any other.
//
// Entries are matched by name, folder by folder. A file's size here is what it gained: its
// later size less its earlier one where that is more, its whole size where it is new (or was
// a folder before); a folder's is the sum of its entries' growth. Entries that shrank, stayed
// or went are left out, and so is a folder in which nothing grew. Entries that did not exist
// before (and everything in a new folder) are marked new. What shrank or went adds up to the
// bytes freed, for each folder and the whole tree. The free-space entry takes no part.
//
// The tree keeps, for each of its entries, the entry of the later tree it stands for, so an
// action on the growth map reaches the shown tree (RemoveFromBoth); the later tree must stay
// as it is otherwise, or the growth tree be built anew.
#pragma once

#include "model/FolderTree.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One line of the growth report.
struct GrowthEntry {
    std::uint64_t bytes = 0;
    // The entry's full path: the root path, the folders down to it and its name, joined by "/".
    std::string path;
};

class CGrowthTree : public CFolderTree {
    QM_DECLARE_DYNAMIC(CGrowthTree)
public:
    CGrowthTree();
    ~CGrowthTree() override;

    // Replaces this tree by the growth from `older` to `newer` (root not null). The root path,
    // the scan file's name and the time are the later tree's; `olderTimeMs` (milliseconds
    // since 1970, 0 when unknown) is kept for the title. `totalBytes` is the growth in all.
    void Build(const CFolderTree& older, const CFolderTree& newer, std::int64_t olderTimeMs);

    // True for an entry that did not exist in the earlier scan.
    bool IsNewEntry(const FolderNode* folder, std::uint32_t index) const;
    // The bytes that shrank or went below `folder` (a folder of this tree) since the earlier
    // scan.
    std::uint64_t FreedBelow(const FolderNode* folder) const;
    // The entry of the later tree that entry `index` of `folder` stands for; false for none.
    bool SourceOf(const FolderNode* folder, std::uint32_t index, FolderNode*& sourceFolder,
                  std::uint32_t& sourceIndex) const;
    // The folder of the later tree that `folder` (a folder of this tree) stands for; null for
    // none.
    FolderNode* SourceFolder(const FolderNode* folder) const;
    // Corrects both trees after the entry has gone from the disk: the later tree `source` as
    // its RemoveDeletedEntry does, and this one likewise. False (nothing changed) for no such
    // entry.
    bool RemoveFromBoth(FolderNode* folder, std::uint32_t index, CFolderTree& source);

    // The `count` entries that grew most, most first (equal growth by path): the files, and each
    // new folder as one entry (its contents are not listed apart).
    std::vector<GrowthEntry> Largest(std::size_t count) const;

    // The growth in all, the bytes freed in all, and the earlier scan's time.
    std::uint64_t grownBytes = 0;
    std::uint64_t freedBytes = 0;
    std::int64_t olderTimeMs = 0;

private:
    // What this tree knows of each of its folders besides the record.
    struct FolderLink {
        FolderNode* source = nullptr;
        std::vector<std::uint32_t> sourceIndex;
        std::vector<bool> isNew;
        std::uint64_t freed = 0;
    };
    friend class GrowthBuilder;
    std::unordered_map<const FolderNode*, FolderLink> links;
};
