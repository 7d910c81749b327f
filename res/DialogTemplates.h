// The program's dialog templates by resource number: caption, size in dialog units, font and
// styles, and the controls in template order. Plain data; the platform layer builds the windows.
//
// Sizes and positions are in dialog units: a quarter of the dialog font's average character
// width horizontally, an eighth of its character height vertically. The dialog's size is that
// of its client area.
#pragma once

#include "res/DialogStyles.h"

#include <cstddef>

// The kinds of controls a template can hold.
enum class DlgItemKind {
    Static,      // a line of text
    PushButton,  // sends its id as a command to the dialog when pressed
    CheckBox,    // a box with a label, ticked and unticked by the user
    ComboBox,    // a drop-down list of texts; the height is that of the open list
    TrackBar,    // a slider over a range of whole numbers, with ticks
    ProgressBar, // a bar filled to a position in a range
    ListView,    // a list of items with small pictures
};

struct DlgItemTemplate {
    DlgItemKind kind;
    int id; // IDC_STATIC for controls nobody addresses
    const char* text;
    int x;
    int y;
    int cx;
    int cy;
    std::uint32_t style; // WS_CHILD and WS_VISIBLE included, as they should be
};

struct DlgTemplate {
    unsigned int id;
    const char* caption;
    int x; // position, unless DS_CENTER centres the dialog
    int y;
    int cx;
    int cy;
    const char* fontName;
    int pointSize;
    std::uint32_t style;
    std::uint32_t exStyle;
    const DlgItemTemplate* items;
    std::size_t itemCount;
};

// Null when the program has no dialog template with that number.
const DlgTemplate* FindDialogTemplate(unsigned int id);
