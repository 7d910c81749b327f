// Reading a scan file into the folder tree: the file's records replace the shown tree only once
// the whole file has been read without a fault.
#include "model/FolderTree.h"
#include "model/ScanFileImport.h"
#include "platform/InputFile.h"

bool CFolderTree::Import(const std::string& path, std::string& error) {
    const std::string fileName = CScanFileImport::ShownFileName(path);
    CInputFile input;
    if (!input.Open(path)) {
        error = "quiltmapper: " + fileName + ": " + input.ErrorText();
        return false;
    }
    return Import(fileName, CScanFileImport::SourceOf(input), error);
}

bool CFolderTree::Import(const std::string& fileName, const CScanFileReader::Source& source,
                         std::string& error) {
    CScanFileImport import;
    if (!import.Read(fileName, source, error))
        return false;
    import.MoveInto(*this, fileName);
    return true;
}
