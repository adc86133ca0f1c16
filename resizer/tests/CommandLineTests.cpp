/*
 * Tests the command-line resize mode in two layers. ParseCommandLine and ListPictures are called
 * in this process to check defaults, every option, numeric ranges, usage errors and picture
 * listing. The built program at SCALEWISE_EXECUTABLE is then started with QProcess to check the
 * log on standard output, messages on standard error, exit codes, the help and option answers, and
 * a SIGINT in the middle of a batch. RunScalewise turns standard output into a list of lines for
 * the checks that run the program.
 */
#include "CommandLine.h"
#include "JobFixtures.h"
#include "ProgramOptionRuns.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace scalewise;
using namespace scalewise::testing;

TEST(CommandLineParse, DefaultsAndEveryOption)
{
    // With only a folder, every setting must equal its default.
    TCommandLineParse parse = ParseCommandLine({"--resize", "/pictures"});
    ASSERT_TRUE(parse.Job.has_value()) << parse.Error.toStdString();
    const TResizeSettings defaults;
    EXPECT_EQ(parse.Job->Folder, QStringLiteral("/pictures"));
    EXPECT_TRUE(parse.Job->Files.isEmpty());
    EXPECT_EQ(parse.Job->Settings.Mode, ResizeMode::DecreaseTimes);
    // The factor is held in two integers, Round and Zecimal. The default 2.0 gives Round 2 and
    // Zecimal 0.
    EXPECT_EQ(parse.Job->Settings.Round, 2);
    EXPECT_EQ(parse.Job->Settings.Zecimal, 0);
    EXPECT_EQ(parse.Job->Settings.Width, 200);
    EXPECT_EQ(parse.Job->Settings.Height, 10);
    EXPECT_EQ(parse.Job->Settings.WH, 600);
    EXPECT_EQ(parse.Job->Settings.FilterIndex, 6);
    EXPECT_EQ(parse.Job->Settings.Quality, 74);
    EXPECT_TRUE(parse.Job->Settings.Overwrite);
    EXPECT_TRUE(parse.Job->Settings.KeepMetadata);
    EXPECT_TRUE(parse.Job->Settings.Protect);
    EXPECT_FALSE(parse.Job->Settings.AddFilterName);

    // File names are mixed in among the options after the folder. "--factor 10.9" must split into
    // Round 10 and Zecimal 9.
    parse = ParseCommandLine({"--resize", "/p", "b.jpg", "--mode", "same-height", "a.png", "--factor", "10.9",
                              "--width", "640", "--height", "480", "--side", "-7", "--filter", "Lanczos3",
                              "--quality", "95", "--add-filter-name", "--no-overwrite", "--no-protect",
                              "--strip-metadata"});
    ASSERT_TRUE(parse.Job.has_value()) << parse.Error.toStdString();
    const TResizeSettings &s = parse.Job->Settings;
    // The named files keep the order given, not a sorted one.
    EXPECT_EQ(parse.Job->Files, (QStringList{"b.jpg", "a.png"}));
    EXPECT_EQ(s.Mode, ResizeMode::SameHeight);
    EXPECT_EQ(s.Round, 10);
    EXPECT_EQ(s.Zecimal, 9);
    EXPECT_EQ(s.Width, 640);
    EXPECT_EQ(s.Height, 480);
    EXPECT_EQ(s.WH, -7);
    // The index follows the filter list in the usage text, counted from 0. Lanczos3 is 4 there, as
    // the default B-Spline is 6.
    EXPECT_EQ(s.FilterIndex, 4);
    EXPECT_EQ(s.Quality, 95);
    EXPECT_TRUE(s.AddFilterName);
    EXPECT_FALSE(s.Overwrite);
    EXPECT_FALSE(s.KeepMetadata);
    EXPECT_FALSE(s.Protect);
}

