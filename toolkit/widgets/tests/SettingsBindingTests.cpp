/*
 * Tests the binding between a table of settings rows and Qt controls whose object name is the
 * row's key, found at any depth under a root widget. Each test writes INI text through
 * TIniFixture, builds fresh TControls and calls LoadSettingControls, then checks the controls; or
 * it edits the controls and checks what SaveSettingControls leaves in the file. Loading gives
 * ranged controls the row's range and clamps numbers into it. Missing or unreadable text falls
 * back to the row default, and values go in through the controls' ordinary setters. Rows with no
 * usable control go to an optional handler in table order, on both load and save.
 */
#include "IniFixture.h"
#include "QuarnIniFile.h"
#include "SettingsBinding.h"
#include "SettingsKeys.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

using quarn::testing::TIniFixture;
using namespace quarn;

namespace {

// A settings table with one row of every kind of control, a row the program handles itself
// and a row that names a push button, which holds no setting.
constexpr std::array<TSettingKey, 12> BoundTable = {{
    {"WindowState", "Left", TSettingKind::Integer, 50, -10000, 10000},
    {"Settings", "spnHideHint", TSettingKind::Integer, 2800, 800, 20000},
    {"Settings", "trkQuality", TSettingKind::Integer, 74, 5, 95},
    {"Resize", "radXDecrease", TSettingKind::Boolean, 1},
    {"Resize", "radXIncrease", TSettingKind::Boolean, 0},
    {"Resize", "radSameSize", TSettingKind::Boolean, 0},
    {"Settings", "chkSkins", TSettingKind::Boolean, 1},
    {"Settings", "cmbResampleQ", TSettingKind::Integer, 6, 0, 6},
    {"Settings", "edtViewer", TSettingKind::Text, 0, 0, 0, u"/usr/bin/viewer"},
    {"Settings", "LastPath", TSettingKind::Text},
    {"Settings", "btnDesktopShortcut", TSettingKind::Boolean, 0},
    {"WindowState", "Maximized", TSettingKind::Boolean, 0},
}};

// The controls of BoundTable, as a designer leaves them: Qt's own ranges, nothing chosen.
struct TControls {
    // Builds a fresh widget tree for each test so no state carries over between cases; controls
    // keep Qt's default ranges, so any range they show afterwards came from loading.
    TControls()
    {
        auto *layout = new QVBoxLayout(&Root);
        // A nested panel: controls are found at any depth under the root.
        auto *panel = new QWidget(&Root);
        // The first three rows' controls sit one level down, inside the panel, while the rest hang
        // directly off Root, so lookup by name has to search below direct children.
        layout->addWidget(panel);
        auto *panelLayout = new QVBoxLayout(panel);
        HideHint = Add<QSpinBox>(panelLayout, panel, "spnHideHint");
        Quality = Add<QSlider>(panelLayout, panel, "trkQuality");
        Decrease = Add<QRadioButton>(panelLayout, panel, "radXDecrease");
        Increase = Add<QRadioButton>(panelLayout, panel, "radXIncrease");
        SameSize = Add<QRadioButton>(panelLayout, panel, "radSameSize");
        Skins = Add<QCheckBox>(layout, &Root, "chkSkins");
        Filter = Add<QComboBox>(layout, &Root, "cmbResampleQ");
        for (const char *name : {"Box", "Triangle", "Hermite", "Bell", "Lanczos3", "Mitchell", "B-Spline"})
            Filter->addItem(QString::fromLatin1(name));
        // Adding the first item to an empty combo box makes it current, so the index is reset to
        // -1; a loaded index of 0 then shows up as a real change.
        Filter->setCurrentIndex(-1);
        Viewer = Add<QLineEdit>(layout, &Root, "edtViewer");
        LastPath = Add<QLineEdit>(layout, &Root, "LastPath");
        // A push button with a row's key is created on purpose; the handler test expects its row
        // to be passed to the program rather than bound.
        Shortcut = Add<QPushButton>(layout, &Root, "btnDesktopShortcut");
    }

    // Every control gets a Qt parent, so Root deletes it; the raw pointers stored below own
    // nothing and are valid only while Root lives.
    template <typename TControl>
    TControl *Add(QVBoxLayout *layout, QWidget *parent, const char *name)
    {
        auto *control = new TControl(parent);
        control->setObjectName(QString::fromLatin1(name));
        layout->addWidget(control);
        return control;
    }

