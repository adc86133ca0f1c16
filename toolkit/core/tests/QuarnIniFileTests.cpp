/*
 * Checks TQuarnIniFile, which loads an INI-style settings file, answers lookups from it, turns
 * writes, deletes and erased sections into edits of the file's own lines, and saves only on
 * UpdateFile. The fixture gives each test a fresh temporary folder. Write puts the test's bytes at
 * Path, a TQuarnIniFile is opened on that path, and Changed runs one change, saves, and returns
 * the bytes on disk for an exact comparison. The tests fix the lookup rules, byte-for-byte keeping
 * of untouched lines, line ends and encodings, and that a failed save leaves the disk as it was.
 */
#include "QuarnIniFile.h"

#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quarn;

namespace {

// A settings file in a folder of its own, made from the bytes a test gives.
class QuarnIniFileTest : public ::testing::Test {
protected:
    // Every helper below builds its path inside FFolder, so a folder that could not be made would
    // turn each later failure into a misleading one; stopping here makes the cause plain.
    void SetUp() override { ASSERT_TRUE(FFolder.isValid()); }

    // The name is the same in every test because each fixture instance has its own folder; Entries
    // can then check that this one name is all the folder holds after a save.
    QString Path() const { return FFolder.filePath(QStringLiteral("Settings.ini")); }

    // QIODevice::WriteOnly truncates, so a second Write in the same test fully replaces the first
    // content, as the CR LF pass in ReadsValuesTheWayTheProfileFunctionsDo needs. A failed ASSERT
    // here returns only from Write, but gtest still records the failure.
    void Write(const QByteArray &bytes)
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // The "<missing>" marker makes an absent file fail the byte comparison visibly instead of
    // looking like an empty file.
    QByteArray Read() const
    {
        QFile file(Path());
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll();
    }

