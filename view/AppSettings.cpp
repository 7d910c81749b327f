/*
 * Load and Save walk one table that pairs stored names with member pointers, so both use the same
 * name for a field. Load starts from the defaults, overlays the stored values, then brings them
 * into range. Save writes the fields as they stand, without range checks.
 */
#include "view/AppSettings.h"

#include "platform/ProfileStore.h"

#include <algorithm>

namespace {

// A new setting needs a row in kFields to be stored at all, and its own range step in Load.
struct Field {
    const char* name;
    std::int32_t AppSettings::*member;
};

// In the order the values are read and written.
constexpr Field kFields[] = {
    {"density", &AppSettings::density},
    {"file_color", &AppSettings::file_color},
    {"folder_color", &AppSettings::folder_color},
    {"auto_rescan", &AppSettings::auto_rescan},
    {"animated_zoom", &AppSettings::animated_zoom},
    {"disable_delete", &AppSettings::disable_delete},
    {"bias", &AppSettings::bias},
};

CProfileStore OpenStore() {
    return CProfileStore("Vornic", "Quiltmapper", "1.3");
}

// 12 becomes 0, not 11: the numbers name choices, so the nearest one means nothing.
std::int32_t ColorScheme(std::int32_t value) {
    return value >= 0 && value <= 11 ? value : 0;
}

std::int32_t Flag(std::int32_t value) {
    return value != 0 ? 1 : 0;
}

} // namespace

void AppSettings::Load() {
    *this = AppSettings{};

    CProfileStore store = OpenStore();
    for (const Field& field : kFields)
        store.ReadInt(field.name, this->*field.member);

    // Density and bias are clamped to their ends; an unknown colour scheme falls back to the
    // first one.
    density = std::clamp(density, -3, 3);
    file_color = ColorScheme(file_color);
    folder_color = ColorScheme(folder_color);
    auto_rescan = Flag(auto_rescan);
    animated_zoom = Flag(animated_zoom);
    disable_delete = Flag(disable_delete);
    bias = std::clamp(bias, -20, 20);
}

bool AppSettings::Save() const {
    CProfileStore store = OpenStore();
    for (const Field& field : kFields)
        store.WriteInt(field.name, this->*field.member);
    return store.Save();
}
