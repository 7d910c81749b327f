// CDriveDialog: the modal "Select Drive to View" dialog of the open-drive command. It lists the
// drives of the drive table (platform/DriveTable.h), each with its icon and display name, sorted
// by name, and its modal run returns the chosen drive's number (its index in the table as the
// dialog read it) or -1 when the user cancels. Above the drives it offers the user's home
// folder, unless home is one of them; its number is the one after the last drive's. The
// dialog is as wide as the longest name needs, within the screen, and the list has the focus.
// Its "Open Folder..." button asks for any folder instead: then the run returns kFolderChosen
// and folderPath names it; "Open Scan File..." asks for a scan file: then the run returns
// kScanFileChosen and scanFilePath names it; "Compare With Scan File..." asks for an earlier
// scan file to compare the shown map with: then the run returns kCompareFileChosen.
//
//     CDriveDialog dialog;
//     int drive = dialog.DoModal(owner);
//     if (drive >= 0) scan(dialog.RootPathOf(drive));
#pragma once

#include "platform/Dialog.h"
#include "platform/DriveTable.h"

#include <string>
#include <vector>

class CListCtrl;

class CDriveDialog : public CDialog {
    QM_DECLARE_DYNAMIC(CDriveDialog)
public:
    static constexpr UINT kTemplateId = 104;
    static constexpr int kDriveListId = 1000;
    static constexpr int kOpenScanFileId = 1001;
    static constexpr int kOpenFolderId = 1002;
    // The results of runs that ended with a scan file or a folder chosen.
    static constexpr int kScanFileChosen = -2;
    static constexpr int kFolderChosen = -3;
    static constexpr int kCompareScanFileId = 1003;
    // The result of a run that ended with a scan file chosen to compare the shown map with.
    static constexpr int kCompareFileChosen = -4;

    CDriveDialog();
    ~CDriveDialog() override;

    // Reads the drive table, fills the list and gives it the focus.
    bool OnInitDialog() override;
    // Ends the dialog with the selected drive's number when exactly one item is selected;
    // otherwise the dialog stays open.
    void OnOK() override;
    // Ends the dialog with -1.
    void OnCancel() override;
    // A double click on an item: as OnOK, but does nothing without the list.
    void OnDblclkDriveList();
    bool OnNotify(UINT id, int code) override;
    bool OnCommand(UINT id) override;
    // The "Open Scan File..." button: asks for the file; ends the dialog with kScanFileChosen
    // once one is chosen, and stays open after a cancel.
    void OnOpenScanFile();
    // The "Open Folder..." button: asks for a folder with the desktop's folder chooser; ends
    // the dialog with kFolderChosen once one is chosen, and stays open after a cancel.
    void OnOpenFolder();
    // The "Compare With Scan File..." button: asks for the file; ends the dialog with
    // kCompareFileChosen once one is chosen, and stays open after a cancel.
    void OnCompareScanFile();

    // The drive list control; null before the window exists.
    CListCtrl* GetDriveList() const;
    // The root path of a listed drive ("/", "/home/"); empty for a number not in the list.
    std::string RootPathOf(int drive) const;

    // The scan file chosen with either button; empty for none.
    std::string scanFilePath;
    // The folder chosen with "Open Folder..."; empty for none.
    std::string folderPath;

private:
    // Widens the dialog around the list until the longest name shows whole, within the screen.
    void FitListWidth(CListCtrl* list);
    // The one selected item's drive number, or -1.
    int SelectedDrive(const CListCtrl* list) const;

    std::vector<DriveInfo> drives;
};