    QStringList Entries() const
    {
        // Hidden is included so a leftover temporary file whose name starts with a dot would still
        // show up in the listing.
        return QDir(FFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Writes `bytes`, lets `change` work on the file, saves it and answers the saved bytes.
    template <typename Change>
    QByteArray Changed(const QByteArray &bytes, Change change)
    {
        // The file is written first so the constructor below loads these exact bytes;
        // Changed(QByteArray(), ...) starts from an empty but existing file.
        Write(bytes);
        TQuarnIniFile ini(Path());
        change(ini);
        // UpdateFile answers an error text, empty on success; the streamed text names the cause
        // when a save unexpectedly fails.
        const QString error = ini.UpdateFile();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // Reading back from disk rather than asking the object shows what UpdateFile really wrote,
        // including line ends and encoding.
        return Read();
    }

    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir FFolder;
};

// One file's content with LF line ends; tests make a CR LF copy of it.
const QByteArray Sample =
    "; written by hand\n"
    "orphan=above every section\n"
    "[WindowState]\n"
    "Left=120\n"
    "  Top  =  45  \n"
    "\n"
    "[Settings]\n"
    "chkSkins=1\n"
    "edtOutput=/home/user/Pictures/Out put\n"
    "Quoted=\"  inner blanks  \"\n"
    "Single='x'\n"
    "Unbalanced=\"abc\n"
    "Empty=\n"
    "Dup=first\n"
    "dup=second\n"
    "; trailing comment\n"
    "\n"
    "[ Unknown Section ]\n"
    "Foreign Key = foreign value\n"
    "no equals sign here\n"
    "[settings]\n"
    "Later=ignored, only the first section of a name counts\n";

// Takes its argument by value so replace works on a copy and Sample itself stays LF. Sample holds
// no CR, so each LF becomes exactly one CR LF and no line gets a doubled CR.
QByteArray WithCrLf(QByteArray bytes)
{
    return bytes.replace("\n", "\r\n");
}

} // namespace

// Each row gives a section, a key and the expected answer; "<default>" in Expected means the
// lookup must find nothing and fall back to the default passed in. The quirks covered: blanks
// around names and values are trimmed, letter case of names is ignored, one pair of matching
// quotes is stripped, an empty value counts as present, and only the first key and the first
// section of a name are read.
TEST_F(QuarnIniFileTest, ReadsValuesTheWayTheProfileFunctionsDo)
{
    const struct {
        const char *Section;
        const char *Key;
        const char *Expected;
    } cases[] = {
        {"WindowState", "Left", "120"},
        {"WindowState", "Top", "45"},                 // blanks around name and value
        {"windowstate", "TOP", "45"},                 // letter case of names ignored
        {" WindowState ", " Top ", "45"},
        {"Settings", "edtOutput", "/home/user/Pictures/Out put"}, // inner blanks stay
        {"Settings", "Quoted", "  inner blanks  "},   // one pair of quotes removed
        {"Settings", "Single", "x"},
        {"Settings", "Unbalanced", "\"abc"},
        {"Settings", "Empty", ""},                    // present but empty: not the default
        {"Settings", "Dup", "first"},                 // the first of duplicate keys
        {"Unknown Section", "Foreign Key", "foreign value"},
        {"Settings", "Later", "<default>"},           // a second section of the name is ignored
        {"Settings", "Missing", "<default>"},
        {"Missing", "Left", "<default>"},
        {"Unknown Section", "no equals sign here", "<default>"},
        {"", "orphan", "<default>"},                  // keys above every section are not read
        {"Settings", "; trailing comment", "<default>"},
    };
    // The same table runs against the LF and the CR LF form of Sample, so a CR left at a line end
    // would show up as a wrong value.
    for (const QByteArray &bytes : {Sample, WithCrLf(Sample)}) {
        Write(bytes);
        const TQuarnIniFile ini(Path());
        // LoadError stays empty when the file could be read, which separates "key missing" from
        // "file unreadable".
        EXPECT_TRUE(ini.LoadError().isEmpty());
        for (const auto &c : cases) {
            EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.Section), QString::fromUtf8(c.Key),
                                     QStringLiteral("<default>")),
                      QString::fromUtf8(c.Expected))
                << c.Section << '/' << c.Key << (bytes.contains('\r') ? " (CR LF)" : " (LF)");
        }
    }
}

// StrToIntDef accepts surrounding blanks, an optional sign and a "$", "0x" or "0X" hexadecimal
// prefix; any other text, or a number outside 32 bits, gives the default. Hexadecimal may fill all
// 32 bits and wraps into the signed range: "$FFFFFFFF" gives -1, while "$100000000" needs 33 bits
// and falls back. Decimal is range-checked as signed: "2147483647" passes, "2147483648" gives 99.
// A sign must touch the digits, so "- 1" fails.
TEST(StrToIntDef, ReadsDecimalAndHexadecimalNumbers)
{
    const struct {
        const char *Text;
        int Expected;
    } cases[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+3", 3},
        {"007", 7},
        {"$1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 99},
        {"-2147483649", 99},
        {"$100000000", 99},
        {"99999999999999999999", 99},
        {"", 99},
        {"12abc", 99},
        {"1.5", 99},
        {"1 2", 99},
        {"- 1", 99},
        {"abc", 99},
        {"$", 99},
        {"0x", 99},
        {"+", 99},
        {"$G", 99},
    };
    // The default 99 is not the result of any valid row, so every fallback is visible as 99.
    for (const auto &c : cases)
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(c.Text), 99), c.Expected) << c.Text;
}

