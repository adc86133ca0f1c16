// The `scalewise` program under faults: killed, interrupted, out of disk space, and facing an
// output folder it cannot write. Each runs the real program on generated pictures.

#include "AtomicFile.h"
#include "FileDescriptor.h"
#include "JobFixtures.h"
#include "JpegCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <ostream>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace scalewise::testing;

// Failure messages show texts as text.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString SavedPrefix = QStringLiteral("File resized and saved as: ");
const QString FailedPrefix = QStringLiteral("Cannot save file as: ");

QString OutputFolderOf(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("Output"));
}

QStringList EntriesOf(const QString &folder)
{
    QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

bool IsOurTemporaryFile(const QString &name)
{
    return quarn::AtomicTemporaryFileProcess(name) != 0;
}

// What is wrong with the file as a JPEG, empty when it is complete and decodes without warning.
QString JpegProblem(const QString &path)
{
    const quarn::TJpegDecodeResult decoded = quarn::DecodeJpegFile(path);
    if (!decoded.ErrorText.isEmpty())
        return decoded.ErrorText;
    if (!decoded.WarningText.isEmpty())
        return decoded.WarningText;
    return decoded.Image.isNull() ? QStringLiteral("no picture") : QString();
}

// Every file under a final name in `output` is a complete JPEG; the only others are temporary
// files of ours. Returns how many temporary files there are.
int CheckOutputs(const QString &output)
{
    int temporary = 0;
    for (const QString &name : EntriesOf(output)) {
        if (IsOurTemporaryFile(name)) {
            ++temporary;
            continue;
        }
        EXPECT_TRUE(name.endsWith(QStringLiteral(".jpg"))) << "an unexpected file: " << name.toStdString();
        EXPECT_EQ(JpegProblem(output + u'/' + name), QString()) << name.toStdString();
    }
    return temporary;
}

QStringList LinesStartingWith(const QString &log, const QString &prefix)
{
    QStringList lines;
    for (const QString &line : log.split(u'\n')) {
        if (line.startsWith(prefix))
            lines << line;
    }
    return lines;
}

// The lines that tell what became of each picture, saved or not, in the order logged.
QStringList OutcomeLines(const QString &log)
{
    QStringList lines;
    for (const QString &line : log.split(u'\n')) {
        if (line.startsWith(SavedPrefix) || line.startsWith(FailedPrefix))
            lines << line;
    }
    return lines;
}

void WritePictures(const QTemporaryDir &dir, int count, int width, int height)
{
    for (int at = 0; at < count; ++at)
        ASSERT_TRUE(WriteJpeg(dir.filePath(QStringLiteral("p%1.jpg").arg(at, 2, 10, QChar(u'0'))), width, height));
}

// Random pixels, which JPEG cannot make small.
bool WriteNoisyJpeg(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < 3 * width; ++x)
            line[x] = static_cast<uchar>(random.bounded(256));
    }
    return WriteBytes(path, quarn::EncodeJpeg(image, 95).Data);
}

struct TSignalledRun {
    QProcess::ExitStatus Status = QProcess::CrashExit;
    int ExitCode = -1;
    QString Output;
};

