#pragma once

// The options every program understands in the GNU form: --help and --version print to
// standard output and end the program with status 0; an unknown option prints a usage line to
// standard error and ends it with status 2. They are read from the raw command line before the
// application object exists, so none of them needs a display and none opens a window.
//
// Qt takes its own options (-platform NAME, -style NAME, -reverse, ...) out of the command line
// only when the application object is made, which is after this reading. The reader therefore
// knows Qt's options, in the one-dash and the two-dash spelling Qt accepts, and passes over them
// and their values: they keep working, and they are never taken for operands or unknown options.

#include <QString>
#include <QStringList>

#include <optional>

namespace quarn {

// The package every program names in its version line.
inline constexpr char PackageName[] = "Lumora picture tools";

// What a program tells about its command line.
struct TProgramUsage {
    QString Name;            // the program's command, "sortlane"
    QString Operands;        // what follows the options in the first usage line, "[FOLDER]"
    QStringList OtherForms;  // further command lines of the program, without the name
    QString Summary;         // one sentence saying what the program does
    int MaximumOperands = -1; // how many operands the program takes; -1 for any number
    QString MoreHelp;        // text printed after the options; empty for none
};

enum class TProgramAction { Run, ShowHelp, ShowVersion, UsageError };

struct TProgramArguments {
    TProgramAction Action = TProgramAction::Run;
    QStringList Operands; // the arguments that are neither options nor Qt's options, in order
    QString Error;        // what is wrong, when Action is UsageError
};

// The arguments of `argv` after the program name, decoded as the system's file names are.
QStringList ArgumentsOf(int argc, const char *const *argv);

// Whether `argument` is one of Qt's own options; `takesValue` tells whether the next argument
// is its value (false for the "-style=NAME" spelling, which carries the value itself).
bool IsQtOption(const QString &argument, bool &takesValue);

// Reads `arguments` (without the program name) in order: the first of --help (-h), --version or
// an unknown option decides the action. "--" ends the options; a lone "-" is an operand.
TProgramArguments ParseProgramArguments(const QStringList &arguments, int maximumOperands = -1);

// "Usage: NAME [OPTION]... OPERANDS" and one "  or:  NAME ..." line for each other form.
QString UsageLines(const TProgramUsage &usage);

// The whole --help text: usage lines, summary, options and the program's further help.
QString HelpText(const TProgramUsage &usage);

// The --version text; its first line is "NAME (Lumora picture tools) VERSION".
QString VersionText(const QString &programName);

// The text printed on standard error for a usage error: the problem, the usage lines and where
// to find more.
QString UsageErrorText(const TProgramUsage &usage, const QString &error);

// Prints what `arguments` ask for and gives the exit status when the program ends here (after
// --help, --version or a usage error); gives nothing when the program runs on.
std::optional<int> AnswerProgramArguments(const TProgramArguments &arguments, const TProgramUsage &usage);

} // namespace quarn