    QWidget Root;
    QSpinBox *HideHint;
    QSlider *Quality;
    QRadioButton *Decrease;
    QRadioButton *Increase;
    QRadioButton *SameSize;
    QCheckBox *Skins;
    QComboBox *Filter;
    QLineEdit *Viewer;
    QLineEdit *LastPath;
    QPushButton *Shortcut;
};


// Turns row pointers into key names so a failed comparison prints readable keys instead of
// addresses.
QStringList Keys(const std::vector<const TSettingKey *> &rows)
{
    QStringList keys;
    for (const TSettingKey *row : rows)
        keys << QString::fromLatin1(row->Key);
    return keys;
}

} // namespace

TEST(LoadSettingControls, GivesRangedControlsTheRowRangeBeforeTheValue)
{
    // The spin box and the slider start at Qt's 0..99, where 4000 or 50 would be cut.
    const struct {
        const char *Stored; // nullptr: the key is missing
        int HideHint;
        int Quality;
    } cases[] = {
        {"4000", 4000, 95},
        {"50000", 20000, 95},
        {"12", 800, 12},
        {"-7", 800, 5},
        {"20000", 20000, 95},
        {"$1F40", 8000, 95},
        {nullptr, 2800, 74},
        {"abc", 2800, 74},
        {"", 2800, 74},
        {"99999999999", 2800, 74},
        {"12 34", 2800, 74},
    };
    // The same stored text goes into both ranged keys, so one string tests two ranges. For
    // example, "12" is below 800 and loads as 800 in the spin box, but it fits 5..95 and stays 12
    // in the slider. Unreadable text is not clamped but replaced by the default: "abc", "12 34"
    // and the int-overflowing "99999999999" all give 2800 and 74. The "$1F40" case expects a
    // $-prefixed value to be read as 8000.
    for (const auto &c : cases) {
        QByteArray text = "[Settings]\n";
        if (c.Stored != nullptr)
            text += QByteArray("spnHideHint=") + c.Stored + "\ntrkQuality=" + c.Stored + "\n";
        TIniFixture file(text);
        TControls controls;
        LoadSettingControls(*file.Ini, BoundTable, &controls.Root);
        const char *shown = c.Stored != nullptr ? c.Stored : "(missing)";
        EXPECT_EQ(controls.HideHint->value(), c.HideHint) << shown;
        EXPECT_EQ(controls.HideHint->minimum(), 800) << shown;
        EXPECT_EQ(controls.HideHint->maximum(), 20000) << shown;
        EXPECT_EQ(controls.Quality->value(), c.Quality) << shown;
        EXPECT_EQ(controls.Quality->minimum(), 5) << shown;
        EXPECT_EQ(controls.Quality->maximum(), 95) << shown;
        // Reading the spin box's row directly must give the same clamped value the control shows,
        // so load and direct reads agree.
        EXPECT_EQ(ReadSettingValue(*file.Ini, BoundTable[1]), c.HideHint) << shown;
    }
}

