// The program's toolbar resources by number: the command of each button in order (0 for a
// separator), its caption, and the bitmap that holds the button images side by side.
#pragma once

struct ToolBarItem {
    unsigned int command; // 0: a separator
    const char* caption;  // what the button's image says; null for a separator
};

struct ToolBarResource {
    int id;
    int bitmapId;
    int imageWidth;
    int imageHeight;
    const ToolBarItem* items;
    int itemCount;
};

// Null when there is no toolbar with that number.
const ToolBarResource* FindToolBarResource(int id);
