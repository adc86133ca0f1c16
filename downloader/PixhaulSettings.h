#pragma once

// Pixhaul's settings file as one table, in the order the keys are written. The two minimum-size
// spin fields stand in two sections; both are read, and the "Download" values, read last, stay.

#include "SettingsKeys.h"

#include <array>
#include <cstddef>

namespace pixhaul {

inline constexpr char16_t SampleApiKey[] = u"5c1e7a90b3d24f68a0e9c7b21d3f4a56";

inline constexpr std::array<quarn::TSettingKey, 13> PixhaulSettingKeys = {{
    {"Window", "Top", quarn::TSettingKind::Integer, 100, -100000, 100000},
    {"Window", "Left", quarn::TSettingKind::Integer, 100, -100000, 100000},
    {"Window", "Height", quarn::TSettingKind::Integer, 450, 454, 100000},
    {"Window", "Width", quarn::TSettingKind::Integer, 840, 500, 100000},
    {"Search", "edtSearch", quarn::TSettingKind::Text, 0, 0, 0, u"autumn"},
    {"Search", "spnMinResWidth", quarn::TSettingKind::Integer, 1024, 1, 6000},
    {"Search", "spnMinResHeight", quarn::TSettingKind::Integer, 768, 1, 6000},
    {"Search", "chkResFilter", quarn::TSettingKind::Boolean, 0, 0, 1},
    // The output folder's default depends on where the program is installed.
    {"Download", "edtOutput", quarn::TSettingKind::Text, 0, 0, 0, nullptr},
    {"Download", "spnMinResWidth", quarn::TSettingKind::Integer, 800, 1, 6000},
    {"Download", "spnMinResHeight", quarn::TSettingKind::Integer, 600, 1, 6000},
    {"Download", "chkOverwrite", quarn::TSettingKind::Boolean, 0, 0, 1},
    {"Key", "APIKey", quarn::TSettingKind::Text, 0, 0, 0, SampleApiKey},
}};

// The rows in the order they are read at start-up: the window, the key, then the search and
// download values (the search section's height before its width).
inline constexpr std::array<std::size_t, 13> PixhaulReadOrder = {0, 1, 2, 3, 12, 4, 6, 5, 7, 8, 9, 10, 11};

} // namespace pixhaul
