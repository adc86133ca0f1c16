/*
 * Tests Sortlane's rules: shortcut text in both directions, key presses turned into shortcuts, the
 * default category set, the category settings file, the selection after filing, the preview texts
 * and the start target taken from command-line arguments. Most tests are tables of cases, and a
 * shortcut case that both reads and writes must have a text that reads back to the same shortcut.
 * The category-file tests share a fixture that owns a temporary folder and writes raw settings
 * text into data.ini before reading or rewriting it. The last two tests replay stored fuzz inputs
 * and are skipped when there are none.
 */
#include "FuzzRegressionInputs.h"
#include "QuarnIniFile.h"
#include "Resampler.h"
#include "SortlaneFixtures.h"
#include "SortlaneRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sortlane;
using namespace sortlane::testing;

namespace {

// Builds an expected shortcut the way Qt packs a key and its modifiers into one int, so it
// compares directly with what ShortCutOf and TextToShortCut return; with no modifiers it is the
// bare key code.
TShortCut Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The cast lets callers pass plain ints, such as the key list looped over in
    // OtherKeysReadBackByTheirOwnNames.
    return QKeyCombination(modifiers, static_cast<Qt::Key>(key)).toCombined();
}

// One row of a shortcut table; Text is UTF-8 and is converted for each check.
struct TShortCutTextCase {
    TShortCut ShortCut;
    const char *Text;
};

} // namespace

TEST(ShortCutText, WritesModifiersInOrderAndTheKeyNames)
{
    // Rows here are checked both ways, so each text must be the canonical one: modifiers in the
    // order Shift, Ctrl, Alt, then short key names such as BkSp, Esc, PgUp or Ins. The first row
    // shows that no shortcut writes the empty text and the empty text reads as 0.
    const TShortCutTextCase cases[] = {
        {0, ""},
        {Key(Qt::Key_1, Qt::ControlModifier), "Ctrl+1"},
        {Key(Qt::Key_P, Qt::ControlModifier), "Ctrl+P"},
        {Key(Qt::Key_A, Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier), "Shift+Ctrl+Alt+A"},
        {Key(Qt::Key_F12, Qt::AltModifier | Qt::ShiftModifier), "Shift+Alt+F12"},
        {Key(Qt::Key_F1), "F1"},
        {Key(Qt::Key_Backspace), "BkSp"},
        {Key(Qt::Key_Tab), "Tab"},
        {Key(Qt::Key_Escape), "Esc"},
        {Key(Qt::Key_Return), "Enter"},
        {Key(Qt::Key_Space, Qt::ControlModifier), "Ctrl+Space"},
        {Key(Qt::Key_PageUp), "PgUp"},
        {Key(Qt::Key_PageDown), "PgDn"},
        {Key(Qt::Key_End), "End"},
        {Key(Qt::Key_Home), "Home"},
        {Key(Qt::Key_Left), "Left"},
        {Key(Qt::Key_Up), "Up"},
        {Key(Qt::Key_Right), "Right"},
        {Key(Qt::Key_Down), "Down"},
        {Key(Qt::Key_Insert), "Ins"},
        {Key(Qt::Key_Delete, Qt::ShiftModifier), "Shift+Del"},
        {Key(Qt::Key_0), "0"},
    };
    for (const TShortCutTextCase &item : cases) {
        // The row's text is streamed after each check so a failure names the row.
        EXPECT_EQ(ShortCutToText(item.ShortCut), QString::fromUtf8(item.Text)) << item.Text;
        EXPECT_EQ(TextToShortCut(QString::fromUtf8(item.Text)), item.ShortCut) << item.Text;
    }
}

TEST(ShortCutText, ReadsModifiersInAnyOrderAndCase)
{
    // These texts are not what ShortCutToText writes, so only reading is checked. Case does not
    // matter, "^" means Ctrl, and a modifier with no key, an unknown name, F0, F36 (beyond Qt's
    // F35) or blanks read as 0.
    const TShortCutTextCase cases[] = {
        {Key(Qt::Key_P, Qt::ControlModifier), "ctrl+p"},
        {Key(Qt::Key_K, Qt::ControlModifier), "^K"},
        {Key(Qt::Key_K, Qt::ControlModifier), "^k"},
        {Key(Qt::Key_A, Qt::ShiftModifier | Qt::AltModifier), "alt+SHIFT+a"},
        {Key(Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier), "Alt+Ctrl+f5"},
        {Key(Qt::Key_PageDown, Qt::ShiftModifier), "shift+pgdn"},
        {Key(Qt::Key_Escape), "ESC"},
        {0, "Ctrl+"},
        {0, "Ctrl+Nothing"},
        {0, "F0"},
        {0, "F36"},
        {0, "Shift"},
        {0, "   "},
    };
    for (const TShortCutTextCase &item : cases)
        EXPECT_EQ(TextToShortCut(QString::fromUtf8(item.Text)), item.ShortCut) << item.Text;
}