// ReadInteger follows the StrToIntDef rules, and ReadBool treats 0 as false and any other number
// as true, so "Two" and "Minus" read as true. Text that is no number, an empty value and a missing
// key give the default. Both defaults are tried so that a value really read is told apart from the
// default: "Word" gives true with default true and false with default false.
TEST_F(QuarnIniFileTest, NumbersAndBooleansFallBackToTheDefault)
{
    Write("[S]\nNumber=-15\nHex=$10\nWord=abc\nBlank=\nOn=1\nOff=0\nTwo=2\nMinus=-1\nYes=yes\n");
    const TQuarnIniFile ini(Path());
    const struct {
        const char *Key;
        int Integer; // with default 77
        bool WithTrue;
        bool WithFalse;
    } cases[] = {
        {"Number", -15, true, true},
        {"Hex", 16, true, true},
        {"Word", 77, true, false},
        {"Blank", 77, true, false},
        {"On", 1, true, true},
        {"Off", 0, false, false},
        {"Two", 2, true, true},
        {"Minus", -1, true, true},
        {"Yes", 77, true, false},
        {"Missing", 77, true, false},
    };
    for (const auto &c : cases) {
        const QString key = QString::fromUtf8(c.Key);
        // Every key is read three ways; the key text in the failure message tells which row broke.
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), key, 77), c.Integer) << c.Key;
        EXPECT_EQ(ini.ReadBool(QStringLiteral("S"), key, true), c.WithTrue) << c.Key;
        EXPECT_EQ(ini.ReadBool(QStringLiteral("S"), key, false), c.WithFalse) << c.Key;
    }
}

// On an empty file the first write makes the section header the file's first line, with no blank
// line before it, and each later key in that section follows in order of writing. WriteBool stores
// 1 or 0 rather than words, so ReadBool reads it back.
TEST_F(QuarnIniFileTest, WritesNumbersAndBooleansAsDecimalText)
{
    const QByteArray saved = Changed(QByteArray(), [](TQuarnIniFile &ini) {
        ini.WriteInteger(QStringLiteral("S"), QStringLiteral("Negative"), -15);
        ini.WriteInteger(QStringLiteral("S"), QStringLiteral("Big"), 2147483647);
        ini.WriteBool(QStringLiteral("S"), QStringLiteral("On"), true);
        ini.WriteBool(QStringLiteral("S"), QStringLiteral("Off"), false);
    });
    EXPECT_EQ(saved, QByteArray("[S]\nNegative=-15\nBig=2147483647\nOn=1\nOff=0\n"));
}

TEST_F(QuarnIniFileTest, KeepsEveryUntouchedByteOnSave)
{
    // One changed key, one new key in its section, one new section: everything else stays.
    const auto change = [](TQuarnIniFile &ini) {
        // The lower-case names still find "[WindowState]" and "  Top  =  45  ". The expected line
        // keeps the text up to the value's start but loses the blanks after the old value, giving
        // "  Top  =  50".
        ini.WriteString(QStringLiteral("windowstate"), QStringLiteral("top"), QStringLiteral("50"));
        // A new key goes right after the section's last key line ("dup=second"), above the
        // trailing comment and blank line that follow it.
        ini.WriteString(QStringLiteral("Settings"), QStringLiteral("NewKey"), QStringLiteral("new value"));
        // A section that is not in the file is appended at the end, after one blank line that
        // separates it from the earlier content.
        ini.WriteInteger(QStringLiteral("Brand New"), QStringLiteral("Count"), 3);
    };
    const QByteArray expected =
        "; written by hand\n"
        "orphan=above every section\n"
        "[WindowState]\n"
        "Left=120\n"
        "  Top  =  50\n"
        "\n"
        "[Settings]\n"
        "chkSkins=1\n"
        "edtOutput=/home/user/Pictures/Out put\n"
        "Quoted=\"  inner blanks  \"\n"
        "Single='x'\n"
        "Unbalanced=\"abc\n"
        "Empty=\n"
        "Dup=first\n"
        "dup=second\n"
        "NewKey=new value\n"
        "; trailing comment\n"
        "\n"
        "[ Unknown Section ]\n"
        "Foreign Key = foreign value\n"
        "no equals sign here\n"
        "[settings]\n"
        "Later=ignored, only the first section of a name counts\n"
        "\n"
        "[Brand New]\n"
        "Count=3\n";
    // The same change on the CR LF copy must give the CR LF form of the expected bytes, so new
    // lines take the file's line end.
    EXPECT_EQ(Changed(Sample, change), expected);
    EXPECT_EQ(Changed(WithCrLf(Sample), change), WithCrLf(expected)) << "CR LF stays CR LF";
    // UpdateFile may write a temporary file next to the target; the folder must hold only
    // Settings.ini afterwards.
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("Settings.ini")}) << "no temporary file left";
}

