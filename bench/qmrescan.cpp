// Rescan Folder against a full rescan, in one process: the tree at DIR is scanned whole, then
// the folder whose subtree holds the number of entries closest to 1,000 is scanned again in
// place, round after round (warm cache), with the same walk and thread count a drive scan has
// (QM_SCAN_THREADS sets them).
//
//   qmrescan DIR [ROUNDS]   prints the median seconds of the full scan and of the folder's
//                           rescan, the folder's entries and the ratio of the two
#include "BenchTiming.h"
#include "model/FolderTree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// Entries below `folder`, every level.
std::uint64_t EntriesBelow(const FolderNode* folder) {
    std::uint64_t n = 0;
    std::vector<const FolderNode*> pending{folder};
    while (!pending.empty()) {
        const FolderNode* node = pending.back();
        pending.pop_back();
        n += node->count;
        for (std::uint32_t i = 0; i < node->count; ++i)
            if (node->children[i] != nullptr)
                pending.push_back(node->children[i]);
    }
    return n;
}

// The names from the root down to the folder of the tree whose entries come closest to
// `target`; the records change with every full scan, the names do not.
std::vector<std::string> FolderNear(const FolderNode* root, std::uint64_t target) {
    std::vector<std::string> best;
    std::uint64_t bestOff = UINT64_MAX;
    std::vector<std::pair<const FolderNode*, std::vector<std::string>>> pending{{root, {}}};
    while (!pending.empty()) {
        auto [node, names] = pending.back();
        pending.pop_back();
        const std::uint64_t n = EntriesBelow(node);
        const std::uint64_t off = n > target ? n - target : target - n;
        if (off < bestOff && node != root) {
            bestOff = off;
            best = names;
        }
        if (n < target)
            continue;
        for (std::uint32_t i = 0; i < node->count; ++i) {
            if (node->children[i] == nullptr)
                continue;
            auto next = names;
            next.emplace_back(node->names[i]);
            pending.emplace_back(node->children[i], std::move(next));
        }
    }
    return best;
}

FolderNode* Follow(FolderNode* root, const std::vector<std::string>& names) {
    FolderNode* folder = root;
    for (const std::string& name : names) {
        FolderNode* next = nullptr;
        for (std::uint32_t i = 0; i < folder->count && next == nullptr; ++i)
            if (name == folder->names[i])
                next = folder->children[i];
        if (next == nullptr)
            return nullptr;
        folder = next;
    }
    return folder;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qmrescan DIR [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> full, rescan;
    std::vector<std::string> names;
    std::uint64_t entries = 0;
    for (int r = 0; r < rounds; ++r) {
        CFolderTree tree;
        auto start = std::chrono::steady_clock::now();
        if (!tree.Scan(argv[1], true, nullptr) || tree.root == nullptr) {
            std::fprintf(stderr, "qmrescan: scan of %s failed\n", argv[1]);
            return 1;
        }
        full.push_back(Seconds(start));
        if (r == 0)
            names = FolderNear(tree.root, 1000);
        FolderNode* folder = Follow(tree.root, names);
        if (folder == nullptr) {
            std::fprintf(stderr, "qmrescan: no folder to rescan\n");
            return 1;
        }
        entries = EntriesBelow(folder);
        start = std::chrono::steady_clock::now();
        if (!tree.Rescan(folder, nullptr)) {
            std::fprintf(stderr, "qmrescan: rescan failed\n");
            return 1;
        }
        rescan.push_back(Seconds(start));
    }
    const double f = Median(full), s = Median(rescan);
    std::printf("full_s %.4f rescan_s %.4f folder_entries %llu ratio %.4f\n", f, s,
                static_cast<unsigned long long>(entries), s / f);
    return 0;
}