TEST(ShortCutText, OtherKeysReadBackByTheirOwnNames)
{
    // Keys with no name in the table above; their text is not fixed here, only its "Ctrl+" start
    // and that it reads back.
    for (int key : {int(Qt::Key_Pause), int(Qt::Key_Print), int(Qt::Key_Plus), int(Qt::Key_Comma)}) {
        const TShortCut shortCut = Key(key, Qt::ControlModifier);
        const QString text = ShortCutToText(shortCut);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Ctrl+"))) << text.toStdString();
        EXPECT_EQ(TextToShortCut(text), shortCut) << text.toStdString();
    }
}

// Keys the keyboard layer names in a way that does not read back (dead keys, "µ" named as the
// Greek capital "Μ", "ÿ" as "Ÿ") are written by their key code and read back from it.
TEST(ShortCutText, KeysWithoutAReadableNameGoByTheirCode)
{
    // The code is written as the Qt::Key value in lowercase hex with a "0x" prefix, after the
    // modifiers; for example Qt::Key_mu is 0xb5.
    const TShortCutTextCase cases[] = {
        {Key(Qt::Key_Dead_Grave, Qt::ControlModifier), "Ctrl+0x1001250"},
        {Key(Qt::Key_Dead_Circumflex, Qt::AltModifier), "Alt+0x1001252"},
        {Key(Qt::Key_mu, Qt::ControlModifier), "Ctrl+0xb5"},
        {Key(Qt::Key_ydiaeresis), "0xff"},
        {Key(Qt::Key_Direction_L, Qt::ShiftModifier | Qt::ControlModifier), "Shift+Ctrl+0x1000059"},
    };
    for (const TShortCutTextCase &item : cases) {
        EXPECT_EQ(ShortCutToText(item.ShortCut), QString::fromUtf8(item.Text)) << item.Text;
        EXPECT_EQ(TextToShortCut(QString::fromUtf8(item.Text)), item.ShortCut) << item.Text;
    }
}

// A "0x" with no digits, a non-hex digit, a sign or a space gives 0. So does a code with bits
// above the key bits: 0x2000041 is Key_A with Qt's Shift bit set. A zero code or a modifier key's
// own code also gives 0.
TEST(ShortCutText, KeyCodesOutsideTheKeyBitsOrNotHexadecimalNameNoKey)
{
    for (const char *text : {"0x", "Ctrl+0x", "0xg1", "0x-5", "0x 41", "0x2000041", "0x1ffffff1", "0x0",
                             "0x1000020"}) // the last is Shift on its own
        EXPECT_EQ(TextToShortCut(QString::fromUtf8(text)), 0) << text;
    // The "^" prefix and an uppercase "0X" are accepted; 0x41 is Qt::Key_A.
    EXPECT_EQ(TextToShortCut(QStringLiteral("^0X41")), Key(Qt::Key_A, Qt::ControlModifier));
}

