/*
 * Tests the command line handling shared by the programs: parsing the arguments into an action
 * with operands or an error, passing over Qt's own options and their values, and the texts for
 * help, version and usage errors. Parsing gives a TProgramArguments, and AnswerProgramArguments
 * turns it and a TProgramUsage into printed text and an optional exit status. Most cases are
 * tables run in a loop, with the arguments as text in the failure messages.
 */
#include "ProgramOptions.h"

#include <gtest/gtest.h>

using namespace quarn;

namespace {

QStringList Split(const char *text)
{
    // Splits on spaces and drops empty parts, so "" gives no arguments and no single argument can
    // hold a space.
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

const char *ActionName(TProgramAction action)
{
    constexpr const char *names[] = {"Run", "ShowHelp", "ShowVersion", "UsageError"};
    // Indexes by the enumerator's underlying value, so the array follows the enumeration's order;
    // the names make failure messages readable.
    return names[static_cast<int>(action)];
}

TProgramUsage SampleUsage()
{
    TProgramUsage usage;
    usage.Name = QStringLiteral("sample");
    usage.Operands = QStringLiteral("[FOLDER]");
    usage.OtherForms = {QStringLiteral("--batch FOLDER")};
    usage.Summary = QStringLiteral("Does a sample thing.");
    // A limit of one operand, so that in the answer test "a b" becomes a usage error with status
    // 2.
    usage.MaximumOperands = 1;
    usage.MoreHelp = QStringLiteral("More words.\n");
    return usage;
}

} // namespace

TEST(ProgramOptions, ArgumentsDecideTheActionInOrder)
{
    const struct {
        const char *Arguments;
        int MaximumOperands;
        TProgramAction Action;
        const char *Operands; // joined by '|'
        const char *Error;
    } cases[] = {
        {"", -1, TProgramAction::Run, "", ""},
        {"a b c", -1, TProgramAction::Run, "a|b|c", ""},
        {"--help", -1, TProgramAction::ShowHelp, "", ""},
        {"-h", -1, TProgramAction::ShowHelp, "", ""},
        {"--version", -1, TProgramAction::ShowVersion, "", ""},
        {"folder --version", 1, TProgramAction::ShowVersion, "folder", ""},
        // The first of the deciding arguments wins, as getopt reads them.
        {"--help --bogus", -1, TProgramAction::ShowHelp, "", ""},
        {"--bogus --help", -1, TProgramAction::UsageError, "", "unknown option '--bogus'"},
        {"--version --help", -1, TProgramAction::ShowVersion, "", ""},
        {"-x", -1, TProgramAction::UsageError, "", "unknown option '-x'"},
        // Near misses of the known options are unknown, not abbreviations.
        {"--hel", -1, TProgramAction::UsageError, "", "unknown option '--hel'"},
        {"--help=1", -1, TProgramAction::UsageError, "", "unknown option '--help=1'"},
        {"--versions", -1, TProgramAction::UsageError, "", "unknown option '--versions'"},
        // "--" ends the options: what follows is an operand even when it looks like an option.
        {"-- -x --help", -1, TProgramAction::Run, "-x|--help", ""},
        {"a -- -- b", -1, TProgramAction::Run, "a|--|b", ""},
        // A lone dash is an operand.
        {"-", -1, TProgramAction::Run, "-", ""},
        // Too many operands for the program.
        {"a b", 1, TProgramAction::UsageError, "a|b", "extra operand 'b'"},
        {"a", 0, TProgramAction::UsageError, "a", "extra operand 'a'"},
        {"-- a b", 2, TProgramAction::Run, "a|b", ""},
    };
    for (const auto &c : cases) {
        // A maximum of -1 means no limit, as "a b c" shows; with 0, even one operand is an error.
        const TProgramArguments parse = ParseProgramArguments(Split(c.Arguments), c.MaximumOperands);
        EXPECT_STREQ(ActionName(parse.Action), ActionName(c.Action)) << c.Arguments;
        // Operands are still collected when the action is a usage error: "a b" with a limit of 1
        // keeps both and names 'b' as the extra one.
        EXPECT_EQ(parse.Operands.join(u'|'), QString::fromUtf8(c.Operands)) << c.Arguments;
        EXPECT_EQ(parse.Error, QString::fromUtf8(c.Error)) << c.Arguments;
    }
}

TEST(ProgramOptions, QtOptionsAndTheirValuesArePassedOver)
{
    const struct {
        const char *Arguments;
        const char *Operands;
    } cases[] = {
        {"-platform offscreen folder", "folder"},
        {"--platform offscreen folder", "folder"},
        {"folder -style fusion", "folder"},
        {"-style=fusion folder", "folder"},
        {"--stylesheet=a.qss -reverse folder", "folder"},
        {"-qwindowgeometry 100x100+0+0 -qwindowtitle Title folder", "folder"},
        {"-platformtheme gtk3 -plugin evdevmouse -session s1 words", "words"},
        {"-widgetcount -nograb -dograb -sync a b", "a|b"},
        {"-qmljsdebugger=port:1234 a", "a"},
        // A value that looks like an option is still the value of the Qt option before it.
        {"-qwindowtitle --help a", "a"},
        // A Qt option after "--" is an operand.
        {"-- -reverse", "-reverse"},
        // A Qt option at the end without its value.
        {"a -style", "a"},
    };
    for (const auto &c : cases) {
        // Uses the default operand limit, which the case giving "a|b" shows admits two.
        const TProgramArguments parse = ParseProgramArguments(Split(c.Arguments));
        EXPECT_STREQ(ActionName(parse.Action), "Run") << c.Arguments << ": " << parse.Error.toStdString();
        EXPECT_EQ(parse.Operands.join(u'|'), QString::fromUtf8(c.Operands)) << c.Arguments;
    }
}

TEST(ProgramOptions, QtOptionNames)
{
    const struct {
        const char *Argument;
        bool IsQt;
        bool TakesValue;
    } cases[] = {
        {"-platform", true, true},   {"--platform", true, true},   {"-platform=xcb", true, false},
        {"-style", true, true},      {"-style=fusion", true, false}, {"-reverse", true, false},
        {"---platform", false, false}, {"-platforms", false, false}, {"-Platform", false, false},
        {"platform", false, false},  {"-", false, false},          {"-=x", false, false},
    };
    for (const auto &c : cases) {
        // Starting from the opposite of the expected flag shows that IsQtOption writes the flag in
        // every case, including when it returns false.
        bool takesValue = !c.TakesValue;
        EXPECT_EQ(IsQtOption(QString::fromUtf8(c.Argument), takesValue), c.IsQt) << c.Argument;
        // "-platform=xcb" carries its value within itself and takes none, while "-platform" takes
        // the next argument; near misses such as "---platform", "-platforms" and "-Platform" are
        // not Qt options.
        EXPECT_EQ(takesValue, c.TakesValue) << c.Argument;
    }
}

TEST(ProgramOptions, HelpVersionAndUsageErrorTexts)
{
    const TProgramUsage usage = SampleUsage();
    // The operands follow "[OPTION]...", and each other form gets an "or:" line of its own.
    EXPECT_EQ(UsageLines(usage), QStringLiteral("Usage: sample [OPTION]... [FOLDER]\n"
                                                "  or:  sample --batch FOLDER\n"));
    EXPECT_EQ(HelpText(usage),
              QStringLiteral("Usage: sample [OPTION]... [FOLDER]\n"
                             "  or:  sample --batch FOLDER\n"
                             "Does a sample thing.\n"
                             "\n"
                             "Options:\n"
                             "  -h, --help      display this help and exit\n"
                             "      --version   output version information and exit\n"
                             "Qt's own options (-platform NAME, -style NAME, -reverse, ...) are accepted too.\n"
                             "\n"
                             "More words.\n"));
    EXPECT_EQ(VersionText(QStringLiteral("sample")),
              QStringLiteral("sample (Lumora picture tools) ") + QLatin1String(QUARN_VERSION_STRING) + u'\n');
    EXPECT_EQ(UsageErrorText(usage, QStringLiteral("unknown option '-x'")),
              QStringLiteral("sample: unknown option '-x'\n"
                             "Usage: sample [OPTION]... [FOLDER]\n"
                             "  or:  sample --batch FOLDER\n"
                             "Try 'sample --help' for more information.\n"));

    // A program without operands or other forms has a bare usage line and no extra help.
    TProgramUsage bare;
    bare.Name = QStringLiteral("bare");
    bare.Summary = QStringLiteral("Bare.");
    // With no operands and no other forms, only the bare usage line remains.
    EXPECT_EQ(UsageLines(bare), QStringLiteral("Usage: bare [OPTION]...\n"));
    // With no further help, the text ends at the line about Qt's options.
    EXPECT_TRUE(HelpText(bare).endsWith(QStringLiteral("are accepted too.\n")));
}

TEST(ProgramOptions, AnswerGivesTheExitStatusOnlyWhenTheProgramEnds)
{
    const TProgramUsage usage = SampleUsage();
    const struct {
        const char *Arguments;
        std::optional<int> ExitStatus;
    } cases[] = {
        {"folder", std::nullopt},
        {"", std::nullopt},
        {"--help", 0},
        {"--version", 0},
        {"--bogus", 2},
        {"a b", 2},
    };
    for (const auto &c : cases) {
        const TProgramArguments parse = ParseProgramArguments(Split(c.Arguments), usage.MaximumOperands);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The gtest capture hooks collect what AnswerProgramArguments prints to each stream so it
        // can be checked.
        const std::optional<int> exitStatus = AnswerProgramArguments(parse, usage);
        const std::string output = testing::internal::GetCapturedStdout();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(exitStatus, c.ExitStatus) << c.Arguments;
        // Information goes to standard output, a usage error to standard error, a run prints nothing.
        const bool printsOutput = c.ExitStatus == 0;
        const bool printsErrors = c.ExitStatus == 2;
        EXPECT_EQ(!output.empty(), printsOutput) << c.Arguments;
        EXPECT_EQ(!errors.empty(), printsErrors) << c.Arguments;
    }
}

TEST(ProgramOptions, ArgumentsOfSkipTheProgramName)
{
    const char *const argv[] = {"program", "a b", "--help", "\xc3\xa9t\xc3\xa9"};
    // The program name is skipped, "a b" stays one argument, and the UTF-8 bytes come back as the
    // characters they encode.
    EXPECT_EQ(ArgumentsOf(4, argv), (QStringList{"a b", "--help", QStringLiteral("\u00e9t\u00e9")}));
    // With only the program name there are no arguments left.
    EXPECT_TRUE(ArgumentsOf(1, argv).isEmpty());
}
