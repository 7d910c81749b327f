// Styles of windows, of dialogs and of the controls in dialog templates, and the id of a control
// that is never addressed. Plain numbers, as the window system defines them; the templates are
// written in them and the platform layer takes them from here.
#pragma once

#include <cstdint>

// Window styles.
constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_DISABLED = 0x08000000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr std::uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Extended window styles.
constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;
constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200;

// Dialog styles.
constexpr std::uint32_t DS_3DLOOK = 0x0004;
constexpr std::uint32_t DS_SETFONT = 0x0040;
constexpr std::uint32_t DS_MODALFRAME = 0x0080;
constexpr std::uint32_t DS_SETFOREGROUND = 0x0200;
constexpr std::uint32_t DS_CENTER = 0x0800;

// Styles every control may have.
constexpr std::uint32_t WS_GROUP = 0x00020000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;

// Static text.
constexpr std::uint32_t SS_LEFT = 0x0000;
constexpr std::uint32_t SS_CENTER = 0x0001;
constexpr std::uint32_t SS_RIGHT = 0x0002;
constexpr std::uint32_t SS_ICON = 0x0003; // the text is the number of the picture to show
constexpr std::uint32_t SS_NOPREFIX = 0x0080;
constexpr std::uint32_t SS_TYPEMASK = 0x001F;
// A text too long for the control is shortened in the middle, with an ellipsis, so that its
// beginning and its end (a path's last folders) both show; the window text stays whole.
constexpr std::uint32_t SS_PATHELLIPSIS = 0x8000;

// Buttons: push buttons and check boxes.
constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
constexpr std::uint32_t BS_AUTOCHECKBOX = 0x0003;
constexpr std::uint32_t BS_TYPEMASK = 0x000F;

// Check states.
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

// Combo boxes.
constexpr std::uint32_t CBS_DROPDOWNLIST = 0x0003;
constexpr std::uint32_t WS_VSCROLL = 0x00200000;
constexpr int CB_ERR = -1;

// Track bars.
constexpr std::uint32_t TBS_AUTOTICKS = 0x0001;
constexpr std::uint32_t TBS_TOP = 0x0004;
constexpr std::uint32_t TBS_BOTH = 0x0008;

// Progress bars.
constexpr std::uint32_t PBS_SMOOTH = 0x0001;

// The id of labels and other controls that nobody addresses.
constexpr int IDC_STATIC = -1;

// List views.
constexpr std::uint32_t LVS_SMALLICON = 0x0002;
constexpr std::uint32_t LVS_SINGLESEL = 0x0004;
constexpr std::uint32_t LVS_SORTASCENDING = 0x0010;
constexpr std::uint32_t LVS_AUTOARRANGE = 0x0100;

// Notifications a control sends to its parent's OnNotify.
constexpr int NM_DBLCLK = -3;
