/*
 * Runs a modal choice between drives, the home folder, another folder and a scan file.
 * OnInitDialog reads the drive table into drives and fills the list, and each row carries its
 * index in drives as item data. The handlers turn a selection or a chosen path into the result
 * given to EndDialog. Results from 0 up are indexes into drives and the negative ones are fixed
 * codes, so the two cannot clash. The table copy and the chosen paths stay in the object, where
 * the caller reads them after the run.
 */
#include "model/DriveDialog.h"

#include "platform/FileDialog.h"
#include "platform/ImageList.h"
#include "platform/ListCtrl.h"
#include "platform/SystemMetrics.h"

#include <algorithm>

#include <memory>

QM_IMPLEMENT_DYNAMIC(CDriveDialog, CDialog, 0xFFFF)

CDriveDialog::CDriveDialog() : CDialog(kTemplateId) {}

CDriveDialog::~CDriveDialog() = default;

CListCtrl* CDriveDialog::GetDriveList() const {
    // The cast also gives null when the control with this id is not a list, so callers test for
    // null.
    return dynamic_cast<CListCtrl*>(GetDlgItem(kDriveListId));
}

bool CDriveDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    drives = GetDriveTable();
    CListCtrl* list = GetDriveList();
    if (list == nullptr)
        return true;

    auto images = std::make_unique<CImageList>();
    images->Create(16, 16);
    // The list owns the images from here on and the local pointer is empty, which is why the icons
    // are added through GetImageList.
    list->SetImageList(std::move(images));
    for (std::size_t number = 0; number < drives.size(); ++number) {
        // The sorted list may place a drive in a row other than its number, so the number travels
        // as item data: drive 2 can stand in row 0 and still be answered as 2.
        int image = list->GetImageList()->AddDriveIcon(drives[number]);
        list->InsertItem(list->GetItemCount(), drives[number].displayName, image,
                         static_cast<LPARAM>(number));
    }
    // The home folder comes first whatever its name: it is what most people look at. Its
    // number follows the drives', which keep theirs.
    DriveInfo home;
    if (GetHomeFolderEntry(drives, home)) {
        drives.push_back(home);
        int image = list->GetImageList()->AddDriveIcon(home);
        // A sorting list would place the new row by name and ignore the index 0. The style is
        // taken off for this one insertion and put back only if it was set. After three drives,
        // numbered 0 to 2, home gets number 3.
        const bool sorted = list->ModifyStyle(LVS_SORTASCENDING, 0);
        list->InsertItem(0, home.displayName, image, static_cast<LPARAM>(drives.size() - 1));
        if (sorted)
            list->ModifyStyle(0, LVS_SORTASCENDING);
    }
    FitListWidth(list);
    // From the keyboard the first Down selects the first row and Return takes it.
    list->SetFocus();
    // False tells the dialog manager that the focus has been set here; true would let it choose
    // the control itself.
    return false;
}

void CDriveDialog::FitListWidth(CListCtrl* list) {
    CRect listRect, dialogRect;
    list->GetWindowRect(&listRect);
    GetWindowRect(&dialogRect);
    // Nine tenths of the screen at most, which leaves room for the window's frame.
    const int room = GetSystemMetrics(SM_CXMAXIMIZED) * 9 / 10 - dialogRect.Width();
    // A list 300 wide that needs 420, in a dialog of 400 with 900 allowed, gives min(120, 500) =
    // 120: the dialog becomes 520 wide and moves 60 to the left, which keeps its centre. A
    // negative room or a list that already fits changes nothing.
    const int grow = std::min(list->GetFittingWidth() - listRect.Width(), room);
    if (grow <= 0)
        return;
    SetWindowPos(nullptr, dialogRect.left - grow / 2, dialogRect.top, dialogRect.Width() + grow,
                 dialogRect.Height(), SWP_NOZORDER);
    // The list takes the new width; the buttons keep their places from the right edge.
    for (CWnd* child : Children()) {
        // SetWindowPos takes a child's place in client coordinates, while GetWindowRect answers in
        // screen coordinates. Both the rectangle and the conversion are read after the dialog has
        // moved, so they agree.
        CRect r;
        child->GetWindowRect(&r);
        CPoint origin(r.left, r.top);
        ScreenToClient(&origin);
        // The two buttons below the list share its width, as they do before; the compare
        // button spans it.
        const int id = child->GetDlgCtrlID();
        // The two halves must add up to grow even when it is odd: for 121 the folder button widens
        // by 60, and the scan file button moves by 60 and widens by 61.
        if (child == list || id == kCompareScanFileId)
            child->SetWindowPos(nullptr, 0, 0, r.Width() + grow, r.Height(),
                                SWP_NOZORDER | SWP_NOMOVE);
        else if (id == kOpenFolderId)
            child->SetWindowPos(nullptr, 0, 0, r.Width() + grow / 2, r.Height(),
                                SWP_NOZORDER | SWP_NOMOVE);
        else if (id == kOpenScanFileId)
            child->SetWindowPos(nullptr, origin.x + grow / 2, origin.y, r.Width() + grow - grow / 2,
                                r.Height(), SWP_NOZORDER);
        else
            child->SetWindowPos(nullptr, origin.x + grow, origin.y, 0, 0,
                                SWP_NOZORDER | SWP_NOSIZE);
    }
}