// Runs the program and sends it `signalNumber` once it has logged `savedBefore` saved pictures.
TSignalledRun RunAndSignal(const QStringList &arguments, int signalNumber, int savedBefore)
{
    QProcess process;
    process.start(QStringLiteral(SCALEWISE_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForStarted());
    QByteArray output;
    while (output.count(SavedPrefix.toUtf8()) < savedBefore && process.waitForReadyRead(60000))
        output += process.readAllStandardOutput();
    // A process that has ended has no id any more, and kill(0, ...) would signal this test's
    // own process group.
    const qint64 processId = process.processId();
    const bool running = process.state() == QProcess::Running && processId > 0;
    EXPECT_TRUE(running) << "the program ended before it could be signalled";
    if (running)
        ::kill(static_cast<pid_t>(processId), signalNumber);
    EXPECT_TRUE(process.waitForFinished(60000));
    output += process.readAllStandardOutput();
    return {process.exitStatus(), process.exitCode(), QString::fromLocal8Bit(output)};
}

struct TRun {
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

TRun RunToTheEnd(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(SCALEWISE_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// The id of a process that has ended: a child that exits at once, reaped.
qint64 EndedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 ? child : 0;
}

TEST(ScalewiseFaults, AKilledBatchLeavesOnlyCompleteOutputsAndTheNextRunCleansUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int count = 40;
    WritePictures(dir, count, 1500, 1000);
    const QStringList arguments = {"--resize", dir.path(), "--filter", "Lanczos3", "--factor", "1.1"};

    const TSignalledRun killed = RunAndSignal(arguments, SIGKILL, 3);
    EXPECT_EQ(killed.Status, QProcess::CrashExit);
    const QString output = OutputFolderOf(dir);
    const int leftovers = CheckOutputs(output);
    const int finished = static_cast<int>(EntriesOf(output).size()) - leftovers;
    EXPECT_GE(finished, 3);
    EXPECT_LT(finished, count);

    // A file an ended process left, and a user's file that only looks like a temporary one.
    const qint64 ended = EndedProcessId();
    ASSERT_GT(ended, 0);
    const QString endedFile = quarn::AtomicTemporaryFileName(QStringLiteral("p00.jpg"), ended);
    ASSERT_TRUE(WriteBytes(output + u'/' + endedFile, "half a picture"));
    ASSERT_TRUE(WriteBytes(output + QStringLiteral("/p00.jpg.AbCdEf"), "the user's"));

    const TRun again = RunToTheEnd(arguments);
    EXPECT_EQ(again.ExitCode, 0);
    EXPECT_EQ(LinesStartingWith(again.Output, SavedPrefix).size(), count);
    const QStringList entries = EntriesOf(output);
    for (const QString &name : entries) {
        EXPECT_FALSE(IsOurTemporaryFile(name)) << name.toStdString();
        if (name != QStringLiteral("p00.jpg.AbCdEf")) {
            EXPECT_EQ(JpegProblem(output + u'/' + name), QString()) << name.toStdString();
        }
    }
    EXPECT_EQ(entries.size(), count + 1);
    QFile userFile(output + QStringLiteral("/p00.jpg.AbCdEf"));
    ASSERT_TRUE(userFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(userFile.readAll(), QByteArray("the user's"));
}

TEST(ScalewiseFaults, CtrlCStopsAfterThePictureInProgressWithoutPartialFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int count = 40;
    WritePictures(dir, count, 1500, 1000);

    const TSignalledRun interrupted =
        RunAndSignal({"--resize", dir.path(), "--filter", "Lanczos3", "--factor", "1.1"}, SIGINT, 2);
    // The interrupted job still reaches its own end: it logs the abort and the pictures it did not
    // process, and the program exits normally with 0, the status of a job that ended. Only a
    // second Ctrl+C would end it by the signal.
    EXPECT_EQ(interrupted.Status, QProcess::NormalExit);
    EXPECT_EQ(interrupted.ExitCode, 0);
    EXPECT_TRUE(interrupted.Output.contains(QStringLiteral("\nProcess aborted.\n"))) << interrupted.Output.toStdString();
    EXPECT_TRUE(interrupted.Output.contains(QStringLiteral(", not processed: ")));

    const QString output = OutputFolderOf(dir);
    EXPECT_EQ(CheckOutputs(output), 0) << "no temporary file is left";
    const QStringList saved = LinesStartingWith(interrupted.Output, SavedPrefix);
    EXPECT_EQ(EntriesOf(output).size(), saved.size()) << "every output on the disk was finished and logged";
    EXPECT_LT(saved.size(), count);
}

struct TLimitedRun {
    bool Exited = false;
    int ExitCode = -1;
    int Signal = 0;
    QString Output;
    QString Errors;
};

QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// Runs the program in a child whose files may grow to `limit` bytes at most, with SIGXFSZ
// ignored, so a write beyond it fails with EFBIG as on a full disk, for root as well. Its
// standard output and error go to files in `logFolder`.
TLimitedRun RunWithFileSizeLimit(const QStringList &arguments, rlim_t limit, const QString &logFolder)
{
    TLimitedRun run;
    std::vector<QByteArray> words = {QFile::encodeName(QStringLiteral(SCALEWISE_EXECUTABLE))};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QString outputPath = logFolder + QStringLiteral("/output.txt");
    const QString errorsPath = logFolder + QStringLiteral("/errors.txt");
    const quarn::TFileDescriptor output(::open(QFile::encodeName(outputPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    const quarn::TFileDescriptor errors(::open(QFile::encodeName(errorsPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (output.Get() < 0 || errors.Get() < 0)
        return run;
    rlimit current{};
    if (::getrlimit(RLIMIT_FSIZE, &current) != 0)
        return run;
    const rlimit lowered{limit, current.rlim_max};

    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0)
            ::_exit(126);
        ::signal(SIGXFSZ, SIG_IGN); // kept across exec
        ::dup2(output.Get(), STDOUT_FILENO);
        ::dup2(errors.Get(), STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (child < 0)
        return run;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.Exited = WIFEXITED(status);
    run.ExitCode = run.Exited ? WEXITSTATUS(status) : -1;
    run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.Output = ReadText(outputPath);
    run.Errors = ReadText(errorsPath);
    return run;
}

TEST(ScalewiseFaults, OutputsThatDoNotFitOnTheDiskAreReportedAndLeaveNothing)
{
    QTemporaryDir dir;
    QTemporaryDir logs;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(logs.isValid());
    // Small gradients give outputs of a few kilobytes; noise gives outputs far beyond the limit.
    const struct {
        const char *Name;
        bool Fits;
    } pictures[] = {{"a.jpg", true}, {"b.jpg", false}, {"c.jpg", true}, {"d.jpg", false}, {"e.jpg", true}};
    for (const auto &picture : pictures) {
        const QString path = dir.filePath(QString::fromLatin1(picture.Name));
        ASSERT_TRUE(picture.Fits ? WriteJpeg(path, 400, 300) : WriteNoisyJpeg(path, 2000, 1500));
    }
    constexpr rlim_t Limit = 200 * 1024;

    const TLimitedRun run = RunWithFileSizeLimit({"--resize", dir.path(), "--filter", "Box", "--quality", "95"},
                                                 Limit, logs.path());
    ASSERT_TRUE(run.Exited) << "ended by signal " << run.Signal;
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();

    const QString output = OutputFolderOf(dir);
    QStringList expectedLog;
    QStringList expectedErrors;
    QStringList expectedEntries;
    for (const auto &picture : pictures) {
        const QString outputPath = output + u'/' + QString::fromLatin1(picture.Name);
        expectedLog << (picture.Fits ? SavedPrefix : FailedPrefix) + outputPath;
        if (picture.Fits)
            expectedEntries << QString::fromLatin1(picture.Name);
        else
            expectedErrors << QStringLiteral("Error: ") + FailedPrefix + outputPath;
    }
    EXPECT_EQ(OutcomeLines(run.Output), expectedLog);
    EXPECT_EQ(LinesStartingWith(run.Errors, QStringLiteral("Error: ")), expectedErrors);
    EXPECT_TRUE(run.Output.contains(QStringLiteral("\nPictures saved: 3, skipped: 0, failed: 2\n")))
        << run.Output.toStdString();

    EXPECT_EQ(EntriesOf(output), expectedEntries) << "no partial or temporary file";
    for (const QString &name : expectedEntries) {
        EXPECT_EQ(JpegProblem(output + u'/' + name), QString()) << name.toStdString();
        EXPECT_LE(QFileInfo(output + u'/' + name).size(), qint64(Limit));
    }
}

// Every file and folder under `folder`: file contents by relative path, "<folder>" for folders.
QMap<QString, QByteArray> Snapshot(const QString &folder)
{
    QMap<QString, QByteArray> snapshot;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    const QDir root(folder);
    while (entries.hasNext()) {
        const QString path = entries.next();
        QFile file(path);
        snapshot.insert(root.relativeFilePath(path), entries.fileInfo().isDir() ? QByteArray("<folder>")
                                                    : file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                                     : QByteArray("<unreadable>"));
    }
    return snapshot;
}

// An output folder that cannot be written, in forms that stop root too. The pictures that cannot
// be saved are reported, the batch goes on with the next, and nothing else changes.
TEST(ScalewiseFaults, AnUnwritableOutputIsReportedAndTheBatchGoesOn)
{
    const struct {
        const char *Name;
        std::function<bool(const QString &folder)> Prepare;
        QStringList Failing; // the pictures whose outputs cannot be saved
    } cases[] = {
        {"a folder standing where an output file should be",
         [](const QString &folder) {
             return QDir().mkpath(folder + QStringLiteral("/Output/b.jpg")) &&
                    WriteBytes(folder + QStringLiteral("/Output/b.jpg/keep.txt"), "kept") &&
                    WriteBytes(folder + QStringLiteral("/Output/notes.txt"), "notes");
         },
         {"b.jpg"}},
        {"\"Output\" is a regular file",
         [](const QString &folder) { return WriteBytes(folder + QStringLiteral("/Output"), "not a folder"); },
         {"a.jpg", "b.jpg", "c.jpg"}},
    };
    const QStringList names = {"a.jpg", "b.jpg", "c.jpg"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const QString &name : names)
            ASSERT_TRUE(WriteJpeg(dir.filePath(name), 60, 40));
        ASSERT_TRUE(c.Prepare(dir.path()));
        const QMap<QString, QByteArray> before = Snapshot(dir.path());

        const TRun run = RunToTheEnd({"--resize", dir.path()});
        EXPECT_EQ(run.ExitCode, 0);

        QStringList expectedLog;
        QStringList expectedErrors;
        QStringList saved;
        for (const QString &name : names) {
            const QString outputPath = OutputFolderOf(dir) + u'/' + name;
            const bool fails = c.Failing.contains(name);
            expectedLog << (fails ? FailedPrefix : SavedPrefix) + outputPath;
            if (fails)
                expectedErrors << QStringLiteral("Error: ") + FailedPrefix + outputPath;
            else
                saved << QStringLiteral("Output/") + name;
        }
        EXPECT_EQ(OutcomeLines(run.Output), expectedLog) << "in list order, each picture after a failure still tried";
        EXPECT_EQ(LinesStartingWith(run.Errors, QStringLiteral("Error: ")), expectedErrors);

        QMap<QString, QByteArray> after = Snapshot(dir.path());
        for (const QString &output : saved) {
            EXPECT_EQ(JpegProblem(dir.filePath(output)), QString()) << output.toStdString();
            EXPECT_EQ(after.remove(output), 1) << output.toStdString();
        }
        EXPECT_EQ(after, before) << "nothing but the saved outputs changed";
    }
}

} // namespace
