// Command identifiers of the toolbar, the view's context menu and the system menu, and the
// numbers of the program's resources. They live with the resources, whose toolbar table lists
// them, so that every layer above can name them.
#pragma once

constexpr unsigned int ID_FILE_OPEN = 57601; // 0xE101
constexpr unsigned int ID_RESCAN_DRIVE = 40002;
constexpr unsigned int ID_RESCAN_FOLDER = 40007;
constexpr unsigned int ID_SHOW_FREE_SPACE = 40003;
constexpr unsigned int ID_ZOOM_IN = 40004;
constexpr unsigned int ID_ZOOM_OUT = 40005;
constexpr unsigned int ID_ZOOM_FULL = 40006;
constexpr unsigned int ID_RUN_OPEN = 40013;
constexpr unsigned int ID_DELETE = 40014;
constexpr unsigned int ID_SETTINGS = 40017;
constexpr unsigned int ID_SHOW_GROWTH = 40020;
constexpr unsigned int ID_APP_ABOUT = 57664; // 0xE140

// Resources.
constexpr unsigned int IDR_MAINFRAME = 100; // the program's icon
constexpr unsigned int IDR_TOOLBAR = 103;   // toolbar buttons and their bitmap
