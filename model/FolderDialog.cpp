#include "model/FolderDialog.h"

QM_IMPLEMENT_DYNAMIC(CFolderDialog, CDialog, 0xFFFF)

// Placeholder until the progress dialog lands.
CFolderDialog::CFolderDialog() : CDialog(105) {}
CFolderDialog::~CFolderDialog() = default;
bool CFolderDialog::CreateModeless(CWnd* owner) {
    return Create(105, owner);
}
void CFolderDialog::Reset() {}
void CFolderDialog::Update(CFolderTree*) {}
void CFolderDialog::ShowFinal(CFolderTree*) {}
void CFolderDialog::OnCancel() {
    cancelled = 1;
    CDialog::OnCancel();
}
