#include "res/DialogTemplates.h"

#include <iterator>

namespace {
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// 105: the progress window of a drive scan.
constexpr DlgItemTemplate kScanProgressItems[] = {
    {DlgItemKind::PushButton, 2, "Cancel", 185, 24, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {DlgItemKind::Static, IDC_STATIC, "Files found:", 103, 21, 46, 8, kChild | SS_LEFT},
    {DlgItemKind::Static, IDC_STATIC, "Folders found:", 103, 30, 46, 8, kChild | SS_LEFT},
    {DlgItemKind::Static, 1001, "", 7, 4, 228, 9, kChild | SS_LEFT},
    {DlgItemKind::Static, 1002, "0", 153, 21, 30, 8, kChild | SS_LEFT},
    {DlgItemKind::Static, 1003, "0", 153, 30, 30, 8, kChild | SS_LEFT},
    {DlgItemKind::ProgressBar, 1011, "", 7, 44, 228, 6, kChild | WS_BORDER},
};

// 104: the drive picker.
constexpr DlgItemTemplate kDrivePickerItems[] = {
    {DlgItemKind::PushButton, 1, "OK", 61, 120, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {DlgItemKind::PushButton, 2, "Cancel", 6, 120, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {DlgItemKind::ListView, 1000, "", 6, 5, 105, 110,
     kChild | WS_BORDER | WS_TABSTOP | LVS_SMALLICON | LVS_SINGLESEL | LVS_SORTASCENDING |
         LVS_AUTOARRANGE},
};

constexpr DlgTemplate kTemplates[] = {
    {104, "Select Drive to View", 0, 0, 117, 138, "MS Sans Serif", 8,
     DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | DS_CENTER | DS_SETFOREGROUND | WS_POPUP | WS_VISIBLE |
         WS_CAPTION | WS_SYSMENU,
     0, kDrivePickerItems, std::size(kDrivePickerItems)},
    {105, "Scanning Disk...", 0, 0, 242, 54, "MS Sans Serif", 8,
     DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | DS_CENTER | DS_SETFOREGROUND | WS_POPUP | WS_VISIBLE |
         WS_CAPTION,
     WS_EX_TOOLWINDOW, kScanProgressItems, std::size(kScanProgressItems)},
};
} // namespace

const DlgTemplate* FindDialogTemplate(UINT id) {
    for (const DlgTemplate& t : kTemplates)
        if (t.id == id)
            return &t;
    return nullptr;
}