// Each row starts from Before, writes "v" to Section/Key and expects After byte for byte. The rows
// cover: adding a line end after a last line that has none, a single blank line before a new
// section unless the file already ends with one, new keys after the section's last key rather than
// after its comments, changes in place that keep the line's start, no change at all when the value
// is already "v", and trimmed names on write.
TEST_F(QuarnIniFileTest, PlacesNewKeysAndSections)
{
    const struct {
        const char *Name;
        QByteArray Before;
        const char *Section;
        const char *Key;
        QByteArray After;
    } cases[] = {
        {"empty file", "", "S", "K", "[S]\nK=v\n"},
        {"bare header", "[S]\n[T]\nA=1\n", "S", "K", "[S]\nK=v\n[T]\nA=1\n"},
        {"header without line end", "[S]", "S", "K", "[S]\nK=v\n"},
        {"after the last key", "[S]\nA=1\n\n; c\n[T]\n", "s", "K", "[S]\nA=1\nK=v\n\n; c\n[T]\n"},
        {"last line without line end", "[S]\nA=1", "T", "K", "[S]\nA=1\n\n[T]\nK=v\n"},
        {"blank line already there", "[S]\nA=1\n\n", "T", "K", "[S]\nA=1\n\n[T]\nK=v\n"},
        {"CR LF file", "[S]\r\nA=1\r\n", "T", "K", "[S]\r\nA=1\r\n\r\n[T]\r\nK=v\r\n"},
        {"changed in place", "[S]\r\n K = old \r\nB=2", "S", "k", "[S]\r\n K = v\r\nB=2"},
        {"unchanged value", "[S]\nK=v", "S", "K", "[S]\nK=v"},
        {"first duplicate changed", "[S]\nK=1\nK=2\n", "S", "K", "[S]\nK=v\nK=2\n"},
        {"names trimmed", "", " S ", " K ", "[S]\nK=v\n"},
    };
    // Changed rewrites the same file for every row, so no row sees what an earlier row saved.
    for (const auto &c : cases) {
        EXPECT_EQ(Changed(c.Before,
                          [&](TQuarnIniFile &ini) {
                              ini.WriteString(QString::fromUtf8(c.Section), QString::fromUtf8(c.Key),
                                              QStringLiteral("v"));
                          }),
                  c.After)
            << c.Name;
    }
}

// Each CR and each LF in the value becomes one blank: "x\r\n[Evil]\nB=2" turns into "x  [Evil]
// B=2", two blanks for CR LF and one for the lone LF. The value thus cannot start a line of its
// own, and rereading the file shows no "[Evil]" section.
TEST_F(QuarnIniFileTest, AWrittenValueStaysOneLine)
{
    const QByteArray saved = Changed("[S]\nA=1\n", [](TQuarnIniFile &ini) {
        ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("x\r\n[Evil]\nB=2"));
    });
    EXPECT_EQ(saved, QByteArray("[S]\nA=x  [Evil] B=2\n"));
    const TQuarnIniFile ini(Path());
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Evil")));
}

