// CFileDialog: the desktop's modal "open a file" window, over an owner window, for one file to
// read, or its folder chooser for one folder. The chosen path is the file system's bytes for
// it, whatever characters its name holds.
//
//     CFileDialog dialog("Open Scan File", "Scan files (*.json *.json.gz *.gz)");
//     if (dialog.DoModal(owner) == IDOK) read(dialog.GetPathName());
#pragma once

#include <functional>
#include <string>

class CWnd;

class CFileDialog {
public:
    enum class Kind { File, Folder };
    // `filter` is a name filter as the desktop's dialog shows it ("Scan files (*.json)"); every
    // file can still be chosen. A folder chooser takes no filter.
    CFileDialog(std::string title, std::string filter, Kind kind = Kind::File);

    // IDOK when a file was chosen, IDCANCEL otherwise.
    int DoModal(CWnd* owner);
    const std::string& GetPathName() const { return m_path; }

private:
    std::string m_title;
    std::string m_filter;
    Kind m_kind;
    std::string m_path;
};

// Tests choose the file instead of the user (the offscreen platform shows no dialog to answer):
// the function gets the title and gives the path, empty for a cancel. An empty function
// restores the desktop's dialog.
void SetFileDialogForTesting(std::function<std::string(const std::string& title)> chooser);
