// The program's import of a scan file without a window, for the scan file benchmark: the same
// CFolderTree::Import the --import option and the drive picker run.
//
//   qmimport FILE   prints the entries read, the bytes recorded and the peak memory
#include "model/FolderTree.h"

#include <cstdio>
#include <string>
#include <sys/resource.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qmimport FILE\n");
        return 2;
    }
    // Left to the end of the process, as qmscan leaves its tree.
    CFolderTree& tree = *new CFolderTree;
    std::string error;
    if (!tree.Import(argv[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("entries %llu files %llu folders %llu bytes %llu peak_rss_kb %ld\n",
                static_cast<unsigned long long>(tree.fileCount + tree.folderCount),
                static_cast<unsigned long long>(tree.fileCount),
                static_cast<unsigned long long>(tree.folderCount),
                static_cast<unsigned long long>(tree.root->TotalSize()), usage.ru_maxrss);
    return 0;
}