// WriteString throws TQuarnIniFileError for names that would not read back as the same section and
// key: an empty or blank section, a section with a line break, an empty key, or a key holding "="
// or a line break, starting with ";" like a comment or looking like a header.
TEST_F(QuarnIniFileTest, RefusesNamesThatCannotBeStored)
{
    Write("[S]\nA=1\n");
    TQuarnIniFile ini(Path());
    const struct {
        const char *Section;
        const char *Key;
    } cases[] = {
        {"", "K"}, {"  ", "K"}, {"S\nT", "K"}, {"S", ""}, {"S", "a=b"},
        {"S", "a\nb"}, {"S", ";comment"}, {"S", "[T]"},
    };
    for (const auto &c : cases) {
        EXPECT_THROW(ini.WriteString(QString::fromUtf8(c.Section), QString::fromUtf8(c.Key),
                                     QStringLiteral("v")),
                     TQuarnIniFileError)
            << c.Section << '/' << c.Key;
    }
    // A refused write leaves no trace: the object stays unmodified and ToBytes still gives the
    // loaded bytes.
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.ToBytes(), QByteArray("[S]\nA=1\n"));
}

TEST_F(QuarnIniFileTest, DeletesKeysAndErasesSections)
{
    const QByteArray before =
        "[S]\nA=1\ndup=1\nB=2\nDUP=2\n; note\n[T]\nC=3\n[s]\nD=4\n";
    // DeleteKey removes every line of the key in the first "[S]", whatever its case ("dup" and
    // "DUP"). Removing only the first would let the second be found by the next lookup. The later
    // "[s]" section is not touched.
    EXPECT_EQ(Changed(before, [](TQuarnIniFile &ini) { ini.DeleteKey(QStringLiteral("s"), QStringLiteral("Dup")); }),
              QByteArray("[S]\nA=1\nB=2\n; note\n[T]\nC=3\n[s]\nD=4\n"))
        << "every duplicate goes, so none shows through";
    // EraseSection removes every section whose name matches without regard to case, "[S]" and
    // "[s]", together with all their lines, the "; note" comment included.
    EXPECT_EQ(Changed(before, [](TQuarnIniFile &ini) { ini.EraseSection(QStringLiteral("S")); }),
              QByteArray("[T]\nC=3\n"))
        << "every section of the name goes with its lines";

    Write(before);
    TQuarnIniFile ini(Path());
    ini.DeleteKey(QStringLiteral("S"), QStringLiteral("Missing"));
    ini.DeleteKey(QStringLiteral("Missing"), QStringLiteral("A"));
    ini.EraseSection(QStringLiteral("Missing"));
    // Deleting a missing key, a key of a missing section, or a missing section changes nothing, so
    // Modified stays false.
    EXPECT_FALSE(ini.Modified());
    ini.DeleteKey(QStringLiteral("T"), QStringLiteral("C"));
    EXPECT_TRUE(ini.Modified());
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("T"), QStringLiteral("C")));
    // After its only key goes, "[T]" is a header with no keys, and SectionExists is false for such
    // a header.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("T"))) << "a bare header holds no key";
    EXPECT_TRUE(ini.UpdateFile().isEmpty());
}

