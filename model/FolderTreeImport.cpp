// Reading a scan file into the folder tree: the reader's folders and entries become FolderNode
// records under the rules of a scan (the size rule, the counts, each folder sorted once its
// entries are in), built apart from the shown tree, which they replace only once the whole
// file has been read without a fault.
#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "model/ScanFileLinks.h"
#include "model/ScanFileReader.h"
#include "platform/InputFile.h"

#include <vector>

namespace {
// The file carries no cluster size; 4096 bytes is the common one.
constexpr std::uint64_t kImportClusterSize = 4096;
const char kTooLarge[] = "the sizes add up to 2^64 bytes or more";

// A file's size by the scan's rule, `dsize` being its allocated space (the writer leaves it out
// when it is 0, so no entry tells a file system without block counts); an entry that was not
// scanned is empty.
std::uint64_t ImportedSize(const ScanFileEntry& entry) {
    if (entry.excluded)
        return 0;
    return RecordedSizeOfBytes(entry.asize, entry.dsize, entry.nlink, 0);
}

// Builds the records of one file; owns them (and their names) until they are taken.
class TreeBuilder : public CScanFileReader::Sink {
public:
    ~TreeBuilder() override { delete root; }

    const char* BeginFolder(const ScanFileEntry& folder) override {
        auto* node = new FolderNode;
        node->nameArena = &names;
        if (open.empty()) {
            root = node;
            rootPath = folder.name;
        } else {
            // Entered now at size 0; EndFolder puts in its total, before the parent is sorted.
            open.back()->AddFolder(folder.name.data(),
                                   static_cast<std::uint32_t>(folder.name.size()), node, false);
            ++folderCount;
        }
        devices.push_back(folder.hasDev ? folder.dev : devices.empty() ? 0 : devices.back());
        open.push_back(node);
        return nullptr;
    }

    const char* AddEntry(const ScanFileEntry& entry) override {
        FolderNode* folder = open.back();
        std::uint64_t size = ImportedSize(entry);
        // Every folder's total is part of this sum, so no other sum can pass 2^64 either.
        if (scannedBytes + size < scannedBytes)
            return kTooLarge;
        folder->AddFile(nullptr, entry.name.data(), static_cast<std::uint32_t>(entry.name.size()),
                        size, false);
        links.Note(folder, entry, entry.hasDev ? entry.dev : devices.back());
        scannedBytes += size;
        ++fileCount;
        return nullptr;
    }

    const char* EndFolder() override {
        FolderNode* node = open.back();
        open.pop_back();
        devices.pop_back();
        node->SortBySize();
        node->Trim();
        if (open.empty())
            return nullptr;
        FolderNode* parent = open.back();
        std::uint64_t size = node->TotalSize();
        parent->sizes[node->indexInParent] = size;
        parent->foldersSize += size;
        return nullptr;
    }

    FolderNode* root = nullptr;
    std::string rootPath;
    NameArena names;
    std::uint64_t fileCount = 0;
    std::uint64_t folderCount = 0;
    std::uint64_t scannedBytes = 0;
    CScanFileLinks links;

private:
    // The folders begun and not yet ended, the root first, and the device of each.
    std::vector<FolderNode*> open;
    std::vector<std::uint64_t> devices;
};

std::string ShownFileName(const std::string& path) {
    return path == "-" ? std::string("standard input") : path;
}
} // namespace

bool CFolderTree::Import(const std::string& path, std::string& error) {
    const std::string fileName = ShownFileName(path);
    CInputFile input;
    if (!input.Open(path)) {
        error = "quiltmapper: " + fileName + ": " + input.ErrorText();
        return false;
    }
    return Import(
        fileName,
        [&input](char* buffer, std::uint32_t size, std::string& reason) {
            std::int64_t got = input.Read(buffer, size);
            if (got < 0)
                reason = input.ErrorText();
            return got;
        },
        error);
}

bool CFolderTree::Import(const std::string& fileName, const CScanFileReader::Source& source,
                         std::string& error) {
    TreeBuilder builder;
    CScanFileReader reader(source);
    if (!reader.Read(builder)) {
        error = "quiltmapper: " + fileName + ": line " + std::to_string(reader.ErrorLine()) + ": " +
                reader.ErrorText();
        return false;
    }
    builder.scannedBytes -=
        builder.links.Share(builder.root, reader.ProgramName() == "gdu", 0);
    delete root;
    root = builder.root;
    builder.root = nullptr;
    nameStore.Swap(builder.names);
    SetNameArena(root, &nameStore);
    freeSpaceName = nullptr;
    rootPath = builder.rootPath;
    scanFileName = fileName;
    clusterSize = kImportClusterSize;
    totalBytes = usedBytes = root->TotalSize();
    freeBytes = 0;
    fileCount = builder.fileCount;
    folderCount = builder.folderCount;
    scannedBytes = builder.scannedBytes;
    return true;
}
