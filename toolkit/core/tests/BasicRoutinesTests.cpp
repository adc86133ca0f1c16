/*
 * Checks the small path, number-to-text and message helpers against tables of inputs and expected
 * outputs. TMessageRecorder catches the messages shown while it is alive, and when it ends the
 * handler that was there before it takes over again.
 */
#include "BasicRoutines.h"
#include "MessageRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quarn;

// Empty text stays empty and a root or an already trailing delimiter is kept as it is.
TEST(Trail, AddsOneDelimiterOnlyWhereMissing)
{
    const struct {
        const char *Path;
        const char *Expected;
    } cases[] = {
        {"", ""},
        {"/", "/"},
        {"/home", "/home/"},
        {"/home/", "/home/"},
        {"relative/folder", "relative/folder/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Trail(QString::fromUtf8(c.Path)), QString::fromUtf8(c.Expected)) << c.Path;
}

// A name with no point, or whose only point leads it, gives empty text rather than the whole name.
TEST(FileNameNoExt, CutsBeforeTheLastPointOfTheName)
{
    const struct {
        const char *Path;
        const char *Expected;
    } cases[] = {
        {"/x/photo.big.jpg", "photo.big"},
        {"/x/Beach.PNG", "Beach"},
        {"/x/README", ""},
        {"/x.d/README", ""},          // a point in a folder name does not count
        {"photo.final.jpeg", "photo.final"},
        {"/x/.hidden", ""},           // the whole name is the extension
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileNameNoExt(QString::fromUtf8(c.Path)), QString::fromUtf8(c.Expected)) << c.Path;
}

// Decimals are cut, not rounded: 2.999 gives "2.99". Trailing zeros and a bare ".0" go away, and 0
// decimals keeps the point ("12."). The cut works on the text, so 0.0000015, written "1.5E-6",
// keeps two characters after the point and becomes "1.5E".
TEST(Real2Str, WritesAPointAndCutsDecimals)
{
    const struct {
        double Value;
        int Decimals;
        const char *Expected;
    } cases[] = {
        {12.3456, 2, "12.34"},
        {12.5, 2, "12.5"},
        {7, 2, "7"},
        {1.0, 2, "1"},
        {0.9, 2, "0.9"},
        {2.999, 2, "2.99"},
        {12.3456, 0, "12."},
        {-3.14159, 3, "-3.141"},
        {0.1 + 0.2, 2, "0.3"},          // 15 significant digits hide the binary error
        {123456789012345.0, 2, "123456789012345"},
        {1e20, 2, "1E20"},
        {0.00001, 6, "0.00001"},
        {0.000001, 2, "1E-6"},          // exponent form below 0.00001
        {0.0000015, 2, "1.5E"},         // ... cut like any other text
    };
    for (const auto &c : cases)
        EXPECT_EQ(Real2Str(c.Value, c.Decimals), QString::fromUtf8(c.Expected)) << c.Value;
}

// Each token "CRLF" becomes a line break and takes one following blank with it: "a CRLF b" gives
// "a \r\nb", and two blanks lose only one.
TEST(ExpandCRLF, TurnsTokensIntoLineBreaks)
{
    const struct {
        const char *Text;
        const char *Expected;
    } cases[] = {
        {"a CRLF b", "a \r\nb"},
        {"aCRLFCRLFb", "a\r\n\r\nb"},
        {"CRLF  two blanks", "\r\n two blanks"},
        {"no token", "no token"},
        {"", ""},
        {"CRL F", "CRL F"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandCRLF(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Expected)) << c.Text;
}

// A trailing slash is accepted but a trailing blank is not, and a file is not a folder.
TEST(FolderExists, RefusesEmptyTextAndTrailingBlanks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_TRUE(FolderExists(folder.path()));
    EXPECT_TRUE(FolderExists(folder.path() + u'/'));
    EXPECT_FALSE(FolderExists(folder.path() + u' '));
    EXPECT_FALSE(FolderExists(QString()));
    EXPECT_FALSE(FolderExists(folder.filePath(QStringLiteral("missing"))));

    QFile file(folder.filePath(QStringLiteral("file.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(FolderExists(file.fileName()));
}

// Empty text fails, and an existing folder or the root counts as success.
TEST(ForceFolder, CreatesEveryMissingLevel)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString deep = folder.path() + QStringLiteral("/a/b/c");
    EXPECT_TRUE(ForceFolder(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(ForceFolder(deep + u'/')) << "an existing folder is success";

    EXPECT_FALSE(ForceFolder(QString()));
    EXPECT_TRUE(ForceFolder(QStringLiteral("/"))) << "the root always exists";

    // A level that is a file cannot become a folder.
    QFile file(folder.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(ForceFolder(folder.path() + QStringLiteral("/plain/inner")));
}

// A missing file, empty text or a folder gives false and one Plain message each, while a present
// file shows nothing.
TEST(FileExistsMsg, TellsTheUserWhatIsMissing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString present = folder.filePath(QStringLiteral("here.jpg"));
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString missing = folder.filePath(QStringLiteral("gone.jpg"));

    TMessageRecorder recorder;
    EXPECT_TRUE(FileExistsMsg(present));
    EXPECT_TRUE(recorder.Messages().empty());

    EXPECT_FALSE(FileExistsMsg(QString()));
    EXPECT_FALSE(FileExistsMsg(missing));
    EXPECT_FALSE(FileExistsMsg(folder.path())) << "a folder is not a file";
    ASSERT_EQ(recorder.Messages().size(), 3u);
    EXPECT_EQ(recorder.Messages()[0].Text, QStringLiteral("No file specified!"));
    EXPECT_EQ(recorder.Messages()[1].Text, QStringLiteral("File \"") + missing + QStringLiteral("\" does not exist"));
    EXPECT_EQ(recorder.Messages()[0].Kind, MessageKind::Plain);
}

// An empty warning or error shows no message, and Mesaj expands CRLF like ExpandCRLF.
TEST(Messages, ExpandTokensAndShowNothingForEmptyText)
{
    TMessageRecorder recorder;
    MesajWarning(QString());
    MesajError(QString());
    EXPECT_TRUE(recorder.Messages().empty());

    Mesaj(QStringLiteral("one CRLF two"));
    MesajInfo(QStringLiteral("i"));
    MesajWarning(QStringLiteral("w"));
    MesajError(QStringLiteral("e"));
    ASSERT_EQ(recorder.Messages().size(), 4u);
    EXPECT_EQ(recorder.Messages()[0].Text, QStringLiteral("one \r\ntwo"));
    EXPECT_EQ(recorder.Messages()[1].Kind, MessageKind::Info);
    EXPECT_EQ(recorder.Messages()[2].Kind, MessageKind::Warning);
    EXPECT_EQ(recorder.Messages()[3].Kind, MessageKind::Error);
}

// While the inner recorder lives it takes the messages. Afterwards the outer one gets them again
// and never saw "inner".
TEST(Messages, RecorderPutsThePreviousHandlerBack)
{
    TMessageRecorder outer;
    {
        TMessageRecorder inner;
        Mesaj(QStringLiteral("inner"));
        EXPECT_EQ(inner.Messages().size(), 1u);
    }
    Mesaj(QStringLiteral("outer"));
    ASSERT_EQ(outer.Messages().size(), 1u);
    EXPECT_EQ(outer.Messages()[0].Text, QStringLiteral("outer"));
}
