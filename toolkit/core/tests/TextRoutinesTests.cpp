/*
 * Table-driven checks of the text routines: replacing line breaks and single characters, removing
 * spaces, repeating a character, copying a one-based inclusive range, reversing text, and finding
 * a substring's last position. Each case prints its input on failure.
 */
#include "TextRoutines.h"

#include <gtest/gtest.h>

using namespace quarn;

TEST(ReplaceEnters, ReplacesEachLineBreakCharacterOnItsOwn)
{
    const struct {
        const char *Text;
        const char *With;
        const char *Expected;
    } cases[] = {
        {"a\r\nb", " ", "a  b"},      // a CR LF pair gives two copies
        {"a\nb\rc", "<br>", "a<br>b<br>c"},
        {"\n\n", "-", "--"},
        {"no breaks", "x", "no breaks"},
        {"a\r\nb", "", "ab"},
        {"", "x", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ReplaceEnters(QString::fromUtf8(c.Text), QString::fromUtf8(c.With)),
                  QString::fromUtf8(c.Expected))
            << c.Text;
    }
}

TEST(ReplaceChar, ChangesTheTextInPlace)
{
    const struct {
        const char *Text;
        char Find;
        char Replace;
        const char *Expected;
    } cases[] = {
        {"a b c", ' ', '+', "a+b+c"},
        {"a.b.c", '.', '.', "a.b.c"},
        {"abc", 'x', 'y', "abc"},
        {"", 'a', 'b', ""},
        {"AaA", 'a', 'b', "AbA"}, // letter case counts
    };
    for (const auto &c : cases) {
        QString text = QString::fromUtf8(c.Text);
        ReplaceChar(text, QChar::fromLatin1(c.Find), QChar::fromLatin1(c.Replace));
        EXPECT_EQ(text, QString::fromUtf8(c.Expected)) << c.Text;
    }
}

TEST(RemoveSpaces, RemovesBlanksOnly)
{
    EXPECT_EQ(RemoveSpaces(QStringLiteral(" a b  c ")), QStringLiteral("abc"));
    EXPECT_EQ(RemoveSpaces(QStringLiteral("a\tb\nc")), QStringLiteral("a\tb\nc"));
    // QString comparison treats null and empty as equal, so an all-blank input may give either.
    EXPECT_EQ(RemoveSpaces(QStringLiteral("   ")), QString());
    EXPECT_EQ(RemoveSpaces(QString()), QString());
}

TEST(MakeString, RepeatsTheCharacter)
{
    const struct {
        int Count;
        const char *Expected;
    } cases[] = {{3, "---"}, {1, "-"}, {0, ""}, {-5, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(MakeString(c.Count, u'-'), QString::fromUtf8(c.Expected)) << c.Count;
}

TEST(CopyTo, CopiesAnInclusiveOneBasedRange)
{
    const struct {
        const char *Text;
        qsizetype From;
        qsizetype To;
        const char *Expected;
    } cases[] = {
        {"abcdef", 2, 4, "bcd"},
        {"abcdef", 1, 1, "a"},
        {"abcdef", 1, 6, "abcdef"},
        {"abcdef", 4, 3, ""},  // To before From
        {"abcdef", 5, 99, "ef"}, // clipped at the end
        {"abcdef", 0, 2, "ab"},  // clipped at the start
        {"abcdef", 7, 9, ""},
        {"", 1, 1, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CopyTo(QString::fromUtf8(c.Text), c.From, c.To), QString::fromUtf8(c.Expected))
            << c.Text << ' ' << c.From << ".." << c.To;
    }
}

TEST(ReverseText, ReversesCharacters)
{
    const struct {
        const char *Text;
        const char *Expected;
    } cases[] = {
        {"abc", "cba"},
        {"a", "a"},
        {"", ""},
        {"1.2.3.4", "4.3.2.1"},
        {"x\xF0\x9F\x98\x80y", "y\xF0\x9F\x98\x80x"}, // a character outside the basic plane
        {"\xC3\xA4\xC3\xB6", "\xC3\xB6\xC3\xA4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReverseText(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Expected)) << c.Text;
}

TEST(LastPos, FindsTheLastOccurrenceOneBased)
{
    const struct {
        const char *Sub;
        const char *Text;
        qsizetype Expected;
    } cases[] = {
        {".", "1.2.3.4", 6},
        {".", "Cannot obtain version info!", 0},
        {"ab", "abcab", 4},
        {"aa", "aaa", 2},
        {"abc", "abc", 1},
        {"abcd", "abc", 0},
        {"", "abc", 0},
        {"x", "", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LastPos(QString::fromUtf8(c.Sub), QString::fromUtf8(c.Text)), c.Expected)
            << c.Sub << " in " << c.Text;
    }
}