TEST(LoadSettingControls, RadioRowsLeaveFalseAloneAndTheLastTrueWins)
{
    const struct {
        std::optional<int> Decrease, Increase, SameSize; // nullopt: missing
        const char *Designed;                            // the button on before loading
        const char *Expected;
    } cases[] = {
        {1, 0, 0, "radSameSize", "radXDecrease"},
        {0, 1, 1, "radXDecrease", "radSameSize"},
        {1, 1, 0, "radSameSize", "radXIncrease"},
        {0, 0, 1, "radXDecrease", "radSameSize"},
        // Missing keys give the defaults: Decrease on, the others off.
        {std::nullopt, std::nullopt, std::nullopt, "radSameSize", "radXDecrease"},
        {std::nullopt, 1, std::nullopt, "radSameSize", "radXIncrease"},
        // No true row: the designed choice stays rather than leaving the group empty.
        {0, 0, 0, "radXIncrease", "radXIncrease"},
        // Any number other than 0 is true; text that is no number gives the default.
        {0, 7, 0, "radXDecrease", "radXIncrease"},
        {0, 0, std::nullopt, "radXIncrease", "radXIncrease"},
    };
    // Each row that holds true checks its button in table order, and rows holding 0 uncheck
    // nothing. Qt's auto-exclusive siblings then leave only the last true button on. In {1, 1, 0},
    // Decrease is checked and then Increase takes over.
    for (const auto &c : cases) {
        QByteArray text = "[Resize]\n";
        const std::pair<const char *, std::optional<int>> values[] = {
            {"radXDecrease", c.Decrease}, {"radXIncrease", c.Increase}, {"radSameSize", c.SameSize}};
        QByteArray shown;
        for (const auto &[key, value] : values) {
            if (value)
                text += QByteArray(key) + '=' + QByteArray::number(*value) + '\n';
            // Builds a short label such as "10-" for failure messages: one character per row, with
            // "-" for a missing key.
            shown += value ? QByteArray::number(*value) : QByteArray("-");
        }
        TIniFixture file(text);
        TControls controls;
        // Turns on a button before loading so the test can tell whether loading replaced it or
        // left it as designed.
        controls.Root.findChild<QRadioButton *>(QString::fromLatin1(c.Designed))->setChecked(true);
        LoadSettingControls(*file.Ini, BoundTable, &controls.Root);
        int checkedCount = 0;
        for (QRadioButton *radio : {controls.Decrease, controls.Increase, controls.SameSize}) {
            checkedCount += radio->isChecked() ? 1 : 0;
            EXPECT_EQ(radio->isChecked(), radio->objectName() == QString::fromLatin1(c.Expected))
                << shown.constData() << " " << qPrintable(radio->objectName());
        }
        // Exactly one button must be on afterwards in every case, including the all-false case
        // where the designed button is kept.
        EXPECT_EQ(checkedCount, 1) << shown.constData();
    }
}

TEST(LoadSettingControls, MissingAndUnreadableKeysGiveTheDefaults)
{
    const QByteArray texts[] = {
        QByteArray(), // no file at all
        "",
        "[Settings]\nchkSkins=yes\ncmbResampleQ=B-Spline\n",
    };
    // The third text holds values that are not numbers: "yes" must give chkSkins its default 1,
    // and "B-Spline" must give index 6, even though it matches an item's text.
    for (const QByteArray &text : texts) {
        TIniFixture file(text);
        TControls controls;
        int textDefaultCalls = 0;
        // The fourth argument is the handler for uncontrolled rows, left empty here. The fifth is
        // asked for a text only for Text rows that have no default: edtViewer has one, LastPath
        // has none.
        LoadSettingControls(*file.Ini, BoundTable, &controls.Root, {}, [&](const TSettingKey &row) {
            ++textDefaultCalls;
            EXPECT_STREQ(row.Key, "LastPath");
            return QStringLiteral("/home/user/pictures/");
        });
        EXPECT_EQ(controls.HideHint->value(), 2800);
        EXPECT_EQ(controls.Quality->value(), 74);
        EXPECT_TRUE(controls.Decrease->isChecked());
        EXPECT_TRUE(controls.Skins->isChecked());
        EXPECT_EQ(controls.Filter->currentIndex(), 6);
        EXPECT_EQ(controls.Viewer->text(), QStringLiteral("/usr/bin/viewer"));
        EXPECT_EQ(controls.LastPath->text(), QStringLiteral("/home/user/pictures/"));
        EXPECT_EQ(textDefaultCalls, 1) << "asked only for the Text row without a default";
    }

    // Without a text default the row starts empty; a stored text wins over both defaults,
    // and an empty stored text is a text, not a missing key.
    TIniFixture file("[Settings]\nedtViewer=\nLastPath=/srv/photos/\n");
    TControls controls;
    // The designed text must be overwritten by the stored path; neither it nor the callback's text
    // may survive.
    controls.LastPath->setText(QStringLiteral("designed"));
    LoadSettingControls(*file.Ini, BoundTable, &controls.Root, {}, [](const TSettingKey &) {
        return QStringLiteral("/unused/");
    });
    EXPECT_EQ(controls.Viewer->text(), QString());
    EXPECT_EQ(controls.LastPath->text(), QStringLiteral("/srv/photos/"));
}

