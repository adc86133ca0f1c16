/*
 * Reads and writes the Integer and Boolean rows of Scalewise's settings table through the ini file
 * and rebuilds a TResizeSettings from that file. Every read value passes through SettingIntoRange.
 * A filter index outside its range is replaced by the row's default, and every other row is handed
 * to quarn's BringIntoRange. ReadResizeSettings starts from the defaults, clears the mode and then
 * lets each mode key that reads as on overwrite it in table order, before reading the remaining
 * stored fields one row at a time.
 */
#include "ScalewiseSettings.h"

#include "QuarnIniFile.h"
#include "ResizeSettings.h"

namespace scalewise {

namespace {

QString SectionOf(const quarn::TSettingKey &row)
{
    return QString::fromLatin1(row.Section);
}

QString KeyOf(const quarn::TSettingKey &row)
{
    return QString::fromLatin1(row.Key);
}

} // namespace

const quarn::TSettingKey *FindScalewiseSetting(std::string_view section, std::string_view key)
{
    return quarn::FindSettingKey(ScalewiseSettingKeys, section, key);
}

int SettingIntoRange(const quarn::TSettingKey &row, int value)
{
    // The filter index is the one integer whose out-of-range values have no nearest meaning:
    // index 7 is not "almost Mitchell".
    constexpr const quarn::TSettingKey &filter = ScalewiseSetting("Settings", "cmbResampleQ");
    // Example: the filter row's range is 0 to 6, so a stored -1 gives the default 6 rather than 0.
    if (std::string_view(row.Section) == filter.Section && std::string_view(row.Key) == filter.Key &&
        (value < row.Minimum || value > row.Maximum))
        return row.Default;
    return quarn::BringIntoRange(row, value);
}

int ReadSettingValue(const quarn::TQuarnIniFile &file, const quarn::TSettingKey &row)
{
    // A Boolean is read as bool and turned into 1 or 0 before the range step, with the row's
    // default used when the key is absent.
    const int value = row.Kind == quarn::TSettingKind::Boolean
                          ? (file.ReadBool(SectionOf(row), KeyOf(row), row.Default != 0) ? 1 : 0)
                          : file.ReadInteger(SectionOf(row), KeyOf(row), row.Default);
    return SettingIntoRange(row, value);
}

void WriteSettingValue(quarn::TQuarnIniFile &file, const quarn::TSettingKey &row, int value)
{
    // A Boolean row is written from any non-zero value as true, matching how it is read back.
    if (row.Kind == quarn::TSettingKind::Boolean)
        file.WriteBool(SectionOf(row), KeyOf(row), value != 0);
    else
        file.WriteInteger(SectionOf(row), KeyOf(row), value);
}

TResizeSettings ReadResizeSettings(const quarn::TQuarnIniFile &file)
{
    TResizeSettings settings;
    // The mode is cleared first so that a file with every mode key off leaves no mode instead of
    // keeping the default one.
    settings.Mode.reset();
    for (const quarn::TSettingKey &row : ScalewiseSettingKeys) {
        for (const TResizeModeInfo &mode : ResizeModes) {
            // The outer loop follows table order. With radXDecrease and radSameSize both on,
            // radSameSize comes later in the table and wins.
            if (std::string_view(row.Key) == mode.SettingKey && ReadSettingValue(file, row) != 0)
                settings.Mode = mode.Mode;
        }
    }

    // Each field below reads its own row by section and key; a row missing from the table would
    // not compile.
    const auto read = [&file](const quarn::TSettingKey &row) { return ReadSettingValue(file, row); };
    // Height and AddFilterName are not stored and keep the values of a fresh TResizeSettings.
    settings.Round = read(ScalewiseSetting("Settings", "spnRound"));
    settings.Zecimal = read(ScalewiseSetting("Settings", "spnZecimal"));
    settings.Width = read(ScalewiseSetting("Settings", "spnWidth"));
    settings.WH = read(ScalewiseSetting("Settings", "spnWH"));
    settings.FilterIndex = read(ScalewiseSetting("Settings", "cmbResampleQ"));
    settings.Quality = read(ScalewiseSetting("Settings", "trkQuality"));
    settings.ShowPreview = read(ScalewiseSetting("Settings", "chkPreview")) != 0;
    settings.Protect = read(ScalewiseSetting("Settings", "chkProtect")) != 0;
    settings.Overwrite = read(ScalewiseSetting("Settings", "chkOverwrite")) != 0;
    settings.KeepMetadata = read(ScalewiseSetting("Settings", "chkKeepMetadata")) != 0;
    return settings;
}

} // namespace scalewise