// Section names are built with "%1" from the loop index, so row numbers give both the name and the
// expected Caption value.
TEST_F(QuarnIniFileTest, ManySectionsStayFoundThroughWritesDeletesAndErases)
{
    // Thousands of sections, as a categories file may hold, then changes that add lines in the
    // middle, remove lines and remove sections: every lookup must still find the first section of
    // its name, without regard to case.
    Write("[Twin]\nWhich=first\n[twin]\nWhich=second\n");
    TQuarnIniFile ini(Path());
    constexpr int Count = 3000;
    for (int at = 0; at < Count; ++at)
        ini.WriteString(QStringLiteral("Category %1").arg(at), QStringLiteral("Caption"), QString::number(at));
    // Every seventh section gets a second key; each such key is inserted inside the file, so the
    // lines of every later section move down.
    for (int at = 0; at < Count; at += 7) // new keys inside earlier sections move later headers
        ini.WriteString(QStringLiteral("CATEGORY %1").arg(at), QStringLiteral("Extra"), QStringLiteral("x"));
    ini.DeleteKey(QStringLiteral("Category 1"), QStringLiteral("Caption"));
    // The erased section is written again at once, so it comes back as a new section at the end of
    // the file.
    ini.EraseSection(QStringLiteral("category 2"));
    ini.WriteString(QStringLiteral("Category 2"), QStringLiteral("Caption"), QStringLiteral("again"));

    // Both "[Twin]" and "[twin]" match "TWIN"; the first one must still win after thousands of
    // sections were added after it.
    EXPECT_EQ(ini.ReadString(QStringLiteral("TWIN"), QStringLiteral("Which"), {}), QStringLiteral("first"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Category 1"), QStringLiteral("Caption")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Category 2"), QStringLiteral("Caption"), {}), QStringLiteral("again"));
    // Sections 1 and 2 were changed above and are checked there; from 3 on every Caption is its
    // index and exactly the multiples of 7 carry "Extra".
    for (int at = 3; at < Count; ++at) {
        const QString section = QStringLiteral("category %1").arg(at);
        ASSERT_EQ(ini.ReadString(section, QStringLiteral("Caption"), {}), QString::number(at)) << at;
        ASSERT_EQ(ini.ValueExists(section, QStringLiteral("Extra")), at % 7 == 0) << at;
    }
    ASSERT_TRUE(ini.UpdateFile().isEmpty());
    const TQuarnIniFile reread(Path());
    // The sections are Twin/twin listed once, plus Category 0 to 2999: 3000 + 1. Category 1 still
    // counts, as a bare header, and Category 2 once, at its new place.
    EXPECT_EQ(reread.ReadSections().size(), Count + 1);
    // 2999 = 7 * 428 + 3, so it has no "Extra" and the empty default comes back; 2996 = 7 * 428
    // does have it.
    EXPECT_EQ(reread.ReadString(QStringLiteral("Category 2999"), QStringLiteral("Extra"), {}), QString());
    EXPECT_EQ(reread.ReadString(QStringLiteral("Category 2996"), QStringLiteral("Extra"), {}), QStringLiteral("x"));
}

// ReadSections lists each section once in the spelling of its first header, includes a header with
// no keys, and skips the key above every section. ReadSection reads only the first section of a
// name and lists duplicate keys once: "[A]" gives x and Y, since X repeats x, and w from "[a]" is
// left out.
TEST_F(QuarnIniFileTest, ListsSectionsAndKeys)
{
    Write("top=1\n[A]\nx=1\nY=2\nX=3\n[Empty]\n[b]\nz=\n[a]\nw=1\n");
    const TQuarnIniFile ini(Path());
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("A"), QStringLiteral("Empty"), QStringLiteral("b")}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("a")), (QStringList{QStringLiteral("x"), QStringLiteral("Y")}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Empty")), QStringList());
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Missing")), QStringList());

    const struct {
        const char *Section;
        const char *Key;
        bool Section_Exists;
        bool Value_Exists;
    } cases[] = {
        {"A", "X", true, true},
        {"B", "z", true, true}, // an empty value exists
        {"A", "w", true, false},
        {"Empty", "x", false, false},
        {"Missing", "x", false, false},
    };
    // "Empty" appears in ReadSections yet SectionExists is false for it, because it holds no key.
    for (const auto &c : cases) {
        EXPECT_EQ(ini.SectionExists(QString::fromUtf8(c.Section)), c.Section_Exists) << c.Section;
        EXPECT_EQ(ini.ValueExists(QString::fromUtf8(c.Section), QString::fromUtf8(c.Key)), c.Value_Exists)
            << c.Section << '/' << c.Key;
    }
}

