/*
 * Reads the raw command line into an action and a list of operands, then turns that action into
 * printed text and an exit status. ParseProgramArguments walks the arguments once and stops at the
 * first information option or unknown option. IsQtOption lets Qt's own options, and the values
 * that follow them, pass without becoming operands. AnswerProgramArguments prints the help, the
 * version or the usage error, and gives the status, or gives nothing when the program runs on. The
 * help text and the error text both build on UsageLines, so they show the same usage lines.
 */
#include "ProgramOptions.h"

#include <array>
#include <cstdio>

namespace quarn {

namespace {

// Status 2 is returned only after a usage error has been printed on standard error.
enum ExitStatus { ExitSuccess = 0, ExitUsage = 2 };

struct TQtOption {
    const char *Name; // one-dash spelling
    bool TakesValue;
};

// Qt's command-line options as QGuiApplication, QApplication and the X11 platform document them.
// A name listed here that a Qt build does not know costs nothing (it is passed over); a name
// missing here would be refused as unknown although Qt would take it, so the list leans wide.
constexpr std::array<TQtOption, 22> QtOptions = {{
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qwindowgeometry", true},
    {"-qwindowicon", true},
    {"-qwindowtitle", true},
    {"-session", true},
    {"-display", true},
    {"-geometry", true},
    {"-name", true},
    {"-title", true},
    {"-style", true},
    {"-stylesheet", true},
    {"-qmljsdebugger", false}, // only as -qmljsdebugger=VALUE
    {"-reverse", false},
    {"-widgetcount", false},
    {"-nograb", false},
    {"-dograb", false},
    {"-sync", false},
    {"-testability", false},
    {"-visual", true},
}};

struct TInformationOption {
    const char *Name;
    TProgramAction Action;
};

constexpr std::array<TInformationOption, 3> InformationOptions = {{
    {"--help", TProgramAction::ShowHelp},
    {"-h", TProgramAction::ShowHelp},
    {"--version", TProgramAction::ShowVersion},
}};

struct TOptionHelp {
    const char *Names;
    const char *Description;
};

constexpr std::array<TOptionHelp, 2> OptionHelp = {{
    {"-h, --help", "display this help and exit"},
    {"    --version", "output version information and exit"},
}};

// The text is encoded as the system's 8-bit text and flushed at once, so it is out before the
// caller ends the program with the returned status.
void Print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

QStringList ArgumentsOf(int argc, const char *const *argv)
{
    QStringList arguments;
    // Starts at 1 because argv[0] is the program name, which is never an operand.
    for (int at = 1; at < argc; ++at)
        arguments << QString::fromLocal8Bit(argv[at]);
    return arguments;
}

bool IsQtOption(const QString &argument, bool &takesValue)
{
    takesValue = false;
    // Qt accepts its options with one dash or with two.
    QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(1) : argument;
    // Only an '=' after at least one character counts. "--style=fusion" becomes "-style=fusion",
    // so the name is "-style" and the value is carried in the argument itself.
    const qsizetype equals = name.indexOf(u'=');
    const bool carriesValue = equals > 0;
    if (carriesValue)
        name.truncate(equals);
    for (const TQtOption &option : QtOptions) {
        if (name != QLatin1String(option.Name))
            continue;
        // "-style fusion" gives takesValue true and the parser skips "fusion". "-style=fusion",
        // "-reverse" and "-qmljsdebugger" give false.
        takesValue = option.TakesValue && !carriesValue;
        return true;
    }
    return false;
}

TProgramArguments ParseProgramArguments(const QStringList &arguments, int maximumOperands)
{
    TProgramArguments parse;
    bool optionsEnded = false;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QString &argument = arguments[at];
        // A lone "-" has size 1 and so is an operand. After "--", every argument is an operand,
        // even "--help".
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.startsWith(u'-');
        if (!isOption) {
            parse.Operands << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        bool decided = false;
        // Names match exactly. "--help=x" matches none of them, and unless Qt knows it, it ends as
        // an unknown option.
        for (const TInformationOption &option : InformationOptions) {
            if (argument == QLatin1String(option.Name)) {
                parse.Action = option.Action;
                decided = true;
                break;
            }
        }
        // Returning at once leaves the later arguments unchecked, so "--help --bogus" shows the
        // help and not an error.
        if (decided)
            return parse;
        bool takesValue = false;
        if (IsQtOption(argument, takesValue)) {
            // Skipping the value keeps it out of the operands: ["-style", "fusion", "dir"] gives
            // only "dir". When the option is the last argument, the skip ends the loop.
            if (takesValue)
                ++at;
            continue;
        }
        parse.Action = TProgramAction::UsageError;
        parse.Error = QStringLiteral("unknown option '%1'").arg(argument);
        return parse;
    }
    // The count is checked only after the whole pass, and the first extra operand is named. With a
    // maximum of 1 and operands a, b, c, the error is "extra operand 'b'". A negative maximum
    // allows any number.
    if (maximumOperands >= 0 && parse.Operands.size() > maximumOperands) {
        parse.Action = TProgramAction::UsageError;
        parse.Error = QStringLiteral("extra operand '%1'").arg(parse.Operands[maximumOperands]);
    }
    return parse;
}

QString UsageLines(const TProgramUsage &usage)
{
    QString text = QStringLiteral("Usage: %1 [OPTION]...").arg(usage.Name);
    if (!usage.Operands.isEmpty())
        text += u' ' + usage.Operands;
    text += u'\n';
    for (const QString &form : usage.OtherForms)
        text += QStringLiteral("  or:  %1 %2\n").arg(usage.Name, form);
    return text;
}

QString HelpText(const TProgramUsage &usage)
{
    QString text = UsageLines(usage) + usage.Summary + QStringLiteral("\n\nOptions:\n");
    for (const TOptionHelp &option : OptionHelp)
        text += QStringLiteral("  %1  %2\n").arg(QString::fromLatin1(option.Names).leftJustified(14), QLatin1String(option.Description));
    text += QStringLiteral("Qt's own options (-platform NAME, -style NAME, -reverse, ...) are accepted too.\n");
    if (!usage.MoreHelp.isEmpty())
        text += u'\n' + usage.MoreHelp;
    return text;
}

QString VersionText(const QString &programName)
{
    return QStringLiteral("%1 (%2) %3\n")
        .arg(programName, QLatin1String(PackageName), QLatin1String(QUARN_VERSION_STRING));
}

QString UsageErrorText(const TProgramUsage &usage, const QString &error)
{
    return QStringLiteral("%1: %2\n").arg(usage.Name, error) + UsageLines(usage) +
           QStringLiteral("Try '%1 --help' for more information.\n").arg(usage.Name);
}

std::optional<int> AnswerProgramArguments(const TProgramArguments &arguments, const TProgramUsage &usage)
{
    // Run leaves the switch and gives nothing, so the caller goes on with the program.
    switch (arguments.Action) {
    case TProgramAction::ShowHelp:
        Print(stdout, HelpText(usage));
        return ExitSuccess;
    case TProgramAction::ShowVersion:
        Print(stdout, VersionText(usage.Name));
        return ExitSuccess;
    case TProgramAction::UsageError:
        Print(stderr, UsageErrorText(usage, arguments.Error));
        return ExitUsage;
    case TProgramAction::Run:
        break;
    }
    return std::nullopt;
}

} // namespace quarn