TEST(LoadSettingControls, OutOfRangeIndexesAndFlagsAreBroughtIntoRange)
{
    const struct {
        const char *Stored;
        int Index;
        bool Skins;
    } cases[] = {
        {"3", 3, true}, {"9", 6, true}, {"-1", 0, true}, {"0", 0, false}, {"2", 2, true},
    };
    // The same number goes to the combo index and the check box. "9" is clamped to the row's
    // maximum 6 and "-1" to 0. For the check box, only "0" is false, and "-1" counts as true.
    for (const auto &c : cases) {
        TIniFixture file(QByteArray("[Settings]\ncmbResampleQ=") + c.Stored + "\nchkSkins=" + c.Stored + "\n");
        TControls controls;
        // Starts the check box at the opposite of the expected state, so a passing case proves
        // loading set it.
        controls.Skins->setChecked(!c.Skins);
        LoadSettingControls(*file.Ini, BoundTable, &controls.Root);
        EXPECT_EQ(controls.Filter->currentIndex(), c.Index) << c.Stored;
        EXPECT_EQ(controls.Skins->isChecked(), c.Skins) << c.Stored;
    }
}

TEST(LoadSettingControls, SettingAControlRunsItsReactions)
{
    TIniFixture file("[Settings]\nspnHideHint=4000\nchkSkins=0\ncmbResampleQ=2\nedtViewer=/opt/view\n");
    TControls controls;
    // Checked beforehand so that loading 0 is a real change and emits toggled.
    controls.Skins->setChecked(true);
    QStringList reactions;
    QObject::connect(controls.HideHint, &QSpinBox::valueChanged, [&](int value) {
        reactions << QStringLiteral("spnHideHint %1").arg(value);
    });
    QObject::connect(controls.Skins, &QCheckBox::toggled, [&](bool on) {
        reactions << QStringLiteral("chkSkins %1").arg(on);
    });
    QObject::connect(controls.Filter, &QComboBox::currentIndexChanged, [&](int index) {
        reactions << QStringLiteral("cmbResampleQ %1").arg(index);
    });
    QObject::connect(controls.Viewer, &QLineEdit::textChanged, [&](const QString &text) {
        reactions << QStringLiteral("edtViewer ") + text;
    });
    // The reactions must arrive once each and in table order. The spin box reports only 4000, so
    // moving its range from 0..99 to 800..20000 must not show up as a change of its own.
    // trkQuality and the radio rows have no connection and add nothing.
    LoadSettingControls(*file.Ini, BoundTable, &controls.Root);
    EXPECT_EQ(reactions, (QStringList{QStringLiteral("spnHideHint 4000"), QStringLiteral("chkSkins 0"),
                                      QStringLiteral("cmbResampleQ 2"), QStringLiteral("edtViewer /opt/view")}));
}

TEST(SettingControls, RowsWithoutAControlGoToTheProgramInTheirTurn)
{
    TIniFixture file;
    TControls controls;
    std::vector<const TSettingKey *> loaded;
    // Of the twelve rows, only Left and Maximized have no control, and btnDesktopShortcut names a
    // push button; these three reach the handler in table order.
    LoadSettingControls(*file.Ini, BoundTable, &controls.Root, [&](const TSettingKey &row) { loaded.push_back(&row); });
    const QStringList expected = {QStringLiteral("Left"), QStringLiteral("btnDesktopShortcut"),
                                  QStringLiteral("Maximized")};
    EXPECT_EQ(Keys(loaded), expected);
    EXPECT_EQ(loaded.front(), &BoundTable.front()) << "the row itself, not a copy";

    std::vector<const TSettingKey *> saved;
    SaveSettingControls(*file.Ini, BoundTable, &controls.Root, [&](const TSettingKey &row) { saved.push_back(&row); });
    EXPECT_EQ(Keys(saved), expected);

    // Without a handler such rows are skipped, and a missing root binds nothing.
    EXPECT_NO_THROW(LoadSettingControls(*file.Ini, BoundTable, &controls.Root));
    std::vector<const TSettingKey *> unbound;
    // With no root there is nothing to search, so every row of the table goes to the handler.
    LoadSettingControls(*file.Ini, BoundTable, nullptr, [&](const TSettingKey &row) { unbound.push_back(&row); });
    EXPECT_EQ(unbound.size(), BoundTable.size());
}