// A save keeps the encoding the file was read in: UTF-8 stays UTF-8, a byte-order mark stays,
// UTF-16 stays UTF-16. A Latin-1 file stays Latin-1 while the new text fits it; when it does not,
// the whole file, the old value included, is written as UTF-8. The UTF-16 rows pass explicit
// lengths, 18 and 26, because the bytes contain zeros that would end a C string early.
TEST_F(QuarnIniFileTest, KeepsTheFilesEncoding)
{
    const struct {
        const char *Name;
        QByteArray Before;
        const char *Read;     // value of S/A as UTF-8
        const char *Written;  // value written to S/B as UTF-8
        QByteArray After;
    } cases[] = {
        {"UTF-8", "[S]\nA=Gr\xC3\xBC\xC3\x9F" "e\n", "Gr\xC3\xBC\xC3\x9F" "e", "\xE2\x82\xAC",
         "[S]\nA=Gr\xC3\xBC\xC3\x9F" "e\nB=\xE2\x82\xAC\n"},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF[S]\nA=1\n", "1", "x",
         "\xEF\xBB\xBF[S]\nA=1\nB=x\n"},
        {"Latin-1", "[S]\nA=Gr\xFC\xDF" "e\n", "Gr\xC3\xBC\xC3\x9F" "e", "\xC3\xA9",
         "[S]\nA=Gr\xFC\xDF" "e\nB=\xE9\n"},
        {"Latin-1 needing more", "[S]\nA=\xFC\n", "\xC3\xBC", "\xE2\x82\xAC",
         "[S]\nA=\xC3\xBC\nB=\xE2\x82\xAC\n"},
        {"UTF-16", QByteArray("\xFF\xFE[\0S\0]\0\n\0A\0=\0\xFC\0\n\0", 18), "\xC3\xBC", "x",
         QByteArray("\xFF\xFE[\0S\0]\0\n\0A\0=\0\xFC\0\n\0B\0=\0x\0\n\0", 26)},
    };
    for (const auto &c : cases) {
        Write(c.Before);
        TQuarnIniFile ini(Path());
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("A"), QString()), QString::fromUtf8(c.Read))
            << c.Name;
        ini.WriteString(QStringLiteral("S"), QStringLiteral("B"), QString::fromUtf8(c.Written));
        EXPECT_TRUE(ini.UpdateFile().isEmpty()) << c.Name;
        EXPECT_EQ(Read(), c.After) << c.Name;
        // A fresh object rereads the saved file, showing that the written value decodes back to
        // the same text in the chosen encoding.
        EXPECT_EQ(TQuarnIniFile(Path()).ReadString(QStringLiteral("S"), QStringLiteral("B"), QString()),
                  QString::fromUtf8(c.Written))
            << c.Name;
    }
}

TEST_F(QuarnIniFileTest, ASavedFileReadsBackAsTheSameText)
{
    // Latin-1 because of one line; without it the rest would pass for UTF-8 and read as
    // different text, so the file is written as UTF-8 with a byte-order mark.
    const QByteArray saved = Changed("[Bad]\nX=\xFF\n[S]\nA=\xC3\xA9\n", [](TQuarnIniFile &ini) {
        // The file is read as Latin-1, so each of the value's two bytes becomes a character of its
        // own; the expected text is those two characters, which take four bytes in UTF-8.
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("A"), QString()),
                  QString::fromUtf8("\xC3\x83\xC2\xA9"));
        ini.EraseSection(QStringLiteral("Bad"));
    });
    // The byte-order mark makes the next load read the file as UTF-8, so the same two characters
    // come back, as the check below shows.
    EXPECT_EQ(saved, QByteArray("\xEF\xBB\xBF[S]\nA=\xC3\x83\xC2\xA9\n"));
    EXPECT_EQ(TQuarnIniFile(Path()).ReadString(QStringLiteral("S"), QStringLiteral("A"), QString()),
              QString::fromUtf8("\xC3\x83\xC2\xA9"));
}

