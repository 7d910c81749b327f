// A realistic folder tree built in memory, without touching the disk: nested folders with
// varied sizes (many small files, a few large ones, empty files), ordinary, long, non-ASCII,
// invalid UTF-8 and odd names (also real names beginning with "<", "*", "?", "|" and ">"), and
// the free-space entry in the root. The same seed always gives the same tree, so tests,
// screenshots and benchmarks can rely on it.
//
// Header only and free of test-framework and window-system headers, so benchmarks can use it.
#pragma once

#include "model/FolderNode.h"
#include "model/FolderTree.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace fixture {

// xorshift64*: small, fast and the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    std::uint64_t Next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
    // A value in 0 .. n - 1 (n > 0).
    std::uint64_t Below(std::uint64_t n) { return Next() % n; }

private:
    std::uint64_t state;
};

inline constexpr std::uint64_t kClusterSize = 4096;

inline const char* const kFileStems[] = {
    "report",
    "IMG_2041",
    "notes final (2)",
    "libglib-2.0.so.0",
    "a",
    "README",
    "Ĉapelo kaj ŝuoj",
    "データ",
    "a rather long file name that cannot fit into any small tile of the map",
    "<angle> is a real name",
    "*star",
    "?question",
    "|pipe",
    ">arrow",
    ".hidden",
    "bad \xff\xfe bytes",
    "backup 2024-03-01",
    "core",
    "thumbnail cache",
    "Makefile",
};
inline const char* const kExtensions[] = {"",     ".txt", ".jpg", ".mp4",    ".iso",
                                          ".log", ".so",  ".cpp", ".tar.gz", ".db"};
inline const char* const kFolderStems[] = {
    "Documents", "photos", "src", "node_modules", "cache", "Ŝranko", "lib",  "share",
    "build",     "old",    "tmp", "Music",        ".git",  "<odd>",  "*dir", "projects 2025",
};

// A file size: a quarter of the files empty or tiny, most a few kilobytes to megabytes, a few
// of several gigabytes. Non-empty sizes are whole clusters, as a scan records them.
inline std::uint64_t FileSize(Random& rng) {
    std::uint64_t roll = rng.Below(100);
    std::uint64_t bytes;
    if (roll < 8)
        return 0;
    if (roll < 25)
        bytes = 1 + rng.Below(4096);
    else if (roll < 97)
        bytes = (std::uint64_t{1} << (12 + rng.Below(16))) + rng.Below(1 << 20);
    else
        bytes = (std::uint64_t{1} << (31 + rng.Below(3))) + rng.Below(std::uint64_t{1} << 30);
    return (bytes + kClusterSize - 1) / kClusterSize * kClusterSize;
}

inline std::string EntryName(Random& rng, const char* const* stems, std::size_t stemCount,
                             bool withExtension, int serial) {
    std::string name = stems[rng.Below(stemCount)];
    if (rng.Below(3) != 0)
        name += " " + std::to_string(serial);
    if (withExtension)
        name += kExtensions[rng.Below(std::size(kExtensions))];
    return name;
}

// Fills one folder: files and, above the depth limit, subfolders built first so their totals
// are known. `budget` counts down the entries still to make; the folder is sorted at the end.
inline FolderNode* MakeFolder(CFolderTree& tree, Random& rng, int depth, int& budget) {
    auto* node = new FolderNode;
    int folders = depth >= 5 ? 0 : static_cast<int>(rng.Below(depth == 0 ? 5 : 4));
    // Large trees (benchmarks) get wider folders; small ones stay as they are for any seed.
    bool large = budget > 2000;
    if (large && depth < 5)
        folders += 2 + static_cast<int>(rng.Below(6));
    for (int i = 0; i < folders && budget > 0; ++i) {
        --budget;
        std::string name = EntryName(rng, kFolderStems, std::size(kFolderStems), false, budget);
        FolderNode* child = MakeFolder(tree, rng, depth + 1, budget);
        node->AddFolder(name.c_str(), static_cast<std::uint32_t>(name.size()), child, false);
        ++tree.folderCount;
    }
    int files = 2 + static_cast<int>(rng.Below(depth < 2 ? 10 : 30));
    if (large)
        files += static_cast<int>(rng.Below(400));
    for (int i = 0; i < files && budget > 0; ++i) {
        --budget;
        std::string name = EntryName(rng, kFileStems, std::size(kFileStems), true, budget);
        node->AddFile(&tree, name.c_str(), static_cast<std::uint32_t>(name.size()), FileSize(rng),
                      false);
        ++tree.fileCount;
    }
    node->SortBySize();
    return node;
}

// Replaces `tree`'s contents by a tree of about `entries` entries (a few hundred by default, up
// to a few hundred thousand for benchmarks) on a volume with the given free share in per cent,
// rooted at "/", with the free-space entry.
inline void BuildFixtureTree(CFolderTree& tree, int entries = 400, std::uint64_t seed = 1,
                             int freePercent = 35) {
    static const char* const kTopFolders[] = {"home", "usr", "var", "opt", "srv"};
    tree.Clear();
    tree.rootPath = "/";
    tree.clusterSize = kClusterSize;
    Random rng(seed);
    int budget = entries;
    auto* root = new FolderNode;
    for (const char* name : kTopFolders) {
        // Share the budget out so every top folder gets a fair part of the entries.
        int part = budget / 2;
        budget -= part;
        FolderNode* child = MakeFolder(tree, rng, 1, part);
        budget += part;
        root->AddFolder(name, static_cast<std::uint32_t>(std::strlen(name)), child, false);
        ++tree.folderCount;
    }
    for (int i = 0; i < 6; ++i) {
        std::string name = EntryName(rng, kFileStems, std::size(kFileStems), true, i);
        root->AddFile(&tree, name.c_str(), static_cast<std::uint32_t>(name.size()), FileSize(rng),
                      false);
        ++tree.fileCount;
    }

    tree.usedBytes = root->TotalSize();
    tree.totalBytes = tree.usedBytes * 100 / static_cast<std::uint64_t>(100 - freePercent);
    tree.freeBytes = tree.totalBytes - tree.usedBytes;
    std::uint64_t tenths = tree.freeBytes * 1000 / tree.totalBytes;
    char freeName[64];
    std::snprintf(freeName, sizeof freeName, "<Free Space: %d.%d%%>", static_cast<int>(tenths / 10),
                  static_cast<int>(tenths % 10));
    root->AddFile(nullptr, freeName, static_cast<std::uint32_t>(std::strlen(freeName)),
                  tree.freeBytes, false);
    tree.freeSpaceName = root->names[root->count - 1];
    root->SortBySize();
    tree.root = root;
}

} // namespace fixture
