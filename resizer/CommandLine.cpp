/*
 * Implements the windowless resize mode. ParseCommandLine turns the arguments after "--resize"
 * into a TCommandLineJob: a table of options writes each accepted value into the job's settings,
 * and the remaining arguments become the folder and the file names. RunCommandLine then runs a
 * TResizeJob against TCommandLineHost, which answers the job's window queries from the parsed job
 * and prints log lines to standard output. For the length of the run it installs a SIGINT handler
 * and a Qt message filter, then restores both. It maps the outcome to exit code 0, 1 or 2.
 */
#include "CommandLine.h"

#include "BasicRoutines.h"
#include "FileListing.h"
#include "Messages.h"
#include "PictureSource.h"
#include "Resampler.h"
#include "ResizeJob.h"
#include "ScalewiseSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

namespace scalewise {

namespace {

using OptionAction = std::function<QString(TCommandLineJob &job, const QString &value)>;

// One row of the option table. Name is matched exactly and case-sensitively, and TakesValue makes
// the parser consume the following argument as the value.
struct TOption {
    const char *Name;
    bool TakesValue;
    OptionAction Apply; // returns an error text, empty when the value is accepted
};

// A whole number within the range of the control `row` stands for.
QString ParseInteger(const QString &value, const quarn::TSettingKey &row, const char *name, int &target)
{
    // toInt fails on any text that is not a plain whole number, such as "12px" or "", so such a
    // value is refused like an out-of-range one.
    bool ok = false;
    const int number = value.toInt(&ok);
    // Both bounds are inclusive, so the row's Minimum and Maximum are themselves accepted; on
    // failure `target` keeps its previous value.
    if (!ok || number < row.Minimum || number > row.Maximum)
        return QStringLiteral("%1 takes a whole number from %2 to %3").arg(QLatin1String(name)).arg(row.Minimum).arg(row.Maximum);
    target = number;
    return {};
}

// Compares case-sensitively with each CommandLineName in ResizeModes and keeps the first match.
// The error text spells the names out by hand, so it must be changed together with that table.
QString ParseMode(const QString &value, TResizeSettings &settings)
{
    for (const TResizeModeInfo &mode : ResizeModes) {
        if (value == QLatin1String(mode.CommandLineName)) {
            settings.Mode = mode.Mode;
            return {};
        }
    }
    return QStringLiteral("--mode takes decrease, increase, same-size, same-width or same-height");
}

// A whole part within the whole-part box's range and at most one tenths digit.
QString ParseFactor(const QString &value, TResizeSettings &settings)
{
    constexpr const quarn::TSettingKey &round = ScalewiseSetting("Settings", "spnRound");
    // One or two digits, optionally followed by a point and exactly one digit. "2.5" gives Round 2
    // and Zecimal 5, and "3" gives 3 and 0, while "1.25", ".5" and "1." are refused.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})(?:\\.(\\d))?$"));
    const QRegularExpressionMatch match = pattern.match(value);
    // Group 1 is read only after a match; with no match the condition below refuses the value
    // before `whole` is used.
    const int whole = match.hasMatch() ? match.captured(1).toInt() : 0;
    if (!match.hasMatch() || whole < round.Minimum || whole > round.Maximum)
        return QStringLiteral("--factor takes X or X.Y with X from %1 to %2 and one digit Y")
            .arg(round.Minimum)
            .arg(round.Maximum);
    settings.Round = whole;
    // With no tenths digit the capture is empty, and the tenths are set to 0 rather than left at
    // the earlier value.
    settings.Zecimal = match.captured(2).isEmpty() ? 0 : match.captured(2).toInt();
    return {};
}

// Matches filter names without regard to case and stores the table index, not the name, so the
// index stays valid only for this FilterTable order.
QString ParseFilter(const QString &value, TResizeSettings &settings)
{
    for (int index = 0; index < static_cast<int>(quarn::FilterTable.size()); ++index) {
        if (value.compare(QLatin1String(quarn::FilterTable[index].Name), Qt::CaseInsensitive) == 0) {
            settings.FilterIndex = index;
            return {};
        }
    }
    return QStringLiteral("unknown filter \"%1\"").arg(value);
}

// Gives the flag options the same error-returning shape as the value options; it never fails.
QString SetFlag(bool &flag, bool value)
{
    flag = value;
    return {};
}

// Built once, on the first call, and shared afterwards. A later occurrence of an option overwrites
// an earlier one, because each lambda writes the same field. The flag options only ever set their
// field one way, and no option sets it back.
const std::vector<TOption> &Options()
{
    static const std::vector<TOption> options = {
        {"--mode", true, [](TCommandLineJob &job, const QString &v) { return ParseMode(v, job.Settings); }},
        {"--factor", true, [](TCommandLineJob &job, const QString &v) { return ParseFactor(v, job.Settings); }},
        {"--width", true, [](TCommandLineJob &job, const QString &v) { return ParseInteger(v, ScalewiseSetting("Settings", "spnWidth"), "--width", job.Settings.Width); }},
        {"--height", true, [](TCommandLineJob &job, const QString &v) { return ParseInteger(v, HeightBox, "--height", job.Settings.Height); }},
        {"--side", true, [](TCommandLineJob &job, const QString &v) { return ParseInteger(v, ScalewiseSetting("Settings", "spnWH"), "--side", job.Settings.WH); }},
        {"--filter", true, [](TCommandLineJob &job, const QString &v) { return ParseFilter(v, job.Settings); }},
        {"--quality", true, [](TCommandLineJob &job, const QString &v) { return ParseInteger(v, ScalewiseSetting("Settings", "trkQuality"), "--quality", job.Settings.Quality); }},
        {"--add-filter-name", false, [](TCommandLineJob &job, const QString &) { return SetFlag(job.Settings.AddFilterName, true); }},
        {"--no-overwrite", false, [](TCommandLineJob &job, const QString &) { return SetFlag(job.Settings.Overwrite, false); }},
        {"--strip-metadata", false, [](TCommandLineJob &job, const QString &) { return SetFlag(job.Settings.KeepMetadata, false); }},
        {"--no-protect", false, [](TCommandLineJob &job, const QString &) { return SetFlag(job.Settings.Protect, false); }},
    };
    return options;
}

// Only the exact spelling is found, so "--mode=decrease" is reported as an unknown option. The
// returned pointer points into the static table and stays valid.
const TOption *FindOption(const QString &name)
{
    for (const TOption &option : Options()) {
        if (name == QLatin1String(option.Name))
            return &option;
    }
    return nullptr;
}

// Ctrl+C asks the job to stop after the picture in progress; a second Ctrl+C ends the program
// at once (files are written under temporary names, so none is left half-written).
volatile std::sig_atomic_t InterruptRequested = 0;

// The handler only stores to a sig_atomic_t and resets SIGINT to its default action, and that
// reset is what lets a second Ctrl+C end the program. The stop itself happens later, in the host's
// ProcessEvents.
void RequestInterrupt(int)
{
    InterruptRequested = 1;
    std::signal(SIGINT, SIG_DFL);
}

// Standard error carries the job's messages; the image readers' own diagnostics (libpng's
// complaints about a damaged file, for one) would only bury them, and the log already names
// every picture that could not be read.
void DropLibraryDiagnostics(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug, info and warning messages are dropped; only critical and fatal ones still reach
    // standard error.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Log lines may break with "\r\n"; those become "\n". Flushing after every line makes the log
// appear as the job goes, even when standard output is a pipe.
void PrintLine(const QString &text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fputs(plain.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Stands in for the window. Queries are answered from the parsed job and the folder listing, log
// lines are printed, and the calls that only concern a window do nothing. The picture list is read
// once, at construction.
class TCommandLineHost final : public TResizeJobHost {
public:
    explicit TCommandLineHost(const TCommandLineJob &job)
        : FJob(job), FListed(ListPictures(job.Folder))
    {
    }

    // The job to stop when Ctrl+C is pressed.
    void Attach(TResizeJob &resizeJob) { FResizeJob = &resizeJob; }

    TResizeSettings CurrentSettings() const override { return FJob.Settings; }
    QString FolderText() const override { return FJob.Folder; }
    int ListCount() const override { return static_cast<int>(FListed.size()); }
    // With no FILEs, every listed picture is selected. Named FILEs are passed on in the order
    // given and are not checked against the listing here.
    QStringList SelectedNames() const override { return FJob.Files.isEmpty() ? FListed : FJob.Files; }
    QString CurrentEntryPath() const override
    {
        // With no current entry the path is empty; otherwise it is the entry's name joined to the
        // folder by quarn::Trail.
        return FCurrent.isEmpty() ? QString() : quarn::Trail(FJob.Folder) + FCurrent;
    }
    void SetCurrentEntry(const QString &name) override { FCurrent = name; }
    void ProcessEvents() override
    {
        // Ctrl+C takes effect only when the job calls ProcessEvents. Before Attach, FResizeJob is
        // null and the flag is ignored. Once the flag is set, AbortJob is called on every later
        // poll.
        if (InterruptRequested && FResizeJob)
            FResizeJob->AbortJob();
    }
    bool LogHoldsOnlyWelcome() const override { return false; }
    void ClearLog() override {}
    void AppendLog(const QString &line) override { PrintLine(line); }
    // The status is kept, not printed; RunCommandLine prints the last one after the job ends.
    void SetStatus(const QString &text) override { FStatus = text; }
    void SetActionsEnabled(bool, bool) override {}
    void SetBusyCursor(bool) override {}
    void SetPreviewFitMode() override {}
    void ShowPicture(const QImage &, bool) override {}
    void FocusFactorBox() override {}

    const QString &Status() const { return FStatus; }

private:
    // A reference, so the parsed job must outlive the host; RunCommandLine keeps both in the same
    // scope.
    const TCommandLineJob &FJob;
    TResizeJob *FResizeJob = nullptr;
    QStringList FListed;
    QString FCurrent;
    QString FStatus;
};

} // namespace

// Only the first argument counts: "--resize" anywhere else does not select this mode.
bool IsCommandLineMode(const QStringList &arguments)
{
    return !arguments.isEmpty() && arguments.first() == QLatin1String("--resize");
}

// The defaults line is built from DefaultResizeSettings, so the help follows any change of
// defaults. A default with no mode prints an empty name after "--mode".
QString CommandLineUsage()
{
    QStringList filters;
    for (const quarn::ResamplingFilter &filter : quarn::FilterTable)
        filters << QString::fromLatin1(filter.Name);
    const TResizeSettings defaults = DefaultResizeSettings();
    const QString mode = defaults.Mode ? QString::fromLatin1(ResizeModeInfo(*defaults.Mode).CommandLineName)
                                       : QString();
    const QString factorDefaults =
        QStringLiteral("--mode %1 --factor %2.%3 --width %4 --height %5 --side %6 --filter %7 --quality %8")
            .arg(mode)
            .arg(defaults.Round)
            .arg(defaults.Zecimal)
            .arg(defaults.Width)
            .arg(defaults.Height)
            .arg(defaults.WH)
            .arg(QString::fromLatin1(quarn::FilterTable[EffectiveFilterIndex(defaults)].Name))
            .arg(defaults.Quality);
    // The text ends with a newline, so ProgramUsage can append the exit-status line right after
    // it.
    return QStringLiteral(
               "usage: scalewise --resize FOLDER [FILE ...] [--mode decrease|increase|same-size|same-width|same-height]\n"
               "                 [--factor X[.Y]] [--width N] [--height N] [--side N] [--filter NAME]\n"
               "                 [--quality Q] [--add-filter-name] [--no-overwrite] [--strip-metadata]\n"
               "                 [--no-protect]\n"
               "Resizes the pictures of FOLDER (or the FILEs named, entries of FOLDER) into FOLDER/Output.\n"
               "Defaults: ") +
           factorDefaults + QStringLiteral(".\nFilters: ") + filters.join(QStringLiteral(", ")) + u'\n';
}

quarn::TProgramUsage ProgramUsage()
{
    quarn::TProgramUsage usage;
    usage.Name = QStringLiteral("scalewise");
    usage.Operands = QStringLiteral("[FOLDER]");
    usage.OtherForms = {QStringLiteral("--resize FOLDER [FILE]... [RESIZE OPTION]...")};
    usage.Summary = QStringLiteral("Resizes pictures, in a window opened on FOLDER or, with --resize, without one.");
    // The window form takes at most the one FOLDER operand; the --resize form is described only as
    // text in OtherForms and MoreHelp.
    usage.MaximumOperands = 1;
    usage.MoreHelp = QStringLiteral("Resizing without a window:\n") + CommandLineUsage() +
                     QStringLiteral("Exit status: 0 when the job reached its end, 1 when it did not start, 2 on a usage error.\n");
    return usage;
}

// Scanning starts after "--resize", and the first problem ends the scan with an error and no Job.
// "--help" is honoured only if it comes before any error: "--resize pics --help" asks for help,
// while "--resize --bogus --help" is an unknown-option error.
TCommandLineParse ParseCommandLine(const QStringList &arguments)
{
    TCommandLineParse parse;
    if (!IsCommandLineMode(arguments)) {
        parse.Error = QStringLiteral("the first argument must be --resize");
        return parse;
    }
    TCommandLineJob job;
    bool haveFolder = false;
    for (qsizetype at = 1; at < arguments.size(); ++at) {
        const QString &argument = arguments[at];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            parse.HelpRequested = true;
            return parse;
        }
        // Any argument beginning with "--" is taken as an option, so a folder or file whose name
        // begins that way cannot be given.
        if (argument.startsWith(QLatin1String("--"))) {
            const TOption *option = FindOption(argument);
            if (!option) {
                parse.Error = QStringLiteral("unknown option ") + argument;
                return parse;
            }
            QString value;
            if (option->TakesValue) {
                if (at + 1 >= arguments.size()) {
                    parse.Error = argument + QStringLiteral(" needs a value");
                    return parse;
                }
                // The value is taken as it is, even if it looks like an option; "--mode --factor"
                // hands "--factor" to ParseMode, which refuses it. The increment keeps the value
                // from being read again as FOLDER or FILE.
                value = arguments[++at];
            }
            if (const QString error = option->Apply(job, value); !error.isEmpty()) {
                parse.Error = error;
                return parse;
            }
        } else if (!haveFolder) {
            job.Folder = argument;
            haveFolder = true;
        } else if (argument.contains(u'/')) {
            // A FILE is an entry of FOLDER, as a selection in the window is.
            parse.Error = QStringLiteral("FILE must be a name in FOLDER, not a path: ") + argument;
            return parse;
        } else {
            job.Files << argument;
        }
    }
    // An empty FOLDER argument, such as "", counts as missing as well.
    if (!haveFolder || job.Folder.isEmpty()) {
        parse.Error = QStringLiteral("FOLDER is missing");
        return parse;
    }
    // The job works with absolute folders; a relative one is taken from the working folder.
    job.Folder = QDir::cleanPath(QDir::current().absoluteFilePath(job.Folder));
    // Job is set only here, so a parse with a Job has an empty Error.
    parse.Job = std::move(job);
    return parse;
}

// A folder that does not exist gives an empty list instead of an error, and hidden pictures are
// listed too.
QStringList ListPictures(const QString &folder)
{
    if (!quarn::FolderExists(folder))
        return {};
    return quarn::ReadFileNames(folder, quarn::TFileMask(PictureMask()),
                                quarn::TFileAttribute::Normal | quarn::TFileAttribute::Hidden);
}

int RunCommandLine(const QStringList &arguments)
{
    const TCommandLineParse parse = ParseCommandLine(arguments);
    // Help goes to standard output with code 0, before any handler is installed.
    if (parse.HelpRequested) {
        std::fputs(CommandLineUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!parse.Job) {
        // A usage error prints the reason and then the full usage on standard error.
        std::fprintf(stderr, "scalewise: %s\n%s", parse.Error.toLocal8Bit().constData(),
                     CommandLineUsage().toLocal8Bit().constData());
        return 2;
    }

    // Handlers are installed only after a successful parse, and the previous Qt handler and SIGINT
    // disposition are put back once RunBatchJob returns.
    quarn::SetMessageHandler(quarn::PrintMessageToStandardError);
    const QtMessageHandler previousQtHandler = qInstallMessageHandler(DropLibraryDiagnostics);
    // Clearing the flag first keeps a stale request from aborting this run at its first poll.
    InterruptRequested = 0;
    const auto previousHandler = std::signal(SIGINT, RequestInterrupt);

    // The host must be built before the job that refers to it, and attached afterwards, so that
    // Ctrl+C can reach the job.
    TCommandLineHost host(*parse.Job);
    TResizeJob job(host);
    host.Attach(job);
    const JobEnd end = job.RunBatchJob();
    std::signal(SIGINT, previousHandler);
    qInstallMessageHandler(previousQtHandler);

    // Only a job that did not start gives 1, and then without a status line. Every other end
    // prints the last status and gives 0.
    if (end == JobEnd::NotStarted)
        return 1;
    PrintLine(host.Status());
    return 0;
}

} // namespace scalewise
