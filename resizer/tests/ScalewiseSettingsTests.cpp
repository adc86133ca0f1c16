/*
 * Checks the table of stored settings and how values move between the settings file and
 * TResizeSettings. The table fixes each key's section, kind, default and range, and the order in
 * which keys are written. SettingIntoRange brings any stored number into its row's range, and
 * ReadResizeSettings, ReadSettingValue and WriteSettingValue all go through a TQuarnIniFile. The
 * file tests write real files in a temporary folder, and the last test replays stored fuzz inputs
 * as settings files to show that every value read stays in range.
 */
#include "QuarnIniFile.h"
#include "ResizeSettings.h"
#include "ScalewiseSettings.h"

#include "FuzzRegressionInputs.h"
#include "TestPictures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <string_view>

using namespace scalewise;
using quarn::TSettingKind;

TEST(ScalewiseSettingKeys, EveryKeyInTheOrderWrittenWithItsDefault)
{
    const struct {
        const char *Section;
        const char *Key;
        TSettingKind Kind;
        int Default;
    } expected[] = {
        {"WindowState", "Left", TSettingKind::Integer, 50},
        {"WindowState", "Top", TSettingKind::Integer, 50},
        {"WindowState", "Width", TSettingKind::Integer, 900},
        {"WindowState", "Height", TSettingKind::Integer, 850},
        {"Resize", "radXDecrease", TSettingKind::Boolean, 1},
        {"Resize", "radXIncrease", TSettingKind::Boolean, 0},
        {"Resize", "radSameHeight", TSettingKind::Boolean, 0},
        {"Resize", "radSameWidth", TSettingKind::Boolean, 0},
        {"Resize", "radSameSize", TSettingKind::Boolean, 0},
        {"WindowState", "Maximized", TSettingKind::Boolean, 0},
        {"WindowState", "Last_used_tab", TSettingKind::Integer, 1},
        {"Updates", "spnAutoUpdate", TSettingKind::Integer, 4},
        {"Updates", "LastCheck", TSettingKind::Text, 0},
        {"Settings", "trkQuality", TSettingKind::Integer, 74},
        {"Settings", "spnHideHint", TSettingKind::Integer, 3100},
        {"Settings", "spnOpacity", TSettingKind::Integer, 255},
        {"Settings", "spnWidth", TSettingKind::Integer, 200},
        {"Settings", "cmbResampleQ", TSettingKind::Integer, 6},
        {"Settings", "spnWH", TSettingKind::Integer, 600},
        {"Settings", "spnRound", TSettingKind::Integer, 2},
        {"Settings", "spnZecimal", TSettingKind::Integer, 0},
        {"Settings", "chkPreview", TSettingKind::Boolean, 1},
        {"Settings", "chkTrayIcon", TSettingKind::Boolean, 1},
        {"Settings", "chkSkins", TSettingKind::Boolean, 1},
        {"Settings", "chkSounds", TSettingKind::Boolean, 0},
        {"Settings", "radHintsOff", TSettingKind::Boolean, 0},
        {"Settings", "radHintsTooltips", TSettingKind::Boolean, 1},
        {"Settings", "radHintsStatBar", TSettingKind::Boolean, 0},
        {"Settings", "chkAutoStartUp", TSettingKind::Boolean, 0},
        {"Settings", "chkProtect", TSettingKind::Boolean, 1},
        {"Settings", "chkOverwrite", TSettingKind::Boolean, 1},
        {"Settings", "chkKeepMetadata", TSettingKind::Boolean, 1},
        {"Settings", "LastPath", TSettingKind::Text, 0},
    };
    // The counts are compared first so that the loop can index both arrays with the same position.
    ASSERT_EQ(std::size(ScalewiseSettingKeys), std::size(expected));
    for (std::size_t at = 0; at < std::size(expected); ++at) {
        const quarn::TSettingKey &row = ScalewiseSettingKeys[at];
        SCOPED_TRACE(expected[at].Key);
        EXPECT_EQ(std::string_view(row.Section), expected[at].Section);
        EXPECT_EQ(std::string_view(row.Key), expected[at].Key);
        EXPECT_EQ(row.Kind, expected[at].Kind);
        // Text rows carry their default in TextDefault, so their numeric Default is not compared.
        if (row.Kind != TSettingKind::Text) {
            EXPECT_EQ(row.Default, expected[at].Default);
        }
        // Every boolean row has the range 0 to 1.
        if (row.Kind == TSettingKind::Boolean) {
            EXPECT_EQ(row.Minimum, 0);
            EXPECT_EQ(row.Maximum, 1);
        }
    }
    // The last check has no default (a check is then due); the folder's default is the
    // program's folder, supplied at run time.
    ASSERT_NE(ScalewiseSetting("Updates", "LastCheck").TextDefault, nullptr);
    EXPECT_EQ(std::u16string_view(ScalewiseSetting("Updates", "LastCheck").TextDefault), u"");
    EXPECT_EQ(ScalewiseSetting("Settings", "LastPath").TextDefault, nullptr);
    // Keys the table does not hold come back as null, so callers can tell an unknown key from a
    // known one.
    EXPECT_EQ(FindScalewiseSetting("Settings", "spnHeight"), nullptr) << "the same-size height is not stored";
    EXPECT_EQ(FindScalewiseSetting("Settings", "chkAddFltName"), nullptr);
    // The lookup by name gives the address of the table row itself, the same row ScalewiseSetting
    // returns.
    EXPECT_EQ(FindScalewiseSetting("Settings", "spnRound"), &ScalewiseSetting("Settings", "spnRound"));
}