TEST_F(QuarnIniFileTest, SavesOnlyOnUpdateFileAndOnlyChanges)
{
    {
        TQuarnIniFile ini(Path());
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("d")), QStringLiteral("d"));
        // With nothing changed, UpdateFile succeeds without writing anything.
        EXPECT_TRUE(ini.UpdateFile().isEmpty());
    }
    // The file did not exist before and a read alone must not create it.
    EXPECT_FALSE(QFileInfo::exists(Path())) << "nothing changed, nothing written";
    {
        TQuarnIniFile ini(Path());
        ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1"));
        EXPECT_FALSE(QFileInfo::exists(Path())) << "changes wait for UpdateFile";
        EXPECT_TRUE(ini.UpdateFile().isEmpty());
        // A successful save clears Modified, so a further UpdateFile has nothing left to write.
        EXPECT_FALSE(ini.Modified());
    }
    EXPECT_EQ(Read(), QByteArray("[S]\nA=1\n"));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("Settings.ini")});
}

TEST_F(QuarnIniFileTest, AFailedSaveLeavesTheOldFileIntact)
{
    // The disk fills up while the new file is written, which stops even root, whom permission
    // bits do not stop (see the read-only folder below). A name at the file system's length limit
    // fails the same way, and saves once there is room: the temporary name beside it is
    // shortened to fit.
    const QString names[] = {QStringLiteral("Settings.ini"), QString(251, u'n') + QStringLiteral(".ini")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.size());
        // Each name gets its own folder rather than FFolder, so the entry check below sees only
        // that name.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(name);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[S]\nA=old\n");
        }
        TQuarnIniFile ini(path);
        ASSERT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("A"), QString()), QStringLiteral("old"));
        ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("new"));
        {
            // While `full` is in scope, Active reports that the limit is in force and the save
            // fails; leaving the scope lifts it for the retry below.
            const quarn::testing::TFileSizeLimit full(4);
            ASSERT_TRUE(full.Active());
            EXPECT_FALSE(ini.UpdateFile().isEmpty());
        }
        // A failed save keeps the change pending, so calling UpdateFile again can still save it.
        EXPECT_TRUE(ini.Modified()) << "the change is still to be saved";
        const auto read = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
        };
        EXPECT_EQ(read(), QByteArray("[S]\nA=old\n"));
        const auto entries = [&folder] {
            return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        EXPECT_EQ(entries(), QStringList({name})) << "no temporary file is left";

        // The same object saves successfully once there is room, with no need to repeat the write.
        EXPECT_EQ(ini.UpdateFile(), QString());
        EXPECT_FALSE(ini.Modified());
        EXPECT_EQ(read(), QByteArray("[S]\nA=new\n"));
        EXPECT_EQ(entries(), QStringList({name}));
    }
}

TEST_F(QuarnIniFileTest, AFailedSaveInAReadOnlyFolderLeavesTheOldFileIntact)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    Write("[S]\nA=old\n");
    TQuarnIniFile ini(Path());
    ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("new"));
    // Read and search rights only: files in the folder can still be read, but nothing new can be
    // created there, so the save fails.
    ASSERT_TRUE(QFile::setPermissions(FFolder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString error = ini.UpdateFile();
    // Write permission is restored before any check, so QTemporaryDir can still remove the folder
    // even if an expectation fails.
    QFile::setPermissions(FFolder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Read(), QByteArray("[S]\nA=old\n"));
}

TEST_F(QuarnIniFileTest, NeverReplacesAFileItCouldNotRead)
{
    // A folder where the file should be cannot be read as a settings file.
    ASSERT_TRUE(QDir().mkdir(Path()));
    TQuarnIniFile ini(Path());
    EXPECT_FALSE(ini.LoadError().isEmpty());
    // With a load error, reads still answer and give the default.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("A"), 5), 5);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1"));
    // The write is held in memory, but UpdateFile refuses to replace a file it could not read, and
    // the folder stays in place.
    EXPECT_FALSE(ini.UpdateFile().isEmpty());
    EXPECT_TRUE(QFileInfo(Path()).isDir());
}
