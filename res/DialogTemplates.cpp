/*
 * Lays out the program's four dialogs as constant tables and hands one out by its resource number.
 * FindDialogTemplate walks kTemplates, and the row it returns leads on to the dialog's controls
 * through a pointer and a count. All of it is constexpr data, so a lookup needs no set-up and
 * shares no changeable state. Control ids hold within one dialog alone: 1001 is a text in 105 and
 * a button in 104, so an id says nothing without its dialog.
 */
#include "res/DialogTemplates.h"

#include <iterator>

namespace {
// The base of every control's style below, directly or through kDropList and kCheckBox; it comes
// to 0x50000000. The dialogs themselves take WS_POPUP instead of WS_CHILD.
constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;

// 105: the progress window of a drive scan.
constexpr DlgItemTemplate kScanProgressItems[] = {
    {DlgItemKind::PushButton, 2, "Cancel", 185, 24, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {DlgItemKind::Static, IDC_STATIC, "Files found:", 103, 21, 46, 8, kChild | SS_LEFT},
    {DlgItemKind::Static, IDC_STATIC, "Folders found:", 103, 30, 46, 8, kChild | SS_LEFT},
    {DlgItemKind::Static, 1001, "", 7, 4, 228, 9, kChild | SS_LEFT | SS_PATHELLIPSIS},
    {DlgItemKind::Static, 1002, "0", 153, 21, 30, 8, kChild | SS_LEFT},
    {DlgItemKind::Static, 1003, "0", 153, 30, 30, 8, kChild | SS_LEFT},
    {DlgItemKind::ProgressBar, 1011, "", 7, 44, 228, 6, kChild | WS_BORDER},
};

// 104: the drive picker; below the drives, any folder or a scan file made elsewhere instead of
// a drive, and an earlier scan file to compare the shown map with.
constexpr DlgItemTemplate kDrivePickerItems[] = {
    {DlgItemKind::PushButton, 1, "OK", 101, 155, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {DlgItemKind::PushButton, 2, "Cancel", 46, 155, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {DlgItemKind::ListView, 1000, "", 6, 5, 145, 110,
     kChild | WS_BORDER | WS_TABSTOP | LVS_SMALLICON | LVS_SINGLESEL | LVS_SORTASCENDING |
         LVS_AUTOARRANGE},
    {DlgItemKind::PushButton, 1002, "Open Folder...", 6, 119, 70, 14,
     kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {DlgItemKind::PushButton, 1001, "Open Scan File...", 81, 119, 70, 14,
     kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {DlgItemKind::PushButton, 1003, "Compare With Scan File...", 6, 136, 145, 14,
     kChild | WS_TABSTOP | BS_PUSHBUTTON},
};

// 119: the settings.
constexpr std::uint32_t kDropList = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// The low style bits mean something only together with the item's kind: 0x0003 is BS_AUTOCHECKBOX
// here, CBS_DROPDOWNLIST in kDropList and SS_ICON in the about box. Pairing this style with
// another kind would select something else.
constexpr std::uint32_t kCheckBox = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
// The drop-down lists may reach past the dialog's edge, as their height counts the open list: 1009
// starts at 7 and is 143 high, so it ends at 150 in a dialog 122 high. Every other control has to
// fit inside.
constexpr DlgItemTemplate kSettingsItems[] = {
    {DlgItemKind::ComboBox, 1006, "", 45, 7, 72, 85, kDropList},
    {DlgItemKind::ComboBox, 1009, "", 176, 7, 72, 143, kDropList},
    {DlgItemKind::CheckBox, 1007, "Animated Zoom In / Zoom Out", 15, 79, 112, 10, kCheckBox},
    {DlgItemKind::CheckBox, 1008, "Auto Rescan on Delete", 15, 91, 90, 10, kCheckBox},
    {DlgItemKind::TrackBar, 1010, "", 48, 55, 205, 22,
     kChild | WS_TABSTOP | TBS_AUTOTICKS | TBS_TOP},
    {DlgItemKind::PushButton, 1, "OK", 148, 101, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {DlgItemKind::PushButton, 2, "Cancel", 203, 101, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {DlgItemKind::Static, IDC_STATIC, "Density:", 17, 9, 26, 8, kChild | SS_LEFT},
    {DlgItemKind::Static, IDC_STATIC, "File Colors:", 130, 9, 35, 8, kChild | SS_LEFT},
    {DlgItemKind::Static, IDC_STATIC, "Layout Bias:", 6, 60, 40, 8, kChild | SS_LEFT},
    {DlgItemKind::Static, IDC_STATIC, "Horz", 49, 46, 16, 8, kChild | SS_LEFT},
    {DlgItemKind::Static, IDC_STATIC, "Vert", 237, 46, 14, 8, kChild | SS_LEFT},
    {DlgItemKind::Static, IDC_STATIC, "Equal", 141, 46, 19, 8, kChild | SS_LEFT},
    {DlgItemKind::ComboBox, 1011, "", 176, 23, 72, 142, kDropList},
    {DlgItemKind::Static, IDC_STATIC, "Folder Colors:", 130, 26, 44, 8, kChild | SS_LEFT},
    {DlgItemKind::CheckBox, 1012, "Disable \"Delete\" Command", 15, 104, 102, 10, kCheckBox},
};

// 102: the about box; the icon item names its picture by resource number.
constexpr DlgItemTemplate kAboutItems[] = {
    {DlgItemKind::Static, IDC_STATIC, "100", 11, 17, 20, 20, kChild | SS_ICON},
    {DlgItemKind::Static, IDC_STATIC, "Quiltmapper Version 1.3.5", 40, 21, 119, 8,
     kChild | SS_LEFT | SS_NOPREFIX},
    {DlgItemKind::PushButton, 1, "OK", 178, 7, 32, 14,
     kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON},
};

// Rows follow the field order of DlgTemplate. Each dialog has DS_CENTER, so the zero positions
// have no effect. std::size takes the item count from the array, so a control added above is
// counted without a change here. 105 alone leaves out WS_SYSMENU, which gives a caption its close
// box; its Cancel button remains.
constexpr DlgTemplate kTemplates[] = {
    {102, "About Quiltmapper", 0, 0, 217, 55, "MS Sans Serif", 8,
     DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | DS_CENTER | WS_POPUP | WS_VISIBLE | WS_CAPTION |
         WS_SYSMENU,
     0, kAboutItems, std::size(kAboutItems)},
    {104, "Select Drive to View", 0, 0, 157, 173, "MS Sans Serif", 8,
     DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | DS_CENTER | DS_SETFOREGROUND | WS_POPUP | WS_VISIBLE |
         WS_CAPTION | WS_SYSMENU,
     0, kDrivePickerItems, std::size(kDrivePickerItems)},
    {105, "Scanning Disk...", 0, 0, 242, 54, "MS Sans Serif", 8,
     DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | DS_CENTER | DS_SETFOREGROUND | WS_POPUP | WS_VISIBLE |
         WS_CAPTION,
     WS_EX_TOOLWINDOW, kScanProgressItems, std::size(kScanProgressItems)},
    {119, "Quiltmapper Settings", 0, 0, 260, 122, "MS Sans Serif", 8,
     DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | DS_CENTER | WS_POPUP | WS_VISIBLE | WS_CAPTION |
         WS_SYSMENU,
     0, kSettingsItems, std::size(kSettingsItems)},
};
} // namespace

// The result points into the static table: it stays valid for the whole run and the caller must
// not free it. 104 gives the second row; 103, a picture and toolbar number, gives null.
const DlgTemplate* FindDialogTemplate(unsigned int id) {
    // The loop variable has to be a reference, since its address is returned; the address of a
    // copy would dangle.
    for (const DlgTemplate& t : kTemplates)
        if (t.id == id)
            return &t;
    return nullptr;
}
