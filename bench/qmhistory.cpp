// The scan history and the growth map on a large scan file, without a window, for the history
// benchmark: the file's import (the reference), the history's write of the tree read (gzip
// compressed, whole or not at all, on one thread as the program's writer thread does it) and
// the growth tree between the tree and a changed copy of it (every seventh file grown, a new
// file in every fifth folder), in interleaved rounds.
//
//   qmhistory FILE [ROUNDS]   prints the median of each and the history file's size
#include "BenchTiming.h"
#include "model/FolderTree.h"
#include "model/GrowthTree.h"
#include "model/ScanHistory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Grows every seventh file by two blocks and adds a file to every fifth folder, then puts the
// folders' sums right again, deepest first.
void Change(CFolderTree& tree) {
    std::vector<FolderNode*> folders{tree.root};
    for (std::size_t i = 0; i < folders.size(); ++i)
        for (std::uint32_t e = 0; e < folders[i]->count; ++e)
            if (folders[i]->children[e] != nullptr)
                folders.push_back(folders[i]->children[e]);
    std::uint64_t files = 0;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        FolderNode* node = folders[i];
        for (std::uint32_t e = 0; e < node->count; ++e)
            if (node->children[e] == nullptr && ++files % 7 == 0)
                node->sizes[e] += 8192;
        if (i % 5 == 0)
            node->AddFile(nullptr, "new since", 9, 65536, false);
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        FolderNode* node = *it;
        node->filesSize = 0;
        for (std::uint32_t e = 0; e < node->count; ++e)
            if (node->children[e] == nullptr)
                node->filesSize += node->sizes[e];
        node->SumSubfolders();
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qmhistory FILE [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("qm-history-bench-" + std::to_string(getpid())))
            .string();
    std::vector<double> imports, writes, growths;
    std::uint64_t fileBytes = 0, entries = 0, grown = 0;
    std::string error;
    CFolderTree later;
    if (!later.Import(argv[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Change(later);
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        CFolderTree tree;
        if (!tree.Import(argv[1], error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        imports.push_back(Seconds(start));
        entries = tree.fileCount + tree.folderCount;

        CScanHistory history(folder);
        start = std::chrono::steady_clock::now();
        if (!history.Save(tree, 1796997720000 + r, "bench", error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        writes.push_back(Seconds(start));
        fileBytes = history.ScansOf(tree.rootPath).back().bytes;

        start = std::chrono::steady_clock::now();
        CGrowthTree growth;
        growth.Build(tree, later, 1796997720000);
        growths.push_back(Seconds(start));
        grown = growth.fileCount + growth.folderCount;
    }
    std::filesystem::remove_all(folder);
    const double import = Median(imports), write = Median(writes), growth = Median(growths);
    std::printf("entries %llu, growth entries %llu, history file %llu bytes (%.1f B/entry)\n",
                static_cast<unsigned long long>(entries), static_cast<unsigned long long>(grown),
                static_cast<unsigned long long>(fileBytes),
                static_cast<double>(fileBytes) / static_cast<double>(entries));
    std::printf("%-44s %10s %12s\n", "step", "median s", "step/import");
    std::printf("%-44s %10.3f %12.3f\n", "import of the scan file (reference)", import, 1.0);
    std::printf("%-44s %10.3f %12.3f\n", "history write (gzip, one thread)", write, write / import);
    std::printf("%-44s %10.3f %12.3f\n", "growth tree of two scans", growth, growth / import);
    return 0;
}
