// The program's own scan without a window, for the scan benchmark: the scan the open-drive
// command runs (CFolderTree::Open without a progress dialog and a parent window is this Scan),
// linked without the window system.
//
//   qmscan DIR      prints the entries found, the bytes recorded, the most threads the scan
//                   walked with at once (QM_SCAN_THREADS sets them) and the peak memory
#include "model/FolderTree.h"

#include <cstdio>
#include <string>
#include <sys/resource.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qmscan DIR\n");
        return 2;
    }
    // Left to the end of the process, as the other walkers leave theirs: the figures are those of
    // the scan.
    CFolderTree& tree = *new CFolderTree;
    if (!tree.Scan(argv[1], true, nullptr) || tree.root == nullptr) {
        std::fprintf(stderr, "qmscan: scan of %s failed\n", argv[1]);
        return 1;
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("entries %llu files %llu folders %llu bytes %llu names %llu threads %u "
                "peak_rss_kb %ld\n",
                static_cast<unsigned long long>(tree.fileCount + tree.folderCount),
                static_cast<unsigned long long>(tree.fileCount),
                static_cast<unsigned long long>(tree.folderCount),
                static_cast<unsigned long long>(tree.root->TotalSize() - tree.freeBytes),
                static_cast<unsigned long long>(tree.nameStore.Reserved()), tree.scanThreads,
                usage.ru_maxrss);
    return 0;
}