// The keypad modifier is dropped and keypad Enter becomes Return; Meta is dropped. Shift is
// dropped when the key is itself a shifted symbol such as "!", but kept on digits, letters and
// function keys.
TEST(ShortCutOf, KeypadDigitsAndEnterCountAsTheMainKeys)
{
    EXPECT_EQ(ShortCutOf(Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier), Key(Qt::Key_1, Qt::ControlModifier));
    EXPECT_EQ(ShortCutOf(Qt::Key_Enter, Qt::KeypadModifier), Key(Qt::Key_Return));
    EXPECT_EQ(ShortCutOf(Qt::Key_A, Qt::MetaModifier), Key(Qt::Key_A));
    EXPECT_EQ(ShortCutOf(Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier), Key(Qt::Key_Exclam, Qt::ControlModifier));
    EXPECT_EQ(ShortCutOf(Qt::Key_1, Qt::ShiftModifier), Key(Qt::Key_1, Qt::ShiftModifier));
    EXPECT_EQ(ShortCutOf(Qt::Key_A, Qt::ShiftModifier), Key(Qt::Key_A, Qt::ShiftModifier));
    EXPECT_EQ(ShortCutOf(Qt::Key_F3, Qt::ShiftModifier), Key(Qt::Key_F3, Qt::ShiftModifier));
    // Pressing only a modifier key, or a key Qt cannot name, gives no shortcut.
    EXPECT_EQ(ShortCutOf(Qt::Key_Control, Qt::ControlModifier), 0);
    EXPECT_EQ(ShortCutOf(Qt::Key_Shift, Qt::ShiftModifier), 0);
    EXPECT_EQ(ShortCutOf(Qt::Key_unknown, Qt::NoModifier), 0);
}

TEST(ShortCutOfKeyPress, ShiftedDigitRowKeysAreShiftAndTheDigit)
{
    // Place is the key's position: in these cases 10 to 19 is the digit row from 1 to 0. With
    // Shift held, a symbol there becomes Shift and that digit, so "@" at 11 with Shift and Ctrl is
    // Shift+Ctrl+2. Without Shift, at place 0 or beyond the row, the key is kept and Shift is
    // dropped as in ShortCutOf.
    const struct {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        quint32 Place;
        TShortCut Expected;
    } cases[] = {
        {Qt::Key_Exclam, Qt::ShiftModifier, 10, Key(Qt::Key_1, Qt::ShiftModifier)},            // US "!"
        {Qt::Key_At, Qt::ShiftModifier | Qt::ControlModifier, 11, Key(Qt::Key_2, Qt::ShiftModifier | Qt::ControlModifier)},
        {Qt::Key_section, Qt::ShiftModifier, 12, Key(Qt::Key_3, Qt::ShiftModifier)},           // German "§"
        {Qt::Key_ParenRight, Qt::ShiftModifier, 19, Key(Qt::Key_0, Qt::ShiftModifier)},
        {Qt::Key_1, Qt::ShiftModifier, 10, Key(Qt::Key_1, Qt::ShiftModifier)},                 // French: Shift gives the digit
        {Qt::Key_Ampersand, Qt::NoModifier, 10, Key(Qt::Key_Ampersand)},                      // French "&" without Shift
        {Qt::Key_Exclam, Qt::ShiftModifier, 0, Key(Qt::Key_Exclam)},                          // place unknown
        {Qt::Key_Underscore, Qt::ShiftModifier, 20, Key(Qt::Key_Underscore)},                 // beyond the digit row
        {Qt::Key_A, Qt::ShiftModifier, 38, Key(Qt::Key_A, Qt::ShiftModifier)},
    };
    for (const auto &item : cases)
        EXPECT_EQ(ShortCutOfKeyPress(item.Key, item.Modifiers, item.Place), item.Expected)
            << item.Key << " at " << item.Place;
}

// Six categories in this order, with shortcuts Ctrl+1 to Ctrl+4, then Ctrl+P and Ctrl+K.
TEST(Categories, DefaultSetInOrder)
{
    const std::vector<TCategoryRecord> expected = {
        {QStringLiteral("Personal pics"), Key(Qt::Key_1, Qt::ControlModifier)},
        {QStringLiteral("My vacation"), Key(Qt::Key_2, Qt::ControlModifier)},
        {QStringLiteral("Nature"), Key(Qt::Key_3, Qt::ControlModifier)},
        {QStringLiteral("Animals"), Key(Qt::Key_4, Qt::ControlModifier)},
        {QStringLiteral("Auto pics"), Key(Qt::Key_P, Qt::ControlModifier)},
        {QStringLiteral("Recycle Bin"), Key(Qt::Key_K, Qt::ControlModifier)},
    };
    EXPECT_EQ(DefaultCategorySet(), expected);
}

TEST(Categories, CleanNameReplacesWhatFileNamesCannotHold)
{
    const std::pair<const char *, const char *> cases[] = {
        {"a:b|c", "a_b_c"},
        {"x\"y*z/w", "x_y_z_w"},
        {"<a>?\\", "_a___"},
        {"tab\there", "tab_here"},
        {"Auto pics", "Auto pics"},
        {"", ""},
    };
    for (const auto &[name, clean] : cases)
        EXPECT_EQ(CleanCategoryName(QString::fromUtf8(name)), QString::fromUtf8(clean)) << name;
}

