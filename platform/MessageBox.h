// AfxMessageBox: the program's message box, run modally over the application's main window
// (disabled meanwhile, as under a modal dialog), captioned with the application's name or,
// when it gives none, the program file's name without its extension.
#pragma once

#include "platform/Dialog.h"
#include "platform/Types.h"

// Buttons: the box always has the one OK button.
constexpr UINT MB_OK = 0x00000000;
// Icons.
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;

// Shows `text`, and `detail` (may be null) as a second, smaller line below it, with the icon of
// `type`; without one the box shows the exclamation (warning) icon. Returns IDOK when the box
// has closed, 0 when no box could be shown.
int AfxMessageBox(const char* text, UINT type = MB_OK, const char* detail = nullptr);