int CDriveDialog::SelectedDrive(const CListCtrl* list) const {
    // No selection and several selected rows both give -1, which OnOK and the double click take as
    // a reason to stay open.
    if (list->GetSelectedCount() != 1)
        return -1;
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemState(i, LVIS_SELECTED) != 0)
            return static_cast<int>(list->GetItemData(i));
    return -1;
}

void CDriveDialog::OnOK() {
    CListCtrl* list = GetDriveList();
    if (list == nullptr) {
        // Without a list nothing could ever be selected, so the dialog ends as if cancelled
        // instead of staying open.
        EndDialog(-1);
        return;
    }
    int drive = SelectedDrive(list);
    if (drive >= 0)
        EndDialog(drive);
}

void CDriveDialog::OnCancel() {
    EndDialog(-1);
}

void CDriveDialog::OnDblclkDriveList() {
    CListCtrl* list = GetDriveList();
    if (list == nullptr)
        return;
    int drive = SelectedDrive(list);
    if (drive >= 0)
        EndDialog(drive);
}

bool CDriveDialog::OnNotify(UINT id, int code) {
    if (id == static_cast<UINT>(kDriveListId) && code == NM_DBLCLK) {
        OnDblclkDriveList();
        return true;
    }
    return CDialog::OnNotify(id, code);
}

bool CDriveDialog::OnCommand(UINT id) {
    if (id == static_cast<UINT>(kOpenScanFileId)) {
        OnOpenScanFile();
        return true;
    }
    if (id == static_cast<UINT>(kOpenFolderId)) {
        OnOpenFolder();
        return true;
    }
    if (id == static_cast<UINT>(kCompareScanFileId)) {
        OnCompareScanFile();
        return true;
    }
    return CDialog::OnCommand(id);
}

void CDriveDialog::OnOpenScanFile() {
    CFileDialog chooser("Open Scan File", "Scan files (*.json *.json.gz *.gz)");
    if (chooser.DoModal(this) != IDOK)
        return;
    // Stored before the dialog ends; a cancelled chooser returns earlier and leaves the former
    // path as it was.
    scanFilePath = chooser.GetPathName();
    EndDialog(kScanFileChosen);
}

void CDriveDialog::OnOpenFolder() {
    CFileDialog chooser("Open Folder", std::string(), CFileDialog::Kind::Folder);
    if (chooser.DoModal(this) != IDOK)
        return;
    folderPath = chooser.GetPathName();
    EndDialog(kFolderChosen);
}

void CDriveDialog::OnCompareScanFile() {
    CFileDialog chooser("Compare With Scan File", "Scan files (*.json *.json.gz *.gz)");
    if (chooser.DoModal(this) != IDOK)
        return;
    // This is the same field that OnOpenScanFile fills; only the result tells the caller what the
    // file is for.
    scanFilePath = chooser.GetPathName();
    EndDialog(kCompareFileChosen);
}

std::string CDriveDialog::RootPathOf(int drive) const {
    // The negative results, such as kFolderChosen, also end here and give an empty path, as does
    // any number before the dialog has run.
    if (drive < 0 || static_cast<std::size_t>(drive) >= drives.size())
        return std::string();
    return DriveRootPath(drives[static_cast<std::size_t>(drive)].mountPoint);
}
