#include "app/ScanExport.h"

#include "app/CommandLine.h"
#include "model/FolderTree.h"
#include "model/ScanFileWriter.h"
#include "platform/FolderPath.h"
#include "platform/OutputFile.h"
#include "view/FormatSize.h"

#include <ctime>
#include <iostream>

namespace {
// The longest path tail the progress line shows, in bytes.
constexpr std::uint32_t kShownPathBytes = 50;

// One line of progress on the terminal, rewritten in place: the counts and the end of the
// folder being read, control bytes shown as "?" so no name moves the cursor.
void ShowProgress(std::uint64_t files, std::uint64_t folders, const char* path,
                  std::uint32_t length) {
    std::string line = "\rquiltmapper: scanning, " + std::to_string(files) + " files, " +
                       std::to_string(folders) + " folders: ";
    std::uint32_t from = 0;
    if (length > kShownPathBytes) {
        from = length - kShownPathBytes;
        // Not inside a character of several bytes.
        while (from < length && (static_cast<unsigned char>(path[from]) & 0xC0) == 0x80)
            ++from;
        line += "...";
    }
    for (std::uint32_t i = from; i < length; ++i) {
        auto c = static_cast<unsigned char>(path[i]);
        line += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    std::cerr << line << "\033[K" << std::flush;
}
} // namespace

int ExportScan(const std::string& file, const std::string& folder) {
    std::string path, root, reason;
    if (!FolderArgumentPath(folder, path, reason) || !ResolveFolderPath(path, root, reason)) {
        std::cerr << "quiltmapper: " << folder << ": " << reason << std::endl;
        return CommandLine::kUsageExit;
    }
    const std::string shown = file == "-" ? "standard output" : file;
    COutputFile out;
    if (!out.Open(file)) {
        std::cerr << "quiltmapper: " << shown << ": " << out.ErrorText() << std::endl;
        return 1;
    }
    const bool terminal = COutputFile::StandardErrorIsTerminal();
    CFolderTree tree;
    if (terminal)
        tree.scanProgress = ShowProgress;
    if (!tree.Open(root, false, nullptr, nullptr) && !tree.scanError.empty()) {
        if (terminal)
            std::cerr << "\r\033[K";
        std::cerr << "quiltmapper: " << folder << ": " << tree.scanError << std::endl;
        return 1;
    }

    // The root is named as other tools name it: its absolute path without a trailing "/".
    std::string rootName = root;
    if (rootName.size() > 1 && rootName.back() == '/')
        rootName.pop_back();
    bool written = tree.root != nullptr &&
                   CScanFileWriter::Write(tree, rootName, std::time(nullptr), QM_VERSION,
                                          [&out](const char* data, std::size_t size) {
                                              return out.Write(data, size);
                                          });
    written = out.Close() && written;
    if (terminal)
        std::cerr << "\r\033[K";
    if (!written) {
        std::cerr << "quiltmapper: " << shown << ": " << out.ErrorText() << std::endl;
        return 1;
    }
    if (terminal)
        std::cerr << "quiltmapper: " << tree.fileCount << " files and " << tree.folderCount
                  << " folders, " << FormatSize(tree.root->TotalSize(), 0, false) << ", written to "
                  << shown << std::endl;
    return 0;
}