// A missing separator after the base folder is added and the result always ends in "/"; an empty
// name gives the base folder itself.
TEST(Categories, FolderOfACategory)
{
    EXPECT_EQ(CategoryFolder(QStringLiteral("/pics/"), QStringLiteral("Nature")), QStringLiteral("/pics/Nature/"));
    EXPECT_EQ(CategoryFolder(QStringLiteral("/pics"), QStringLiteral("Nature")), QStringLiteral("/pics/Nature/"));
    EXPECT_EQ(CategoryFolder(QStringLiteral("/pics/"), QString()), QStringLiteral("/pics/"));
}

// Each test gets a new temporary folder; data.ini inside it exists only after Write or
// WriteCategoryFile.
class CategoryFileTest : public ::testing::Test {
protected:
    QString FileName() const { return FDir.filePath(QStringLiteral("data.ini")); }
    // ASSERT_TRUE in a helper returns only from the helper, so the test goes on after a failed
    // write.
    void Write(const char *text) { ASSERT_TRUE(WriteBytes(FileName(), QByteArray(text))); }
    QTemporaryDir FDir;
};

TEST_F(CategoryFileTest, MissingFileGivesNothing)
{
    EXPECT_TRUE(ReadCategoryFile(FileName()).empty());
}

TEST_F(CategoryFileTest, WrittenSetReadsBack)
{
    // The empty caption and the records with no shortcut check that empty values survive the round
    // trip.
    const std::vector<TCategoryRecord> categories = {
        {QStringLiteral("Nature"), Key(Qt::Key_3, Qt::ControlModifier)},
        {QString(), 0},
        {QStringLiteral("No key"), 0},
        {QStringLiteral("Tom & Jerry"), Key(Qt::Key_F2, Qt::ShiftModifier | Qt::AltModifier)},
    };
    // An empty returned string means the write succeeded.
    EXPECT_TRUE(WriteCategoryFile(FileName(), categories).isEmpty());
    EXPECT_EQ(ReadCategoryFile(FileName()), categories);

    const quarn::TQuarnIniFile file(FileName());
    // The count goes to TotalCategories in [General], and each record gets its own section,
    // Category0, Category1 and so on, by position.
    EXPECT_EQ(file.ReadString(QStringLiteral("General"), QStringLiteral("TotalCategories"), {}), QStringLiteral("4"));
    EXPECT_EQ(file.ReadString(QStringLiteral("Category0"), QStringLiteral("Shortcut"), {}), QStringLiteral("Ctrl+3"));
    // A zero shortcut is still written, as an empty Shortcut value; the default "x" is not
    // returned, so the key exists.
    EXPECT_TRUE(file.ValueExists(QStringLiteral("Category2"), QStringLiteral("Shortcut")));
    EXPECT_EQ(file.ReadString(QStringLiteral("Category2"), QStringLiteral("Shortcut"), QStringLiteral("x")), QString());
    // Even an all-empty record writes both keys, Caption first.
    EXPECT_EQ(file.ReadSection(QStringLiteral("Category1")), QStringList({QStringLiteral("Caption"), QStringLiteral("Shortcut")}));
    EXPECT_EQ(file.ReadString(QStringLiteral("Category3"), QStringLiteral("Shortcut"), {}), QStringLiteral("Shift+Alt+F2"));
}

TEST_F(CategoryFileTest, ReadsOnlyTheCountedSectionsAndDefaultsMissingKeys)
{
    // The count 3 limits reading to Category0 to Category2; the later sections are ignored. A
    // missing Shortcut key reads as the 0 key (Key_0), an empty Shortcut value reads as no
    // shortcut, and a missing Caption reads as "ERROR".
    Write("[General]\nTotalCategories=3\n"
          "[Category0]\nCaption=One\nShortcut=^1\n"
          "[Category1]\nCaption=Two\n"
          "[Category2]\nShortcut=\n"
          "[Category3]\nCaption=Three\nShortcut=Ctrl+3\n"
          "[Category4]\nCaption=Four\nShortcut=Ctrl+4\n");
    const std::vector<TCategoryRecord> expected = {
        {QStringLiteral("One"), Key(Qt::Key_1, Qt::ControlModifier)},
        {QStringLiteral("Two"), Key(Qt::Key_0)},
        {QStringLiteral("ERROR"), 0},
    };
    EXPECT_EQ(ReadCategoryFile(FileName()), expected);
}