TEST(CommandLineParse, UsageTextNamesTheDefaults)
{
    // The whole text is compared, so changing an option, a default or a filter name means changing
    // this string too. Its defaults must agree with the values checked in the test above.
    EXPECT_EQ(CommandLineUsage(),
              QStringLiteral(
                  "usage: scalewise --resize FOLDER [FILE ...] [--mode decrease|increase|same-size|same-width|same-height]\n"
                  "                 [--factor X[.Y]] [--width N] [--height N] [--side N] [--filter NAME]\n"
                  "                 [--quality Q] [--add-filter-name] [--no-overwrite] [--strip-metadata]\n"
                  "                 [--no-protect]\n"
                  "Resizes the pictures of FOLDER (or the FILEs named, entries of FOLDER) into FOLDER/Output.\n"
                  "Defaults: --mode decrease --factor 2.0 --width 200 --height 10 --side 600 --filter B-Spline --quality 74.\n"
                  "Filters: Box, Triangle, Hermite, Bell, Lanczos3, Mitchell, B-Spline\n"));
}

// Each row gives, for one option, the lowest and highest values the parser must accept and the
// values just outside them that it must refuse. For --side these are the limits of a 32-bit int.
TEST(CommandLineParse, RangesOfTheSettingsTable)
{
    // Each numeric option takes exactly the range of the control it stands for.
    const struct {
        const char *Option;
        const char *Lowest, *BelowLowest, *Highest, *AboveHighest;
    } cases[] = {
        {"--width", "10", "9", "20000", "20001"},
        {"--height", "10", "9", "20000", "20001"},
        {"--quality", "5", "4", "95", "96"},
        {"--factor", "1", "0", "10.9", "11"},
        {"--side", "-2147483648", "-2147483649", "2147483647", "2147483648"},
    };
    for (const auto &c : cases) {
        for (const char *accepted : {c.Lowest, c.Highest})
            EXPECT_TRUE(ParseCommandLine({"--resize", "/p", c.Option, accepted}).Job.has_value()) << c.Option << " " << accepted;
        for (const char *refused : {c.BelowLowest, c.AboveHighest})
            EXPECT_FALSE(ParseCommandLine({"--resize", "/p", c.Option, refused}).Job.has_value()) << c.Option << " " << refused;
    }
}

TEST(CommandLineParse, UsageErrors)
{
    // Each case must give no job and a non-empty error. The refusals include a factor with two
    // decimals ("2.25"), a factor ending in a bare point ("2."), an option with no value
    // ("--side") and a file inside Output.
    const QStringList cases[] = {
        {"--resize"},
        {"--resize", "/p", "--mode", "sideways"},
        {"--resize", "/p", "--factor", "0.5"},
        {"--resize", "/p", "--factor", "11"},
        {"--resize", "/p", "--factor", "2.25"},
        {"--resize", "/p", "--factor", "2."},
        {"--resize", "/p", "--width", "9"},
        {"--resize", "/p", "--height", "20001"},
        {"--resize", "/p", "--quality", "96"},
        {"--resize", "/p", "--quality", "high"},
        {"--resize", "/p", "--filter", "Gauss"},
        {"--resize", "/p", "--side"},
        {"--resize", "/p", "--frobnicate"},
        {"--resize", "/p", "Output/a.jpg"},
    };
    for (const QStringList &arguments : cases) {
        const TCommandLineParse parse = ParseCommandLine(arguments);
        EXPECT_FALSE(parse.Job.has_value()) << arguments.join(' ').toStdString();
        EXPECT_FALSE(parse.Error.isEmpty()) << arguments.join(' ').toStdString();
    }
}

// Only files with picture extensions are listed, in any letter case, hidden ones included, sorted
// without regard to case. "c.jp" must be listed, while "d.txt", "g.tif" and the folder
// "folder.jpg" must not.
TEST(CommandLineParse, ListsPicturesByMaskSortedWithoutCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"b.JPG", "A.png", "c.jp", ".hidden.gif", "d.txt", "e.jpeg", "F.Bmp", "g.tif"})
        ASSERT_TRUE(WriteBytes(dir.filePath(QString::fromUtf8(name)), "x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    EXPECT_EQ(ListPictures(dir.path()),
              (QStringList{".hidden.gif", "A.png", "b.JPG", "c.jp", "e.jpeg", "F.Bmp"}));
}

