#include "app/ScanExport.h"

#include "app/CommandLine.h"
#include "model/FolderTree.h"
#include "model/ScanFileWriter.h"
#include "model/ScanObserver.h"
#include "platform/FolderPath.h"
#include "platform/OutputFile.h"
#include "view/FormatSize.h"

#include <ctime>
#include <iostream>
#include <memory>

namespace {
// The longest path tail the progress line shows, in bytes.
constexpr std::uint32_t kShownPathBytes = 50;

// The bytes of the character at `text` (`left` bytes remain), and whether a terminal shows it
// as text: not for a control character (C0, DEL, or C1 as U+0080 to U+009F, one character of
// two bytes) nor for a byte that begins no sound UTF-8 character (one byte).
std::uint32_t CharacterAt(const unsigned char* text, std::uint32_t left, bool& printable) {
    const unsigned char c = text[0];
    printable = false;
    if (c < 0x80) {
        printable = c >= 0x20 && c != 0x7F;
        return 1;
    }
    const std::uint32_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (length == 0 || c > 0xF4 || length > left)
        return 1;
    for (std::uint32_t i = 1; i < length; ++i)
        if ((text[i] & 0xC0) != 0x80)
            return 1;
    // Overlong forms, surrogates and code points above U+10FFFF begin no sound character.
    if ((c == 0xE0 && text[1] < 0xA0) || (c == 0xED && text[1] >= 0xA0) ||
        (c == 0xF0 && text[1] < 0x90) || (c == 0xF4 && text[1] >= 0x90))
        return 1;
    printable = c != 0xC2 || text[1] >= 0xA0;
    return length;
}

// The export's observer of the scan: the progress line on a terminal, rewritten in place.
class TerminalProgress : public CScanObserver {
public:
    void OnScanProgress(CFolderTree*, const ScanProgress& progress) override {
        std::cerr << ProgressLine(progress.files, progress.folders, progress.path.data(),
                                  static_cast<std::uint32_t>(progress.path.size()))
                  << std::flush;
    }
};
} // namespace

std::string ProgressLine(std::uint64_t files, std::uint64_t folders, const char* path,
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
    const auto* text = reinterpret_cast<const unsigned char*>(path);
    for (std::uint32_t i = from; i < length;) {
        bool printable = false;
        const std::uint32_t bytes = CharacterAt(text + i, length - i, printable);
        if (printable)
            line.append(path + i, bytes);
        else
            line += '?';
        i += bytes;
    }
    return line + "\033[K";
}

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
    // Ctrl-C, a hang-up or a kill leaves the file as it was, and the message on a line of its
    // own.
    out.EndOnInterrupt(std::string(terminal ? "\r\033[K" : "") + "quiltmapper: " + shown +
                       ": interrupted\n");
    CFolderTree tree;
    // Made only for a terminal: the export under a tight open-file limit meets no type it
    // does not need.
    std::unique_ptr<TerminalProgress> progress(terminal ? new TerminalProgress : nullptr);
    if (!tree.Scan(root, false, progress.get()) && !tree.scanError.empty()) {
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
    // Only a whole file replaces the old one.
    if (written)
        written = out.Close();
    else
        out.Discard();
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
