#pragma once

// Loads and saves a program's settings table through the controls that edit the values. Each
// row names its control: the control under the window whose object name is the row's key.

#include "QuarnIniFile.h"
#include "SettingsKeys.h"

#include <QString>

#include <functional>
#include <span>

class QWidget;

namespace quarn {

// For each row of `table` in order, the control under `root` (or `root` itself) whose object
// name is the row's key gets the value read from `ini`, brought into the row's range:
// - QSpinBox and QSlider (any QAbstractSlider) take the row's range along with the value, so a
//   control never cuts a stored value to its designed range (Qt's 0..99), and change once,
//   straight to the value read;
// - QRadioButton is switched on when the value is true and left alone when it is false, so
//   another button of its group set by an earlier row stays on and the last true row wins;
// - a checkable button (QCheckBox) is switched on or off;
// - QComboBox takes the value as its current index;
// - QLineEdit takes the text (a Text row whose TextDefault is nullptr takes `textDefault(row)`
//   when the key is missing, or empty text when `textDefault` is empty).
// A missing key or a number that cannot be read gives the row's default. Setting a control
// emits its change signals as a user's change would, so its reactions run. Rows whose key
// names no such control are passed to `other` (when given) in their turn: the program handles
// those (window placement, dates ...).
void LoadSettingControls(const TQuarnIniFile &ini, std::span<const TSettingKey> table, QWidget *root,
                         const std::function<void(const TSettingKey &)> &other = {},
                         const std::function<QString(const TSettingKey &)> &textDefault = {});

// Writes every row in order from its control: integers (spin box, slider, combo box index) in
// decimal, on/off controls as 1 or 0, texts as they are. Rows without a control are passed to
// `other` in their turn, so the file keeps the table's order.
void SaveSettingControls(TQuarnIniFile &ini, std::span<const TSettingKey> table, QWidget *root,
                         const std::function<void(const TSettingKey &)> &other = {});

// The value an Integer or Boolean row reads from `ini` (its default when the key is missing or
// unreadable), brought into the row's range; a Boolean as 0 or 1.
int ReadSettingValue(const TQuarnIniFile &ini, const TSettingKey &row);

// The text a row reads from `ini`, its TextDefault (or `fallback` when that is nullptr) when the
// key is missing.
QString ReadSettingText(const TQuarnIniFile &ini, const TSettingKey &row, const QString &fallback = {});

} // namespace quarn