TEST_F(CategoryFileTest, CountsNotAboveZeroGiveNothing)
{
    // Zero, a negative count, a non-number and an empty value all give an empty set, although a
    // Category0 section exists.
    for (const char *count : {"0", "-2", "many", ""}) {
        // Each pass overwrites data.ini; constData is needed because Write takes a C string.
        Write((QByteArray("[General]\nTotalCategories=") + count + "\n[Category0]\nCaption=A\n").constData());
        EXPECT_TRUE(ReadCategoryFile(FileName()).empty()) << count;
    }
}

TEST_F(CategoryFileTest, DamagedCountIsBounded)
{
    // The huge count is capped at 10000 records; every missing section below the cap reads as
    // caption "ERROR".
    Write("[General]\nTotalCategories=2000000000\n[Category0]\nCaption=A\n");
    const std::vector<TCategoryRecord> categories = ReadCategoryFile(FileName());
    ASSERT_EQ(categories.size(), 10000u);
    EXPECT_EQ(categories.front().Caption, QStringLiteral("A"));
    EXPECT_EQ(categories.back().Caption, QStringLiteral("ERROR"));
}

// An empty set neither creates the file nor changes an existing one: the bytes stay exactly as
// written.
TEST_F(CategoryFileTest, EmptySetWritesNothing)
{
    EXPECT_TRUE(WriteCategoryFile(FileName(), {}).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(FileName()));
    Write("[General]\nTotalCategories=1\n[Category0]\nCaption=Kept\n");
    EXPECT_TRUE(WriteCategoryFile(FileName(), {}).isEmpty());
    EXPECT_EQ(ReadBytes(FileName()), QByteArray("[General]\nTotalCategories=1\n[Category0]\nCaption=Kept\n"));
}

TEST_F(CategoryFileTest, WritingKeepsOtherSectionsAndKeys)
{
    // The comment line, the extra key in [General], the stale Category2 beyond the new count and
    // the [Extra] section test what a rewrite keeps.
    Write("; mine\n[General]\nTotalCategories=3\nOther=1\n"
          "[Category0]\nCaption=Old\nShortcut=Ctrl+1\n"
          "[Category2]\nCaption=Stale\n[Extra]\nx=y\n");
    EXPECT_TRUE(WriteCategoryFile(FileName(), {{QStringLiteral("New"), 0}}).isEmpty());
    const QByteArray bytes = ReadBytes(FileName());
    // Lines stay in place: the comment first, TotalCategories updated where it stood, Other after
    // it, and Category0's values replaced.
    EXPECT_TRUE(bytes.startsWith("; mine\n[General]\nTotalCategories=1\nOther=1\n[Category0]\nCaption=New\nShortcut=\n"));
    // Sections beyond the new count are left in the file, and the count of 1 makes reading ignore
    // them.
    EXPECT_TRUE(bytes.contains("[Category2]\nCaption=Stale\n"));
    EXPECT_TRUE(bytes.contains("[Extra]\nx=y\n"));
    ASSERT_EQ(ReadCategoryFile(FileName()).size(), 1u);
}

// In every case the expected value is min(Position, Count − 1), so {4, 4} gives 3 and {0, 0} gives
// -1 (nothing left to select).
TEST(Filing, NextSelection)
{
    struct TCase {
        int Position, Count, Expected;
    };
    const TCase cases[] = {
        {0, 5, 0},  // moved the first of six
        {2, 5, 2},  // moved from the middle
        {4, 4, 3},  // moved the last of five, or copied the last of four: the last
        {3, 4, 3},  // copied the one before the last: the last
        {0, 0, -1}, // moved the only picture
        {1, 1, 0},  // copied the only picture
    };
    for (const TCase &item : cases)
        EXPECT_EQ(NextSelection(item.Position, item.Count), item.Expected) << item.Position << " " << item.Count;
}

