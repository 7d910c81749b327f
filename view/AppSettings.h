// AppSettings: the seven user settings, held by the application object and read directly by
// every part that needs them. They persist in the per-user settings store of organisation
// "Vornic", application "Quiltmapper", group "1.3", one integer value per field under the
// field's name.
#pragma once

#include <cstdint>

// The member initializers are the defaults of a first run.
struct AppSettings {
    std::int32_t density = 0;        // -3 (fewest files) .. 3 (most files)
    std::int32_t file_color = 0;     // colour scheme of files, 0 .. 11
    std::int32_t folder_color = 0;   // colour scheme of folders, 0 .. 11
    std::int32_t auto_rescan = 0;    // rescan the drive after a delete
    std::int32_t animated_zoom = 1;  // animate zooming
    std::int32_t disable_delete = 0; // the delete command is off
    std::int32_t bias = 0;           // -20 (horizontal cuts) .. 20 (vertical cuts)

    // Sets the defaults, reads every stored value over them and brings each field into its
    // range. A missing or unreadable store, or a missing or non-integer value, leaves the
    // default; nothing is reported.
    void Load();
    // Writes all seven fields. False when the store could not be written; the fields keep
    // their values either way and nothing is reported to the user.
    bool Save() const;
};
