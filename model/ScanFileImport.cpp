#include "model/ScanFileImport.h"

#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "platform/InputFile.h"

namespace {
// The file carries no cluster size; 4096 bytes is the common one.
constexpr std::uint64_t kImportClusterSize = 4096;
const char kTooLarge[] = "the sizes add up to 2^64 bytes or more";
} // namespace

// `dsize` is the allocated space (the writer leaves it out when it is 0, so no entry tells a
// file system without block counts): no clusters.
CScanFileImport::CScanFileImport() : m_builder(&m_names, 0, false) {}

CScanFileImport::~CScanFileImport() {
    delete m_root;
}

const char* CScanFileImport::BeginFolder(const ScanFileEntry& folder) {
    if (m_open.empty()) {
        m_root = m_builder.NewRecord();
        m_rootPath = folder.name;
        m_open.push_back(m_root);
        m_devices.push_back(folder.hasDev ? folder.dev : 0);
        return nullptr;
    }
    CTreeBuilder::Entry entry = m_builder.Folder(m_builder.LaneAt(0), folder.name.data(),
                                                 static_cast<std::uint32_t>(folder.name.size()));
    CTreeBuilder::Place(m_open.back(), entry);
    m_open.push_back(entry.child);
    m_devices.push_back(folder.hasDev ? folder.dev : m_devices.back());
    return nullptr;
}

const char* CScanFileImport::AddEntry(const ScanFileEntry& entry) {
    CTreeBuilder::Lane& lane = m_builder.LaneAt(0);
    const auto length = static_cast<std::uint32_t>(entry.name.size());
    // An entry that was not scanned is empty.
    CTreeBuilder::Entry file = entry.excluded
                                   ? m_builder.File(lane, entry.name.data(), length, 0, 0, 1)
                                   : m_builder.File(lane, entry.name.data(), length, entry.asize,
                                                    entry.dsize, entry.nlink);
    // Every folder's total is part of this sum, so no other sum can pass 2^64 either.
    if (lane.bytes.load(std::memory_order_relaxed) < file.size)
        return kTooLarge;
    CTreeBuilder::Place(m_open.back(), file);
    m_builder.NoteLinkedName(m_open.back(), entry, entry.hasDev ? entry.dev : m_devices.back());
    return nullptr;
}

const char* CScanFileImport::EndFolder() {
    CTreeBuilder::Complete(m_open.back());
    m_open.pop_back();
    m_devices.pop_back();
    return nullptr;
}

bool CScanFileImport::Read(const std::string& fileName, const CScanFileReader::Source& source,
                           std::string& error) {
    CScanFileReader reader(source);
    if (!reader.Read(*this)) {
        error = "quiltmapper: " + fileName + ": line " + std::to_string(reader.ErrorLine()) + ": " +
                reader.ErrorText();
        return false;
    }
    // Names marked as one file's, without a link count, share its size now that all are in.
    m_builder.ShareLinks(m_root, reader.ProgramName() == "gdu");
    if (reader.Timestamp() <= static_cast<std::uint64_t>(INT64_MAX / 1000))
        m_scanTimeMs = static_cast<std::int64_t>(reader.Timestamp() * 1000);
    return true;
}

void CScanFileImport::MoveInto(CFolderTree& tree, const std::string& fileName) {
    delete tree.root;
    tree.root = m_root;
    m_root = nullptr;
    tree.nameStore.Release();
    m_builder.AdoptNames(tree.nameStore);
    SetNameArena(tree.root, &tree.nameStore);
    tree.freeSpaceName = nullptr;
    tree.rootPath = m_rootPath;
    tree.scanFileName = fileName;
    tree.clusterSize = kImportClusterSize;
    tree.totalBytes = tree.usedBytes = tree.root->TotalSize();
    tree.freeBytes = 0;
    m_builder.Totals(tree.fileCount, tree.folderCount, tree.scannedBytes);
    tree.scanTimeMs = m_scanTimeMs;
}

std::string CScanFileImport::ShownFileName(const std::string& path) {
    return path == "-" ? std::string("standard input") : path;
}

CScanFileReader::Source CScanFileImport::SourceOf(CInputFile& input) {
    return [&input](char* buffer, std::uint32_t size, std::string& reason) {
        std::int64_t got = input.Read(buffer, size);
        if (got < 0)
            reason = input.ErrorText();
        return got;
    };
}