TEST(Preview, SizeInfoLineAndThresholdWarning)
{
    const QString warning = QStringLiteral("    THIS IMAGE IS SMALLER THAN THE THRESHOLD DEFINED BY YOU!");
    const QSize threshold(1024, 768);
    // The warning compares areas: 1000×700 is 700000, below 1024×768, which is 786432.
    EXPECT_EQ(SizeInfoText({1000, 700}, threshold), QStringLiteral("Size: 1000x700") + warning);
    EXPECT_EQ(SizeInfoText({1024, 768}, threshold), QStringLiteral("Size: 1024x768"));
    // Same area, other shape: no warning.
    EXPECT_EQ(SizeInfoText({768, 1024}, threshold), QStringLiteral("Size: 768x1024"));
    // 2000×394 is 788000, just above 786432, so there is no warning.
    EXPECT_EQ(SizeInfoText({2000, 394}, threshold), QStringLiteral("Size: 2000x394"));
    // Areas beyond 32 bits are compared exactly.
    EXPECT_EQ(SizeInfoText({70000, 70000}, {100000, 100000}), QStringLiteral("Size: 70000x70000") + warning);
    // 100000×50000 is 5,000,000,000, not below 70000² (4,900,000,000); both areas exceed 32 bits.
    EXPECT_EQ(SizeInfoText({100000, 50000}, {70000, 70000}), QStringLiteral("Size: 100000x50000"));
}

TEST(Preview, QualityNamesTheFilter)
{
    const char *names[] = {"Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell"};
    // The quality maps through PreviewFilterIndex to a slot in SortlaneFilterOrder, whose value is
    // a position in FilterTable; names is listed from quality 1 up.
    for (int quality = MinimumQuality; quality <= MaximumQuality; ++quality) {
        const int position = quarn::SortlaneFilterOrder[static_cast<size_t>(PreviewFilterIndex(quality))];
        EXPECT_STREQ(quarn::FilterTable[static_cast<size_t>(position)].Name, names[quality - 1]) << quality;
    }
}

TEST(Preview, FileTypeEntries)
{
    // Caption and Mask are UTF-16 arrays, read with fromUtf16; the first entry combines all masks
    // in uppercase.
    ASSERT_EQ(FileTypeEntries.size(), 5u);
    EXPECT_EQ(QString::fromUtf16(FileTypeEntries[0].Caption), QStringLiteral("All images"));
    EXPECT_EQ(QString::fromUtf16(FileTypeEntries[0].Mask),
              QStringLiteral("*.JPG;*.JPEG;*.JPE;*.JFIF;*.JP;*.J2K;*JPC;*.JP2;*.BMP;*.GIF;*.PNG"));
    EXPECT_EQ(QString::fromUtf16(FileTypeEntries[4].Mask), QStringLiteral("*.png"));
}

TEST(CommandLine, FolderOrPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Results are compared with the canonical path, so any symbolic link in the temporary path is
    // resolved first; the "sub dir" name carries a space.
    const QString folder = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub dir")));
    ASSERT_TRUE(WriteJpeg(folder + QStringLiteral("/sub dir/pic.jpg"), 4, 4));

    // With no arguments there is no folder.
    const TStartTarget none = StartTargetFromArguments({});
    EXPECT_TRUE(none.Folder.isEmpty());
    // A folder argument's trailing slash is dropped and no picture is chosen.
    const TStartTarget asFolder = StartTargetFromArguments({folder + QStringLiteral("/sub dir/")});
    EXPECT_EQ(asFolder.Folder, folder + QStringLiteral("/sub dir"));
    EXPECT_TRUE(asFolder.Picture.isEmpty());
    const TStartTarget asPicture = StartTargetFromArguments({folder + QStringLiteral("/sub dir/pic.jpg")});
    EXPECT_EQ(asPicture.Folder, folder + QStringLiteral("/sub dir"));
    EXPECT_EQ(asPicture.Picture, QStringLiteral("pic.jpg"));
    // A file URL is accepted and its %20 is decoded back to the space.
    const TStartTarget asAddress = StartTargetFromArguments({QStringLiteral("file://") + folder + QStringLiteral("/sub%20dir/pic.jpg")});
    EXPECT_EQ(asAddress.Picture, QStringLiteral("pic.jpg"));
    // A path that does not exist gives no folder.
    const TStartTarget missing = StartTargetFromArguments({folder + QStringLiteral("/nothing")});
    EXPECT_TRUE(missing.Folder.isEmpty());

    // The working directory is shared by the whole process, so it is restored right after the
    // call, before any check.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    const TStartTarget relative = StartTargetFromArguments({QStringLiteral("sub dir")});
    QDir::setCurrent(previous);
    EXPECT_EQ(relative.Folder, folder + QStringLiteral("/sub dir"));
}

