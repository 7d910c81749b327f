/*
 * Only binds the dialog to its template; all behaviour comes from CDialog.
 */
#include "app/AboutDialog.h"

QM_IMPLEMENT_DYNAMIC(CAboutDialog, CDialog, 0xFFFF)

namespace {
constexpr UINT IDD_ABOUTBOX = 102;
}

CAboutDialog::CAboutDialog() : CDialog(IDD_ABOUTBOX) {}
CAboutDialog::~CAboutDialog() = default;
