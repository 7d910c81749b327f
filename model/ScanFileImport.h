// CScanFileImport: one scan file read into records of its own: the reader's folders and
// entries go to the tree builder, which makes them under the rules of a scan (the size rule,
// the counts, each folder sorted once its entries are in). A tree takes the records only once
// the whole file has been read without a fault; until then they, and their names, are the
// import's.
#pragma once

#include "model/NameArena.h"
#include "model/ScanFileReader.h"
#include "model/TreeBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

class CFolderTree;
class CInputFile;
struct FolderNode;

class CScanFileImport : public CScanFileReader::Sink {
public:
    CScanFileImport();
    ~CScanFileImport() override;

    // Reads the whole file from `source`; false with "quiltmapper: FILE: line L: reason" in
    // `error`, `fileName` naming the file.
    bool Read(const std::string& fileName, const CScanFileReader::Source& source,
              std::string& error);
    // The entries and bytes read so far; another thread may ask while Read runs.
    void Totals(std::uint64_t& files, std::uint64_t& folders, std::uint64_t& bytes) const {
        m_builder.Totals(files, folders, bytes);
    }
    // Puts the tree read in place of the one `tree` holds; `fileName` becomes its scanFileName.
    void MoveInto(CFolderTree& tree, const std::string& fileName);

    // The name the messages give a file: "standard input" for "-".
    static std::string ShownFileName(const std::string& path);
    // Reads `input`, a failed read's reason taken from it.
    static CScanFileReader::Source SourceOf(CInputFile& input);

    const char* BeginFolder(const ScanFileEntry& folder) override;
    const char* AddEntry(const ScanFileEntry& entry) override;
    const char* EndFolder() override;

private:
    // Where the records say their names are until the tree takes them.
    NameArena m_names;
    CTreeBuilder m_builder;
    FolderNode* m_root = nullptr;
    std::string m_rootPath;
    // The scan's time the file gives, in milliseconds; 0 for none.
    std::int64_t m_scanTimeMs = 0;
    // The folders begun and not yet ended, the root first, and the device of each.
    std::vector<FolderNode*> m_open;
    std::vector<std::uint64_t> m_devices;
};
