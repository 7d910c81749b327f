#include "platform/Dialog.h"

QM_IMPLEMENT_DYNAMIC(CDialog, CWnd, 0xFFFF)

// Placeholder until dialogs from templates land.
CDialog::CDialog(UINT templateId) : m_templateId(templateId) {}
CDialog::~CDialog() = default;
bool CDialog::Create(UINT, CWnd*) {
    return false;
}
int CDialog::DoModal(CWnd*) {
    return IDCANCEL;
}
void CDialog::EndDialog(int result) {
    m_result = result;
}
bool CDialog::OnInitDialog() {
    return true;
}
void CDialog::OnOK() {
    EndDialog(IDOK);
}
void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}
