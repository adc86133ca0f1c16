#pragma once

// Sortlane's settings file "Sortlane.ini" as one table: every key in the order it is written,
// with its section, kind, the value used when the key is missing and the range a value read
// from the file is brought into. A key is spelled like the control or command that edits it.
// The settings are read in another order than they are written (the window's placement and the
// panels come first, so the controls that follow see the window as it will be), given by
// SortlaneLoadOrder.

#include "SettingsKeys.h"

#include <QRect>

#include <array>
#include <climits>
#include <span>
#include <stdexcept>
#include <string_view>

namespace sortlane {

// A position may lie left of or above the first screen; a window side below 100 pixels cannot
// be used. The placement rows hold what the program shell reads and writes.
inline constexpr int FarthestWindowPosition = 1'000'000;
inline constexpr int SmallestWindowSide = 100;
// A button cannot be drawn with a negative height; there is no other bound.
inline constexpr int MaximumCategoryButtonHeight = 32767;
// The explorer and the categories panel are never narrower than this.
inline constexpr int PanelMinimumWidth = 20;
inline constexpr int MaximumPanelWidth = 100'000;
inline constexpr int MaximumThresholdSide = 100'000;

// The viewer a new installation offers; an empty field leaves the choice to the desktop.
inline constexpr char16_t DefaultViewer[] = u"/usr/bin/eog";

inline constexpr quarn::TSettingKey SortlaneSettingKeys[] = {
    // Position and size are written only while the window is not maximised.
    {"WindowState", "Left", quarn::TSettingKind::Integer, 50, -FarthestWindowPosition, FarthestWindowPosition},
    {"WindowState", "Top", quarn::TSettingKind::Integer, 50, -FarthestWindowPosition, FarthestWindowPosition},
    {"WindowState", "Width", quarn::TSettingKind::Integer, 750, SmallestWindowSide, FarthestWindowPosition},
    {"WindowState", "Height", quarn::TSettingKind::Integer, 550, SmallestWindowSide, FarthestWindowPosition},
    {"Settings", "chkTrayIcon", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"WindowState", "Maximized", quarn::TSettingKind::Boolean, 0, 0, 1},
    // A page that does not exist opens "Sort by name".
    {"WindowState", "Last_used_tab", quarn::TSettingKind::Integer, 1, -INT_MAX, INT_MAX},
    {"Settings", "spnHideHint", quarn::TSettingKind::Integer, 2800, 800, 20000},
    {"Settings", "spnOpacity", quarn::TSettingKind::Integer, 255, 30, 255},
    // The width of the categories panel in pixels.
    {"Settings", "pnlCategoriesLeft", quarn::TSettingKind::Integer, 140, PanelMinimumWidth, MaximumPanelWidth},
    // The preview's resampling filter, 1 (Box, fast) to 7 (Mitchell).
    {"Settings", "spnRsmplQlty", quarn::TSettingKind::Integer, 7, 1, 7},
    {"Settings", "spnCatBtnHeight", quarn::TSettingKind::Integer, 15, 0, MaximumCategoryButtonHeight},
    {"Settings", "chkSkins", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"Settings", "chkSounds", quarn::TSettingKind::Boolean, 0, 0, 1},
    {"Settings", "radHintsOff", quarn::TSettingKind::Boolean, 0, 0, 1},
    {"Settings", "radHintsTooltips", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"Settings", "radHintsStatBar", quarn::TSettingKind::Boolean, 0, 0, 1},
    {"Settings", "chkAutoStartUp", quarn::TSettingKind::Boolean, 0, 0, 1},
    {"Settings", "chkDelConfirm", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"Settings", "chkOverwrite", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"Settings", "edtViewer", quarn::TSettingKind::Text, 0, 0, 0, DefaultViewer},
    // The folder browsed at close, with trail; the default is the program's folder, known only
    // at run time.
    {"Settings", "LastPath", quarn::TSettingKind::Text, 0, 0, 0, nullptr},
    // The small-picture threshold.
    {"Settings", "spnWidth", quarn::TSettingKind::Integer, 1024, 1, MaximumThresholdSide},
    {"Settings", "spnHeight", quarn::TSettingKind::Integer, 768, 1, MaximumThresholdSide},
    // The panels on show: categories, explorer, bottom panel and the rename panel.
    {"Settings", "mnuViewCateg", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"Settings", "mnuViewExplorer", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"Settings", "mnuShowBtnPnl", quarn::TSettingKind::Boolean, 1, 0, 1},
    {"Settings", "actRename", quarn::TSettingKind::Boolean, 1, 0, 1},
};

inline constexpr std::size_t SortlaneSettingCount = std::size(SortlaneSettingKeys);

// The keys in the order they are read at start. Every key of the table appears once; the keys
// are unique across sections, so a key names its row.
inline constexpr std::array<const char *, SortlaneSettingCount> SortlaneLoadOrder = {
    "Last_used_tab", "Maximized", "Left", "Top", "Width", "Height",
    "spnHideHint", "spnOpacity", "spnRsmplQlty", "spnCatBtnHeight", "pnlCategoriesLeft",
    "mnuViewExplorer", "mnuViewCateg", "mnuShowBtnPnl", "actRename",
    "spnWidth", "spnHeight",
    "chkTrayIcon", "chkSkins", "chkSounds", "radHintsOff", "radHintsTooltips", "radHintsStatBar",
    "chkAutoStartUp", "chkDelConfirm", "chkOverwrite", "edtViewer",
    "LastPath",
};

// The row of `key`, looked up while compiling: a key the table lacks does not compile.
consteval const quarn::TSettingKey &SortlaneSetting(std::string_view key)
{
    for (const quarn::TSettingKey &row : SortlaneSettingKeys) {
        if (key == row.Key)
            return row;
    }
    throw std::logic_error("Sortlane has no such setting");
}

namespace detail {

consteval std::array<quarn::TSettingKey, SortlaneSettingCount> RowsInLoadOrder()
{
    std::array<quarn::TSettingKey, SortlaneSettingCount> rows{};
    for (std::size_t at = 0; at < SortlaneLoadOrder.size(); ++at) {
        for (std::size_t before = 0; before < at; ++before) {
            if (std::string_view(SortlaneLoadOrder[before]) == SortlaneLoadOrder[at])
                throw std::logic_error("a key is read twice");
        }
        rows[at] = SortlaneSetting(SortlaneLoadOrder[at]);
    }
    return rows;
}

} // namespace detail

// The table's rows in the order they are read.
inline constexpr std::array<quarn::TSettingKey, SortlaneSettingCount> SortlaneLoadRows = detail::RowsInLoadOrder();

// The row of `key` in `section` (compared as written), or nullptr.
const quarn::TSettingKey *FindSortlaneSetting(std::string_view section, std::string_view key);

// The window's designed bounds: left 624, top 181, a client area of 1011 x 764. They are cut to
// `available` (a screen's available area) and moved into it, so the window never opens larger
// than the screen or partly off it. A null `available` leaves them as designed.
QRect DesignedWindowBounds(const QRect &available);

inline constexpr QRect DesignedBounds{624, 181, 1011, 764};

} // namespace sortlane
