// Styles of dialogs and of the controls in dialog templates, and the id of a control that is
// never addressed. Plain numbers, as the window system defines them.
#pragma once

#include "platform/Types.h"

// Dialog styles.
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_CENTER = 0x0800;

// Styles every control may have.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;

// Static text.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ICON = 0x0003; // the text is the number of the picture to show
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_TYPEMASK = 0x001F;
// A text too long for the control is shortened in the middle, with an ellipsis, so that its
// beginning and its end (a path's last folders) both show; the window text stays whole.
constexpr DWORD SS_PATHELLIPSIS = 0x8000;

// Buttons: push buttons and check boxes.
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_TYPEMASK = 0x000F;

// Check states.
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

// Combo boxes.
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr int CB_ERR = -1;

// Track bars.
constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_TOP = 0x0004;
constexpr DWORD TBS_BOTH = 0x0008;

// Progress bars.
constexpr DWORD PBS_SMOOTH = 0x0001;

// The id of labels and other controls that nobody addresses.
constexpr int IDC_STATIC = -1;

// List views.
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SORTASCENDING = 0x0010;
constexpr DWORD LVS_AUTOARRANGE = 0x0100;

// Notifications a control sends to its parent's OnNotify.
constexpr int NM_DBLCLK = -3;
