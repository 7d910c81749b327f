// Facts about the file system that holds a path: its sizes and whether it folds the case of
// names.
#pragma once

#include <cstdint>

struct VolumeSizes {
    std::uint64_t clusterSize = 0;
    std::uint64_t totalBytes = 0;
    // The space the user can still write (df's "Avail"): not the blocks kept back for the
    // administrator.
    std::uint64_t freeBytes = 0;
};

// Fills `sizes` for the file system holding `path`; false (and all 0) when it cannot be asked.
bool GetVolumeSizes(const char* path, VolumeSizes& sizes);

// True when the file system holding `path` always ignores the case of names (FAT, exFAT), so
// a name in capitals only tells nothing of how the user wrote it. SMB shares are not among
// them: they may be case-sensitive.
bool FileSystemFoldsCase(const char* path);
// Tests: makes FileSystemFoldsCase answer `folds` (0 or 1) for every path; -1 asks the file
// system again.
void SetFoldsCaseForTesting(int folds);
// The same decision from a file-system type number (statfs f_type).
bool FileSystemTypeFoldsCase(std::uint32_t type);

// True when `path` is the root of a mounted file system (also of a bind mount; "/" always);
// false for any other folder and when it cannot be asked.
bool IsMountPoint(const char* path);

// True when the file system holding `path` tells each file's allocated blocks (st_blocks), as
// every disk file system does: there a file with data and no blocks is sparse or kept inside
// its inode and takes no space of its own. False for the others (FUSE, 9p, unknown types),
// whose block counts may all be 0, and when the file system cannot be asked.
bool FileSystemCountsBlocks(const char* path);
// The same decision from a file-system type number (statfs f_type).
bool FileSystemTypeCountsBlocks(std::uint32_t type);