namespace {

struct TRun {
    // Stays -1 when the process never gave an exit code.
    int ExitCode = -1;
    QStringList Output;
    QString Errors;
};

TRun RunScalewise(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(SCALEWISE_EXECUTABLE), arguments);
    // Waits at most 120 seconds for the program to end.
    EXPECT_TRUE(process.waitForFinished(120000));
    TRun run;
    run.ExitCode = process.exitCode();
    run.Output = QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
    // A trailing newline leaves an empty last piece after the split. Dropping it makes size() the
    // count of lines, and an empty output becomes an empty list, which ExitCodes checks.
    if (!run.Output.isEmpty() && run.Output.last().isEmpty())
        run.Output.removeLast();
    run.Errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

// A 100x50 JPEG resized by a factor of 2.5 must become 40x20. A broken A.png must fail, and
// notes.txt must be passed over.
TEST(CommandLineRun, LogOnStandardOutputAndStatusLast)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteJpeg(dir.filePath("b.jpg"), 100, 50));
    ASSERT_TRUE(WriteBytes(dir.filePath("A.png"), "broken"));
    ASSERT_TRUE(WriteBytes(dir.filePath("notes.txt"), "not listed"));

    const TRun run = RunScalewise({"--resize", dir.path(), "--factor", "2.5", "--filter", "Mitchell",
                                   "--add-filter-name"});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // Nine lines: three empty ones, the title, an empty one, two outcomes in case-free sort order
    // (A.png before b.jpg), the summary and the time.
    ASSERT_EQ(run.Output.size(), 9) << run.Output.join('\n').toStdString();
    // The header entry is two line breaks of its own, then the title line and an empty line.
    EXPECT_EQ(run.Output.mid(0, 3), (QStringList{"", "", ""}));
    EXPECT_TRUE(run.Output[3].endsWith(QStringLiteral(" NEW BATCH JOB STARTED")));
    EXPECT_EQ(run.Output[4], QString());
    EXPECT_EQ(run.Output[5], QStringLiteral("ERROR! Cannot open picture: ") + dir.filePath("A.png"));
    // --add-filter-name puts a space and the filter name after the base name of the output.
    EXPECT_EQ(run.Output[6], QStringLiteral("File resized and saved as: ") + dir.path() +
                                 QStringLiteral("/Output/b Mitchell.jpg"));
    EXPECT_EQ(run.Output[7], QStringLiteral("Pictures saved: 1, skipped: 0, failed: 1"));
    // The last line stays the elapsed time, which scripts read.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Batch job done in \\d+(\\.\\d{1,2})? sec$"))
                    .match(run.Output[8]).hasMatch());
    EXPECT_EQ(QImage(dir.path() + QStringLiteral("/Output/b Mitchell.jpg")).size(), QSize(40, 20));
    // No message box was due (libpng may still say what it thinks of the broken file).
    EXPECT_FALSE(run.Errors.contains(QStringLiteral("Warning: ")));
    EXPECT_FALSE(run.Errors.contains(QStringLiteral("Error: ")));
}