// The inputs kept by the fuzz targets of the shortcut texts and of the category file
// (fuzz/regressions/FuzzShortCutText/ and FuzzSettingsFiles/), replayed the way the targets read
// them: a shortcut read from any text, or from a key press, reads back from its own text, and a
// category file read and written again keeps its categories.
namespace {

// The key press the first four bytes of a shortcut input stand for, as the target decodes it.
TShortCut KeyPressOfInput(const QByteArray &input)
{
    // Reads a byte as unsigned; the caller passes only inputs of at least four bytes.
    const auto byte = [&input](int at) { return static_cast<unsigned char>(input[at]); };
    const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
    // Bytes 0 and 1 form a 16-bit little-endian value.
    const auto low = static_cast<uint16_t>(byte(0) | (byte(1) << 8));
    const QChar character(low);
    // With bit 0 of byte 2 clear, the value picks one of the Qt::Key enum values by index, modulo
    // their count. Otherwise it is a UTF-16 character taken in uppercase, so 0x61 gives 0x41,
    // Qt::Key_A; a surrogate gives 0.
    const int key = (byte(2) & 1) == 0 ? keys.value(low % keys.keyCount())
                    : character.isSurrogate() ? 0 : character.toUpper().unicode();
    // Six bits of byte 3 shifted by 25 land on Qt's modifier bits: Shift, Control, Alt, Meta,
    // Keypad and GroupSwitch.
    const Qt::KeyboardModifiers modifiers = Qt::KeyboardModifiers::fromInt(int(byte(3) & 0x3F) << 25);
    // The other seven bits of byte 2 give the key's place, 0 to 127.
    return ShortCutOfKeyPress(key, modifiers, byte(2) >> 1);
}

} // namespace

TEST(FuzzRegressions, ShortCutsReadBackFromTheirText)
{
    // Each input is a name and its bytes; the test is skipped, not passed, when there are none.
    const auto inputs = quarn::testing::FuzzRegressionInputs(QStringLiteral("FuzzShortCutText"));
    if (inputs.empty())
        GTEST_SKIP() << "no shortcut regression inputs";
    for (const auto &[name, input] : inputs) {
        // Every input is read as shortcut text; inputs of four bytes or more are also read as a
        // key press.
        std::vector<TShortCut> shortCuts = {TextToShortCut(QString::fromUtf8(input))};
        if (input.size() >= 4)
            shortCuts.push_back(KeyPressOfInput(input));
        // Writing each shortcut, 0 included, and reading the text back must give the same
        // shortcut.
        for (const TShortCut shortCut : shortCuts)
            EXPECT_EQ(TextToShortCut(ShortCutToText(shortCut)), shortCut)
                << name.toStdString() << ": " << ShortCutToText(shortCut).toStdString();
    }
}

TEST(FuzzRegressions, CategoryFilesReadBackAfterWriting)
{
    const auto inputs = quarn::testing::FuzzRegressionInputs(QStringLiteral("FuzzSettingsFiles"));
    if (inputs.empty())
        GTEST_SKIP() << "no category-file regression inputs";
    QTemporaryDir folder;
    // Each input is written unchanged, read as a category file, written to a copy and read again;
    // only counts and shortcuts are compared, not captions.
    for (const auto &[name, input] : inputs) {
        const QString original = folder.filePath(name + QStringLiteral(".ini"));
        const QString copy = folder.filePath(name + QStringLiteral(".copy.ini"));
        ASSERT_TRUE(WriteBytes(original, input));
        const std::vector<TCategoryRecord> categories = ReadCategoryFile(original);
        EXPECT_TRUE(WriteCategoryFile(copy, categories).isEmpty()) << name.toStdString();
        const std::vector<TCategoryRecord> reread = ReadCategoryFile(copy);
        // ASSERT because the loop below indexes both vectors by the same index.
        ASSERT_EQ(reread.size(), categories.size()) << name.toStdString();
        for (std::size_t index = 0; index < categories.size(); ++index)
            EXPECT_EQ(reread[index].ShortCut, categories[index].ShortCut) << name.toStdString();
    }
}
