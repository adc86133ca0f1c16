#pragma once

// A program's settings as one table: where each value lives in the settings file, its kind,
// the value used when the key is missing, and the range a value read from the file is brought
// into. The window, the settings file and a command line all read the same rows; a key that
// names a control is spelled like the control's object name.

#include <QString>

#include <algorithm>
#include <span>
#include <string_view>

namespace quarn {

enum class TSettingKind { Integer, Boolean, Text };

struct TSettingKey {
    const char *Section;
    const char *Key;
    TSettingKind Kind;
    // Integer and Boolean keys (a Boolean as 0 or 1); unused for Text.
    int Default = 0;
    int Minimum = 0;
    int Maximum = 0;
    // Text keys: the default; nullptr when the program supplies it at run time.
    const char16_t *TextDefault = nullptr;
};

// The row of `key` in `section`; nullptr when the table has none.
inline const TSettingKey *FindSettingKey(std::span<const TSettingKey> table, std::string_view section,
                                         std::string_view key)
{
    const auto found = std::find_if(table.begin(), table.end(), [&](const TSettingKey &row) {
        return section == row.Section && key == row.Key;
    });
    return found == table.end() ? nullptr : &*found;
}

// `value` brought into the row's range (Integer), or to 0/1 (Boolean: any non-zero is true).
inline int BringIntoRange(const TSettingKey &row, int value)
{
    if (row.Kind == TSettingKind::Boolean)
        return value != 0 ? 1 : 0;
    if (row.Kind == TSettingKind::Integer && row.Minimum <= row.Maximum)
        return std::clamp(value, row.Minimum, row.Maximum);
    return value;
}

} // namespace quarn