TEST(CommandLineRun, NamedFilesInTheirOrderAndMessagesOnStandardError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteJpeg(dir.filePath("a.jpg"), 30, 30));
    ASSERT_TRUE(WriteJpeg(dir.filePath("b.jpg"), 30, 30));

    // A factor of 1 is refused with a message on standard error. The run still exits with 0, and
    // the picture counts as not processed, with no output written.
    TRun run = RunScalewise({"--resize", dir.path(), "b.jpg", "--factor", "1"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Errors, QStringLiteral("Error: Invalid \"x\" factor! (1)\nPlease choose a resize factor higher than 1.\n"));
    EXPECT_TRUE(run.Output.last().startsWith(QStringLiteral("Batch job done in ")));
    EXPECT_EQ(run.Output[run.Output.size() - 2], QStringLiteral("Pictures saved: 0, skipped: 0, failed: 0, not processed: 1"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/Output/b.jpg")));

    // Named files are processed in the order given, b.jpg before a.jpg.
    run = RunScalewise({"--resize", dir.path(), "b.jpg", "a.jpg", "--mode", "same-width", "--side", "12"});
    EXPECT_EQ(run.ExitCode, 0);
    ASSERT_EQ(run.Output.size(), 9);
    EXPECT_TRUE(run.Output[5].endsWith(QStringLiteral("/Output/b.jpg")));
    EXPECT_TRUE(run.Output[6].endsWith(QStringLiteral("/Output/a.jpg")));
    EXPECT_EQ(run.Output[7], QStringLiteral("Pictures saved: 2, skipped: 0, failed: 0"));
}

// Exit 1 when there are no pictures, with only a warning on standard error. Exit 2 for an
// out-of-range option, with the usage on standard error. Exit 0 for --help after --resize, with
// the usage on standard output.
TEST(CommandLineRun, ExitCodes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TRun run = RunScalewise({"--resize", dir.path()});
    EXPECT_EQ(run.ExitCode, 1) << "an empty folder has no pictures to process";
    EXPECT_EQ(run.Errors, QStringLiteral("Warning: No pictures to process\n"));
    EXPECT_TRUE(run.Output.isEmpty());

    run = RunScalewise({"--resize", dir.path(), "--quality", "200"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("usage: scalewise --resize FOLDER")));

    run = RunScalewise({"--resize", "--help"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Output.join('\n').contains(QStringLiteral("usage: scalewise --resize FOLDER")));
}

TEST(CommandLineRun, HelpVersionAndUnknownOptionsInTheGnuForm)
{
    // The help, version and unknown-option answers of the window form are checked by the shared
    // helper with this program's name and usage lines.
    quarn::testing::CheckOptionAnswers({SCALEWISE_EXECUTABLE, "scalewise", "Usage: scalewise [OPTION]... [FOLDER]",
                                        "  or:  scalewise --resize FOLDER [FILE]... [RESIZE OPTION]...\n"});

    // The help describes the command-line form with the same text as `--resize --help`.
    const quarn::testing::TProgramRun help = quarn::testing::RunProgram(QStringLiteral(SCALEWISE_EXECUTABLE), {"--help"});
    EXPECT_TRUE(help.Output.contains(CommandLineUsage())) << help.Output.toStdString();

    // The window takes one folder; a second one is refused before any window opens.
    const quarn::testing::TProgramRun extra =
        quarn::testing::RunProgram(QStringLiteral(SCALEWISE_EXECUTABLE), {"one", "two"});
    // The run must have ended, so its exit code means something.
    ASSERT_TRUE(extra.Finished);
    EXPECT_EQ(extra.ExitCode, 2);
    EXPECT_TRUE(extra.Errors.startsWith(QStringLiteral("scalewise: extra operand 'two'\nUsage: scalewise")))
        << extra.Errors.toStdString();
}

// Forty 1200x900 pictures, resized with Lanczos3 by 1.1, give the batch enough time to be
// interrupted while it runs. The test waits for the first saved picture, sends SIGINT and expects
// a normal exit with status 0.
TEST(CommandLineRun, InterruptFinishesThePictureInProgressAndStops)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int count = 40;
    for (int at = 0; at < count; ++at)
        ASSERT_TRUE(WriteJpeg(dir.filePath(QStringLiteral("p%1.jpg").arg(at, 2, 10, QChar(u'0'))), 1200, 900));

    QProcess process;
    process.start(QStringLiteral(SCALEWISE_EXECUTABLE),
                  {"--resize", dir.path(), "--filter", "Lanczos3", "--factor", "1.1"});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray output;
    // Also stops when no output arrives for 60 seconds or the program ends, so the check below
    // catches a batch that finished first.
    while (!output.contains("File resized and saved as: ") && process.waitForReadyRead(60000))
        output += process.readAllStandardOutput();
    // An ended process has no id any more, and kill(0, ...) would signal this test's own group.
    const qint64 processId = process.processId();
    ASSERT_GT(processId, 0) << "the program ended before it could be interrupted";
    ::kill(static_cast<pid_t>(processId), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    output += process.readAllStandardOutput();

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // Empty parts are skipped, so the header's empty lines do not shift the indices counted from
    // the end.
    const QStringList lines = QString::fromLocal8Bit(output).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
    // The last three lines must be the abort notice, a summary with a not-processed count, and the
    // time.
    EXPECT_EQ(lines[lines.size() - 3], QStringLiteral("Process aborted."));
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(QStringLiteral("Pictures saved: ")));
    EXPECT_TRUE(lines[lines.size() - 2].contains(QStringLiteral(", not processed: ")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Batch job done in ")));
    const int written = static_cast<int>(QDir(dir.path() + "/Output").entryList(QDir::Files).size());
    EXPECT_GE(written, 1);
    EXPECT_LT(written, count);
    // The count of files in Output must equal the count of saved lines, so no picture was left
    // half written or unlogged.
    EXPECT_EQ(written, lines.filter(QStringLiteral("File resized and saved as: ")).size())
        << "every picture started was finished and logged";
}
