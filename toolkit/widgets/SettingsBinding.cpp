#include "SettingsBinding.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>
#include <array>

namespace quarn {

namespace {

QString SectionOf(const TSettingKey &row) { return QString::fromLatin1(row.Section); }
QString KeyOf(const TSettingKey &row) { return QString::fromLatin1(row.Key); }

// What loading a row needs besides the control.
struct TLoadContext {
    const TQuarnIniFile &Ini;
    const TSettingKey &Row;
    const std::function<QString(const TSettingKey &)> &TextDefault;
};

// An Integer row gives its range to a ranged control before the value arrives. Boolean rows
// and rows whose minimum lies above their maximum carry no range.
bool HasRange(const TSettingKey &row)
{
    return row.Kind == TSettingKind::Integer && row.Minimum <= row.Maximum;
}

// Gives a ranged control (QSpinBox, QAbstractSlider) the row's range and then the value. The
// range is first widened to hold both the control's value and the row's range, so neither the
// old range cuts the new value nor the new range cuts the old value: the control changes once,
// straight to the value read, and its reactions never see a value cut to a bound on the way.
template <typename TRanged>
void LoadRanged(TRanged *control, const TLoadContext &context)
{
    const int value = ReadSettingValue(context.Ini, context.Row);
    if (HasRange(context.Row)) {
        control->setRange(std::min(control->minimum(), context.Row.Minimum),
                          std::max(control->maximum(), context.Row.Maximum));
        control->setValue(value);
        control->setRange(context.Row.Minimum, context.Row.Maximum);
    } else {
        control->setValue(value);
    }
}

void LoadSpinBox(QWidget *control, const TLoadContext &context)
{
    LoadRanged(static_cast<QSpinBox *>(control), context);
}

void LoadSlider(QWidget *control, const TLoadContext &context)
{
    LoadRanged(static_cast<QAbstractSlider *>(control), context);
}

void LoadRadioButton(QWidget *control, const TLoadContext &context)
{
    // Switching a button of an exclusive group off would leave the group with none on; a false
    // value leaves the choice to the rows that are true.
    if (ReadSettingValue(context.Ini, context.Row) != 0)
        static_cast<QAbstractButton *>(control)->setChecked(true);
}

void LoadCheckBox(QWidget *control, const TLoadContext &context)
{
    static_cast<QAbstractButton *>(control)->setChecked(ReadSettingValue(context.Ini, context.Row) != 0);
}

void LoadComboBox(QWidget *control, const TLoadContext &context)
{
    static_cast<QComboBox *>(control)->setCurrentIndex(ReadSettingValue(context.Ini, context.Row));
}

void LoadLineEdit(QWidget *control, const TLoadContext &context)
{
    QString fallback;
    if (context.Row.Kind != TSettingKind::Text)
        fallback = QString::number(context.Row.Default);
    else if (context.Row.TextDefault == nullptr && context.TextDefault)
        fallback = context.TextDefault(context.Row);
    static_cast<QLineEdit *>(control)->setText(ReadSettingText(context.Ini, context.Row, fallback));
}

void SaveSpinBox(QWidget *control, TQuarnIniFile &ini, const TSettingKey &row)
{
    ini.WriteInteger(SectionOf(row), KeyOf(row), static_cast<QSpinBox *>(control)->value());
}

void SaveSlider(QWidget *control, TQuarnIniFile &ini, const TSettingKey &row)
{
    ini.WriteInteger(SectionOf(row), KeyOf(row), static_cast<QAbstractSlider *>(control)->value());
}

void SaveButton(QWidget *control, TQuarnIniFile &ini, const TSettingKey &row)
{
    ini.WriteBool(SectionOf(row), KeyOf(row), static_cast<QAbstractButton *>(control)->isChecked());
}

void SaveComboBox(QWidget *control, TQuarnIniFile &ini, const TSettingKey &row)
{
    ini.WriteInteger(SectionOf(row), KeyOf(row), static_cast<QComboBox *>(control)->currentIndex());
}

void SaveLineEdit(QWidget *control, TQuarnIniFile &ini, const TSettingKey &row)
{
    ini.WriteString(SectionOf(row), KeyOf(row), static_cast<QLineEdit *>(control)->text());
}

template <typename TControl>
bool Is(QWidget *control)
{
    return qobject_cast<TControl *>(control) != nullptr;
}

bool IsCheckableButton(QWidget *control)
{
    const auto *button = qobject_cast<QAbstractButton *>(control);
    return button != nullptr && button->isCheckable();
}

// The kinds of control a row can name, tried in this order: a radio button is a checkable
// button too, and must be found as a radio button first.
struct TControlBinder {
    bool (*Matches)(QWidget *control);
    void (*Load)(QWidget *control, const TLoadContext &context);
    void (*Save)(QWidget *control, TQuarnIniFile &ini, const TSettingKey &row);
};

constexpr std::array<TControlBinder, 6> ControlBinders = {{
    {Is<QSpinBox>, LoadSpinBox, SaveSpinBox},
    {Is<QAbstractSlider>, LoadSlider, SaveSlider},
    {Is<QRadioButton>, LoadRadioButton, SaveButton},
    {IsCheckableButton, LoadCheckBox, SaveButton},
    {Is<QComboBox>, LoadComboBox, SaveComboBox},
    {Is<QLineEdit>, LoadLineEdit, SaveLineEdit},
}};

struct TBoundControl {
    QWidget *Control = nullptr;
    const TControlBinder *Binder = nullptr;
};

// The control that edits `row`, with the binder for its kind; none when `root` holds no
// control of that name or it is of a kind that holds no setting (a push button, a label).
TBoundControl FindControl(QWidget *root, const TSettingKey &row)
{
    if (root == nullptr)
        return {};
    const QString name = KeyOf(row);
    QWidget *control = root->objectName() == name ? root : root->findChild<QWidget *>(name);
    if (control == nullptr)
        return {};
    for (const TControlBinder &binder : ControlBinders) {
        if (binder.Matches(control))
            return {control, &binder};
    }
    return {};
}

} // namespace

int ReadSettingValue(const TQuarnIniFile &ini, const TSettingKey &row)
{
    return BringIntoRange(row, ini.ReadInteger(SectionOf(row), KeyOf(row), row.Default));
}

QString ReadSettingText(const TQuarnIniFile &ini, const TSettingKey &row, const QString &fallback)
{
    const QString defaultText = row.TextDefault != nullptr ? QString::fromUtf16(row.TextDefault) : fallback;
    return ini.ReadString(SectionOf(row), KeyOf(row), defaultText);
}

void LoadSettingControls(const TQuarnIniFile &ini, std::span<const TSettingKey> table, QWidget *root,
                         const std::function<void(const TSettingKey &)> &other,
                         const std::function<QString(const TSettingKey &)> &textDefault)
{
    for (const TSettingKey &row : table) {
        const TBoundControl bound = FindControl(root, row);
        if (bound.Control != nullptr)
            bound.Binder->Load(bound.Control, TLoadContext{ini, row, textDefault});
        else if (other)
            other(row);
    }
}

void SaveSettingControls(TQuarnIniFile &ini, std::span<const TSettingKey> table, QWidget *root,
                         const std::function<void(const TSettingKey &)> &other)
{
    for (const TSettingKey &row : table) {
        const TBoundControl bound = FindControl(root, row);
        if (bound.Control != nullptr)
            bound.Binder->Save(bound.Control, ini, row);
        else if (other)
            other(row);
    }
}

} // namespace quarn
