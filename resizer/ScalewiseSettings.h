#pragma once

// Scalewise's settings file "Scalewise.INI" as one table: every key in the order it is written,
// with its section, kind, the value used when the key is missing and the range a value read
// from the file is brought into. The resize defaults, the command line's defaults and ranges
// and the window's boxes all come from these rows.

#include "SettingsKeys.h"

#include <climits>
#include <span>
#include <stdexcept>
#include <string_view>

namespace quarn {
class TQuarnIniFile;
}

namespace scalewise {

struct TResizeSettings;

inline constexpr quarn::TSettingKey ScalewiseSettingKeys[] = {
    // Window placement; a position may lie left of or above the first screen.
    {"WindowState", "Left", quarn::TSettingKind::Integer, 50, INT_MIN, INT_MAX},
    {"WindowState", "Top", quarn::TSettingKind::Integer, 50, INT_MIN, INT_MAX},
    {"WindowState", "Width", quarn::TSettingKind::Integer, 900, 1, INT_MAX},
    {"WindowState", "Height", quarn::TSettingKind::Integer, 850, 1, INT_MAX},
    // The five resize modes, applied in this order: the last one that is on wins.
    {"Resize", "radXDecrease", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"Resize", "radXIncrease", quarn::TSettingKind::Boolean, 0, 0, 1},
    {"Resize", "radSameHeight", quarn::TSettingKind::Boolean, 0, 0, 1},
    {"Resize", "radSameWidth", quarn::TSettingKind::Boolean, 0, 0, 1},
    {"Resize", "radSameSize", quarn::TSettingKind::Boolean, 0, 0, 1},
    {"WindowState", "Maximized", quarn::TSettingKind::Boolean, 0, 0, 1},
    // The index of the active page among the five the page list holds (two are never shown).
    {"WindowState", "Last_used_tab", quarn::TSettingKind::Integer, 1, 0, 4},
    // Days between automatic update checks; 0 turns them off.
    {"Updates", "spnAutoUpdate", quarn::TSettingKind::Integer, 4, 0, 365},
    // The day of the last update check; without one a check is due at once.
    {"Updates", "LastCheck", quarn::TSettingKind::Text, 0, 0, 0, u""},
    {"Settings", "trkQuality", quarn::TSettingKind::Integer, 74, 5, 95},
    {"Settings", "spnHideHint", quarn::TSettingKind::Integer, 3100, 800, 20000},
    {"Settings", "spnOpacity", quarn::TSettingKind::Integer, 255, 30, 255},
    {"Settings", "spnWidth", quarn::TSettingKind::Integer, 200, 10, 20000},
    // An index into the filter table; 6 is "B-Spline".
    {"Settings", "cmbResampleQ", quarn::TSettingKind::Integer, 6, 0, 6},
    // The fixed side of the same-width and same-height modes has no limits: the job refuses a
    // side below one pixel with a log line.
    {"Settings", "spnWH", quarn::TSettingKind::Integer, 600, INT_MIN, INT_MAX},
    {"Settings", "spnRound", quarn::TSettingKind::Integer, 2, 1, 10},
    // Stored as one tenths digit; the box itself also takes -1 and 10 for the roll-over.
    {"Settings", "spnZecimal", quarn::TSettingKind::Integer, 0, 0, 9},
    {"Settings", "chkPreview", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"Settings", "chkTrayIcon", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"Settings", "chkSkins", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"Settings", "chkSounds", quarn::TSettingKind::Boolean, 0, 0, 1},
    {"Settings", "radHintsOff", quarn::TSettingKind::Boolean, 0, 0, 1},
    {"Settings", "radHintsTooltips", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"Settings", "radHintsStatBar", quarn::TSettingKind::Boolean, 0, 0, 1},
    {"Settings", "chkAutoStartUp", quarn::TSettingKind::Boolean, 0, 0, 1},
    {"Settings", "chkProtect", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"Settings", "chkOverwrite", quarn::TSettingKind::Boolean, 1, 0, 1},
    // Whether the output keeps the source's EXIF data and colour profile.
    {"Settings", "chkKeepMetadata", quarn::TSettingKind::Boolean, 1, 0, 1},
    // The folder box's text; the default is the program's folder, known only at run time.
    {"Settings", "LastPath", quarn::TSettingKind::Text, 0, 0, 0, nullptr},
};

// The height box of the same-size mode is not stored: it starts at this default every time
// the program starts. The row gives its default and range in the same form as the table's.
inline constexpr quarn::TSettingKey HeightBox{"Settings", "spnHeight", quarn::TSettingKind::Integer,
                                              10, 10, 20000};

// The tenths box steps one past each end so that its change reaction can roll over into the
// whole-part box.
inline constexpr int ZecimalBoxMinimum = -1;
inline constexpr int ZecimalBoxMaximum = 10;

// The row of `key`, looked up while compiling: a key the table lacks does not compile.
consteval const quarn::TSettingKey &ScalewiseSetting(std::string_view section, std::string_view key)
{
    for (const quarn::TSettingKey &row : ScalewiseSettingKeys) {
        if (section == row.Section && key == row.Key)
            return row;
    }
    throw std::logic_error("Scalewise has no such setting");
}

// The row of `key` in `section` (compared as written), or nullptr.
const quarn::TSettingKey *FindScalewiseSetting(std::string_view section, std::string_view key);

// `value` made fit for the row's control: Booleans become 0 or 1 and integers are held within
// their range, except the filter index, which gives its default when it names no filter (a
// filter list without a selection would leave the job without a filter).
int SettingIntoRange(const quarn::TSettingKey &row, int value);

// An Integer or Boolean row's value in `file`: the default when the key is missing or is no
// number, brought into range by SettingIntoRange.
int ReadSettingValue(const quarn::TQuarnIniFile &file, const quarn::TSettingKey &row);
// Writes an Integer or Boolean row's value (a Boolean as 1 or 0) under its section and key.
void WriteSettingValue(quarn::TQuarnIniFile &file, const quarn::TSettingKey &row, int value);

// The resize settings stored in `file`, each missing or unreadable value replaced by its
// default. The mode keys are applied in table order and the last one that is on wins; with all
// five off no mode is chosen. The not stored values (the same-size height, "Add filter name at
// the image name") keep their defaults.
TResizeSettings ReadResizeSettings(const quarn::TQuarnIniFile &file);

} // namespace scalewise
