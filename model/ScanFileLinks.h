// CScanFileLinks: the hard links of a scan file that gives no link counts. A scan gives each
// name of a file with n names an n-th of its size; a file without `nlink` marks the names of
// such a file with `hlnkc` and its inode number instead, so their number is only known once
// the whole file has been read. The importer notes each such name as it adds it and has the
// shares put in at the end.
//
// Some writers (gdu among them) mark every name of a file but the first one they met, which
// then stands unmarked somewhere in the file: for their files each marked group also takes one
// unmarked file of the same size as its first name. Where several would do, the first in the
// tree's order is taken; the total comes out the same whichever it is.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

struct FolderNode;
struct ScanFileEntry;

class CScanFileLinks {
public:
    // The entry just added as the last slot of `folder` (its name stored there), if it is a
    // marked name without a link count; `dev` is its device (its own or its folder's).
    void Note(FolderNode* folder, const ScanFileEntry& entry, std::uint64_t dev);
    // Gives each noted name (and, with `firstNameUnmarked`, the unmarked first name found for
    // its group) its share of the size by RecordedSizeOfBytes with `unallocatedCluster` (as
    // the importer sized them), corrects the sums
    // of every folder above and sorts the folders that changed again. Returns the bytes the
    // tree lost. Nothing to do (0) when nothing was noted.
    std::uint64_t Share(FolderNode* root, bool firstNameUnmarked, std::uint64_t unallocatedCluster);

private:
    struct Group {
        std::uint64_t asize = 0;
        std::uint64_t dsize = 0;
        std::uint64_t names = 0;
    };
    struct Name {
        FolderNode* folder;
        const char* storedName;
        Group* group;
    };
    struct KeyHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& key) const {
            return std::hash<std::uint64_t>()(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
        }
    };
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, Group, KeyHash> m_groups;
    std::vector<Name> m_names;
};
