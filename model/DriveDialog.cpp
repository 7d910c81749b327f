#include "model/DriveDialog.h"

#include "platform/ImageList.h"
#include "platform/ListCtrl.h"

#include <memory>

QM_IMPLEMENT_DYNAMIC(CDriveDialog, CDialog, 0xFFFF)

CDriveDialog::CDriveDialog() : CDialog(kTemplateId) {}

CDriveDialog::~CDriveDialog() = default;

CListCtrl* CDriveDialog::GetDriveList() const {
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
    list->SetImageList(std::move(images));
    for (std::size_t number = 0; number < drives.size(); ++number) {
        int image = list->GetImageList()->AddDriveIcon(drives[number]);
        list->InsertItem(list->GetItemCount(), drives[number].displayName, image,
                         static_cast<LPARAM>(number));
    }
    return true;
}

int CDriveDialog::SelectedDrive(const CListCtrl* list) const {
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

std::string CDriveDialog::RootPathOf(int drive) const {
    if (drive < 0 || static_cast<std::size_t>(drive) >= drives.size())
        return std::string();
    return DriveRootPath(drives[static_cast<std::size_t>(drive)].mountPoint);
}