TEST(SaveSettingControls, WritesInTableOrder)
{
    TIniFixture file;
    TControls controls;
    // Loading first sets the ranges; without it, setValue(4100) would be cut to the spin box's
    // initial maximum of 99.
    LoadSettingControls(*file.Ini, BoundTable, &controls.Root);
    controls.HideHint->setValue(4100);
    controls.Quality->setValue(90);
    controls.SameSize->setChecked(true);
    controls.Skins->setChecked(false);
    controls.Filter->setCurrentIndex(1);
    controls.Viewer->setText(QStringLiteral("/usr/bin/eog --new-window"));
    controls.LastPath->setText(QStringLiteral("/home/user/My Pictures/"));
    int placement = 0;
    // The handler runs in table order, so placement numbers the program's rows 1, 2 and 3: Left,
    // btnDesktopShortcut and Maximized.
    SaveSettingControls(*file.Ini, BoundTable, &controls.Root, [&](const TSettingKey &row) {
        // The program's rows land in their turn too.
        file.Ini->WriteInteger(QString::fromLatin1(row.Section), QString::fromLatin1(row.Key), ++placement);
    });
    // Sections appear in the order of their first row; each key follows the last of its section.
    const QByteArray expected =
        "[WindowState]\n"
        "Left=1\n"
        "Maximized=3\n"
        "\n"
        "[Settings]\n"
        "spnHideHint=4100\n"
        "trkQuality=90\n"
        "chkSkins=0\n"
        "cmbResampleQ=1\n"
        "edtViewer=/usr/bin/eog --new-window\n"
        "LastPath=/home/user/My Pictures/\n"
        "btnDesktopShortcut=2\n"
        "\n"
        "[Resize]\n"
        "radXDecrease=0\n"
        "radXIncrease=0\n"
        "radSameSize=1\n";
    // Sections follow their first row: WindowState from row 0, Settings from row 1 and Resize from
    // row 3. Maximized is the last row but still joins WindowState. Radio rows save each button's
    // own checked state, giving 0, 0 and 1.
    EXPECT_EQ(file.Ini->ToBytes(), expected);
    // UpdateFile reports success as an empty message; the reread below needs the bytes on disk.
    ASSERT_EQ(file.Ini->UpdateFile(), QString());

    // What was saved loads back into fresh controls unchanged.
    TQuarnIniFile reread(file.FileName());
    TControls restored;
    LoadSettingControls(reread, BoundTable, &restored.Root);
    EXPECT_EQ(restored.HideHint->value(), 4100);
    EXPECT_EQ(restored.Quality->value(), 90);
    EXPECT_TRUE(restored.SameSize->isChecked());
    EXPECT_FALSE(restored.Decrease->isChecked());
    EXPECT_FALSE(restored.Skins->isChecked());
    EXPECT_EQ(restored.Filter->currentIndex(), 1);
    EXPECT_EQ(restored.Viewer->text(), QStringLiteral("/usr/bin/eog --new-window"));
    EXPECT_EQ(restored.LastPath->text(), QStringLiteral("/home/user/My Pictures/"));
}

TEST(SaveSettingControls, ChangesExistingKeysInPlace)
{
    // A file written by an earlier run, with a comment and an unknown key: only values change.
    TIniFixture file("[Settings]\r\n; kept\r\nchkSkins = 1\r\nUnknown=x\r\nspnHideHint=900\r\n");
    TControls controls;
    LoadSettingControls(*file.Ini, BoundTable, &controls.Root);
    controls.Skins->setChecked(false);
    // Saves spnHideHint and trkQuality, then chkSkins, as separate subspans. The existing keys
    // keep their line, including the spaces around "=", and the comment and unknown key stay put.
    // The missing trkQuality is appended after the section's last line with the file's CRLF
    // ending. spnHideHint=900 lies within 800..20000, so it is written back unchanged.
    SaveSettingControls(*file.Ini, std::span(BoundTable).subspan(1, 2), &controls.Root);
    SaveSettingControls(*file.Ini, std::span(BoundTable).subspan(6, 1), &controls.Root);
    EXPECT_EQ(file.Ini->ToBytes(),
              QByteArray("[Settings]\r\n; kept\r\nchkSkins = 0\r\nUnknown=x\r\nspnHideHint=900\r\n"
                         "trkQuality=74\r\n"));
}