TEST(ScalewiseSettingKeys, ValuesAreBroughtIntoTheirControlsRanges)
{
    // Numbers outside a row's range move to the nearest end: quality 4 -> 5 and 96 -> 95, tenths
    // -1 -> 0 and 10 -> 9. A boolean row turns any non-zero number into 1, so 7 -> 1.
    const struct {
        const char *Key;
        int Stored;
        int Expected;
    } cases[] = {
        {"trkQuality", 4, 5},       {"trkQuality", 96, 95},      {"trkQuality", 80, 80},
        {"spnHideHint", 799, 800},  {"spnHideHint", 20001, 20000},
        {"spnOpacity", 29, 30},     {"spnOpacity", 256, 255},
        {"spnWidth", 9, 10},        {"spnWidth", 20001, 20000},
        {"spnRound", 0, 1},         {"spnRound", 11, 10},
        {"spnZecimal", -1, 0},      {"spnZecimal", 10, 9},
        {"spnWH", -5, -5},          {"spnWH", INT_MAX, INT_MAX}, // the fixed side has no limits
        // A filter index outside the table names no filter: it gives the default, not the
        // nearest filter.
        {"cmbResampleQ", 7, 6},     {"cmbResampleQ", -1, 6},     {"cmbResampleQ", 0, 0},
        {"cmbResampleQ", 3, 3},
        {"chkPreview", 7, 1},       {"chkPreview", 0, 0},
    };
    for (const auto &c : cases) {
        const quarn::TSettingKey *row = FindScalewiseSetting("Settings", c.Key);
        ASSERT_NE(row, nullptr) << c.Key;
        EXPECT_EQ(SettingIntoRange(*row, c.Stored), c.Expected) << c.Key << " " << c.Stored;
    }
    // The update interval is held between 0 and 365.
    const quarn::TSettingKey *update = FindScalewiseSetting("Updates", "spnAutoUpdate");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(SettingIntoRange(*update, 366), 365);
    EXPECT_EQ(SettingIntoRange(*update, -1), 0);
    // The same-size height has no row in the table; its box keeps its own default and range, with
    // the default at the bottom of that range.
    EXPECT_EQ(HeightBox.Default, 10);
    EXPECT_EQ(HeightBox.Minimum, 10);
    EXPECT_EQ(HeightBox.Maximum, 20000);
}

TEST(DefaultResizeSettings, ComeFromTheTable)
{
    // Each field comes from its table row: trkQuality 74 gives Quality, cmbResampleQ 6 gives
    // FilterIndex, and radXDecrease as the only mode on by default gives DecreaseTimes. Height
    // comes from HeightBox, and AddFilterName is false.
    const TResizeSettings defaults = DefaultResizeSettings();
    EXPECT_EQ(defaults.Mode, ResizeMode::DecreaseTimes);
    EXPECT_EQ(defaults.Round, 2);
    EXPECT_EQ(defaults.Zecimal, 0);
    EXPECT_EQ(defaults.Width, 200);
    EXPECT_EQ(defaults.Height, 10);
    EXPECT_EQ(defaults.WH, 600);
    EXPECT_EQ(defaults.FilterIndex, 6);
    EXPECT_EQ(defaults.Quality, 74);
    EXPECT_TRUE(defaults.ShowPreview);
    EXPECT_TRUE(defaults.Protect);
    EXPECT_TRUE(defaults.Overwrite);
    EXPECT_TRUE(defaults.KeepMetadata);
    EXPECT_FALSE(defaults.AddFilterName);
    EXPECT_EQ(MinimumQuality, 5);
    EXPECT_EQ(MaximumQuality, 95);
}

