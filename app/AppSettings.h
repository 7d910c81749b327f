// AppSettings: the seven user settings, held by the application object and read directly by
// every part that needs them. Load and Save are built with the settings store.
#pragma once

#include <cstdint>

struct AppSettings {
    std::int32_t density = 0;        // -3 (fewest files) .. 3 (most files)
    std::int32_t file_color = 0;     // colour scheme of files, 0 .. 11
    std::int32_t folder_color = 0;   // colour scheme of folders, 0 .. 11
    std::int32_t auto_rescan = 0;    // rescan the drive after a delete
    std::int32_t animated_zoom = 0;  // animate zooming
    std::int32_t disable_delete = 0; // the delete command is off
    std::int32_t bias = 0;           // -20 (horizontal cuts) .. 20 (vertical cuts)
};