namespace {

// A settings file with `lines` under its sections, read back.
class SettingsFileTest : public ::testing::Test {
protected:
    // Each test needs a writable temporary folder, or the files below cannot be written.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    // Every call writes the same file name in the test's folder, replacing the earlier text, and
    // reads it back through a new TQuarnIniFile.
    TResizeSettings Read(const QByteArray &text)
    {
        const QString path = FDir.filePath(QStringLiteral("Scalewise.INI"));
        EXPECT_TRUE(quarn::testing::WriteBytes(path, text));
        const quarn::TQuarnIniFile file(path);
        return ReadResizeSettings(file);
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(SettingsFileTest, AMissingFileGivesTheDefaults)
{
    // The file does not exist, and reading it must match a default-constructed TResizeSettings, so
    // the type's member defaults are what an absent file yields.
    const quarn::TQuarnIniFile file(FDir.filePath(QStringLiteral("none.INI")));
    const TResizeSettings read = ReadResizeSettings(file);
    const TResizeSettings defaults;
    EXPECT_EQ(read.Mode, defaults.Mode);
    EXPECT_EQ(read.Round, defaults.Round);
    EXPECT_EQ(read.Zecimal, defaults.Zecimal);
    EXPECT_EQ(read.Width, defaults.Width);
    EXPECT_EQ(read.Height, defaults.Height);
    EXPECT_EQ(read.WH, defaults.WH);
    EXPECT_EQ(read.FilterIndex, defaults.FilterIndex);
    EXPECT_EQ(read.Quality, defaults.Quality);
    EXPECT_EQ(read.ShowPreview, defaults.ShowPreview);
    EXPECT_EQ(read.Protect, defaults.Protect);
    EXPECT_EQ(read.Overwrite, defaults.Overwrite);
    EXPECT_EQ(read.KeepMetadata, defaults.KeepMetadata);
}

TEST_F(SettingsFileTest, TheLastModeThatIsOnWinsAndNoneLeavesNoMode)
{
    // Mode keys are applied in a fixed order and each key set to 1 replaces the mode before it, so
    // the latest in that order wins: Decrease=0, Increase=1 and SameSize=1 end on SameSize.
    // Turning radXDecrease off with no other mode on leaves no mode, since the other mode keys
    // default to 0; a value that is not a number keeps radXDecrease's default of 1.
    const struct {
        const char *Resize;
        std::optional<ResizeMode> Expected;
    } cases[] = {
        {"radXDecrease=0\nradXIncrease=1\nradSameSize=1\n", ResizeMode::SameSize},
        {"radXDecrease=1\nradSameHeight=1\n", ResizeMode::SameHeight},
        // radSameSize is applied after radSameWidth whatever the order of the lines.
        {"radSameSize=1\nradSameWidth=1\nradXDecrease=0\n", ResizeMode::SameSize},
        {"radXDecrease=0\n", std::nullopt},
        {"radXDecrease=yes\n", ResizeMode::DecreaseTimes}, // not a number: the default
    };
    for (const auto &c : cases) {
        const TResizeSettings read = Read(QByteArray("[Resize]\n") + c.Resize);
        EXPECT_EQ(read.Mode, c.Expected) << c.Resize;
    }
}

TEST_F(SettingsFileTest, StoredValuesAreReadIntoRange)
{
    // Worked values: trkQuality 200 -> 95, cmbResampleQ 9 lies past the filter list -> default 6,
    // spnRound 0 -> 1, spnZecimal 12 -> 9, spnWH -7 kept because that row has no limits, and
    // spnHeight 480 is ignored.
    const TResizeSettings read = Read(
        "[Settings]\ntrkQuality=200\nspnWidth=640\ncmbResampleQ=9\nspnWH=-7\nspnRound=0\n"
        "spnZecimal=12\nchkPreview=0\nchkProtect=0\nchkOverwrite=abc\nchkKeepMetadata=0\nspnHeight=480\n");
    EXPECT_EQ(read.Quality, 95);
    EXPECT_EQ(read.Width, 640);
    EXPECT_EQ(read.FilterIndex, 6);
    EXPECT_EQ(read.WH, -7);
    EXPECT_EQ(read.Round, 1);
    EXPECT_EQ(read.Zecimal, 9);
    EXPECT_FALSE(read.ShowPreview);
    EXPECT_FALSE(read.Protect);
    EXPECT_TRUE(read.Overwrite) << "a value that is no number gives the default";
    EXPECT_FALSE(read.KeepMetadata);
    EXPECT_EQ(read.Height, HeightBox.Default) << "the same-size height is never read";
}

TEST_F(SettingsFileTest, WrittenValuesReadBackAndBooleansAreOneOrZero)
{
    const QString path = FDir.filePath(QStringLiteral("Scalewise.INI"));
    {
        quarn::TQuarnIniFile file(path);
        // Writing 5 into a boolean row stores 1. Sections come out in the order their first key
        // was written, split by an empty line, not in the table's order.
        WriteSettingValue(file, ScalewiseSetting("Settings", "chkPreview"), 5);
        WriteSettingValue(file, ScalewiseSetting("Settings", "trkQuality"), 88);
        WriteSettingValue(file, ScalewiseSetting("Resize", "radSameWidth"), 1);
        WriteSettingValue(file, ScalewiseSetting("Resize", "radXDecrease"), 0);
        // Writing the file must report no error text.
        ASSERT_TRUE(file.UpdateFile().isEmpty());
    }
    EXPECT_EQ(quarn::testing::ReadBytes(path),
              QByteArray("[Settings]\nchkPreview=1\ntrkQuality=88\n\n[Resize]\nradSameWidth=1\nradXDecrease=0\n"));
    const quarn::TQuarnIniFile file(path);
    EXPECT_EQ(ReadSettingValue(file, ScalewiseSetting("Settings", "trkQuality")), 88);
    // With radXDecrease 0 and radSameWidth 1 in the file, SameWidth is the mode read back.
    EXPECT_EQ(ReadResizeSettings(file).Mode, ResizeMode::SameWidth);
}

// The inputs kept by the settings-file fuzz target (fuzz/regressions/FuzzSettingsFiles/),
// replayed as Scalewise's settings file: every value read lands in its row's range.
TEST(FuzzRegressions, SettingsFilesReadIntoRange)
{
    // Each input is a name with its bytes; with none stored the test is skipped rather than
    // passing on nothing.
    const auto inputs = quarn::testing::FuzzRegressionInputs(QStringLiteral("FuzzSettingsFiles"));
    if (inputs.empty())
        GTEST_SKIP() << "no settings-file regression inputs";
    QTemporaryDir folder;
    for (const auto &[name, input] : inputs) {
        const QString path = folder.filePath(name + QStringLiteral(".INI"));
        QFile file(path);
        // The bytes are written as they are, so malformed text reaches the reader exactly as the
        // fuzzer produced it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(input) == input.size());
        file.close();
        const quarn::TQuarnIniFile ini(path);
        for (const quarn::TSettingKey &row : ScalewiseSettingKeys) {
            if (row.Kind == TSettingKind::Text)
                continue;
            const int value = ReadSettingValue(ini, row);
            // Booleans are checked against 0 and 1 directly; the other rows against their own
            // Minimum and Maximum.
            EXPECT_GE(value, row.Kind == TSettingKind::Boolean ? 0 : row.Minimum) << name.toStdString() << " " << row.Key;
            EXPECT_LE(value, row.Kind == TSettingKind::Boolean ? 1 : row.Maximum) << name.toStdString() << " " << row.Key;
        }
        const TResizeSettings settings = ReadResizeSettings(ini);
        // FilterIndex is checked after ReadResizeSettings as well, so the resize fields stay in
        // range and not only the raw values.
        EXPECT_GE(settings.FilterIndex, 0) << name.toStdString();
        EXPECT_LE(settings.FilterIndex, ScalewiseSetting("Settings", "cmbResampleQ").Maximum) << name.toStdString();
    }
}
