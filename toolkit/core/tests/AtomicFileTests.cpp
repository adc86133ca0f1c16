/*
 * Tests the atomic write helpers. AtomicTemporaryFileName builds a hidden name of the form
 * ".<name>.<process>.<8 letters or digits>.part", and AtomicTemporaryFileProcess reads the process
 * back out of such a name. WriteFileAtomically writes through that name and returns an error text,
 * empty on success. RemoveLeftoverTemporaryFiles deletes the names of processes that have ended.
 * POSIX calls (fork, waitpid, kill, stat) and a file size limit from the test helpers set up ended
 * processes and failed writes.
 */
#include "AtomicFile.h"

#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <optional>
#include <ostream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quarn;
using quarn::testing::TFileSizeLimit;

// Failure messages show texts as text.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Hidden and system entries are included so a leftover dot-named temporary file shows up. Sorting
// keeps comparisons independent of directory order.
QStringList Entries(const QString &folder)
{
    QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    // A marker that differs from every expected content, so a missing file never passes as empty.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The id of a process that has ended: a child that exits at once, reaped.
qint64 EndedProcessId()
{
    // The child leaves through _exit, so it never returns into the test framework.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // A failed fork gives 0, which the caller's ASSERT_GT rejects.
    if (child < 0)
        return 0;
    int status = 0;
    // The wait is retried when interrupted. Reaping the child means its id names no zombie, so a
    // later kill(id, 0) fails.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child;
}

// The process id each name holds, 0 for the names that are not temporary names of ours.
TEST(AtomicTemporaryFileProcess, RecognisesExactlyOurNames)
{
    const struct {
        const char *Name;
        qint64 Process;
    } cases[] = {
        {".photo.jpg.1234.AbCd0123.part", 1234},
        {".photo.1.jpg.7.zzzzzzzz.part", 7},
        {".a.2147483647.ABCDEFGH.part", 2147483647},
        {".a.1.AbCd0123.part", 1},                // the shortest
        {"..1234.AbCd0123.part", 0},            // an empty <name> part
        {"photo.jpg.1234.AbCd0123.part", 0},    // not hidden
        {".photo.jpg.1234.AbCd0123", 0},        // no suffix
        {".photo.jpg.1234.AbCd0123.part~", 0},
        {".photo.jpg.1234.AbCd012.part", 0},    // random part too short
        {".photo.jpg.1234.AbCd01234.part", 0},  // random part too long
        {".photo.jpg.1234.AbCd_123.part", 0},   // a letter the random part never holds
        {".photo.jpg.01234.AbCd0123.part", 0},  // a leading zero
        {".photo.jpg.0.AbCd0123.part", 0},
        {".photo.jpg.-12.AbCd0123.part", 0},
        {".photo.jpg.12a4.AbCd0123.part", 0},
        {".photo.jpg.2147483648.AbCd0123.part", 0}, // beyond any process id
        {".photo.jpg..AbCd0123.part", 0},
        {".photo.jpg.1234AbCd0123.part", 0},
        {".1234.AbCd0123.part", 0},
        {"photo.jpg", 0},
        {"photo.jpg.backup", 0},
        {"photo.jpg.AbCdEf", 0},   // the temporary name QSaveFile chose
        {"photo.jpg.part", 0},
        {".photo.jpg.part", 0},
        {".part", 0},
        {"", 0},
    };
    // Each failure message names the case's text.
    for (const auto &c : cases)
        EXPECT_EQ(AtomicTemporaryFileProcess(QString::fromUtf8(c.Name)), c.Process) << c.Name;
}

TEST(AtomicTemporaryFileName, IsHiddenHoldsTheProcessAndStaysWithinTheNameLimit)
{
    // 200 characters of two UTF-8 bytes each make 400 bytes, so the shortening must not cut a
    // character in half.
    const QString accented = QString(200, QChar(0xE9)); // two bytes each in UTF-8
    const QString names[] = {QStringLiteral("photo.jpg"), QString(NAME_MAX, u'x'),
                             accented + QStringLiteral(".jpg"), QStringLiteral("x")};
    // The names are an ordinary one, one exactly NAME_MAX long with no room left for the
    // additions, an accented one and a single letter.
    for (const QString &name : names) {
        for (const qint64 process : {qint64(1), qint64(4194304), qint64(INT_MAX)}) {
            const QString temporary = AtomicTemporaryFileName(name, process);
            const QByteArray bytes = QFile::encodeName(temporary);
            EXPECT_TRUE(temporary.startsWith(u'.')) << bytes.constData();
            EXPECT_LE(bytes.size(), NAME_MAX) << bytes.constData();
            EXPECT_EQ(AtomicTemporaryFileProcess(temporary), process) << bytes.constData();
            // Encoding after decoding gives the same bytes only if no multi-byte character was
            // split.
            EXPECT_EQ(QFile::encodeName(QFile::decodeName(bytes)), bytes) << "a shortened name is still UTF-8";
            // mid(1) drops the leading point and section(..., 0, -4) drops the last three fields.
            // For example, ".photo.jpg.1.AbCd0123.part" leaves "photo.jpg", which must be a
            // non-empty start of the original name.
            const QString namePart = temporary.mid(1).section(u'.', 0, -4);
            EXPECT_TRUE(name.startsWith(namePart)) << bytes.constData();
            EXPECT_FALSE(namePart.isEmpty());
        }
    }
    // Two calls with equal arguments must differ.
    EXPECT_NE(AtomicTemporaryFileName(QStringLiteral("a"), 5), AtomicTemporaryFileName(QStringLiteral("a"), 5))
        << "each name has a fresh random part";
}

TEST(WriteFileAtomically, CreatesOrReplacesAndLeavesNothingElse)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("file.txt"));
    // An empty error text means success.
    EXPECT_EQ(WriteFileAtomically(path, "first"), QString());
    EXPECT_EQ(ReadBytes(path), QByteArray("first"));

    // An existing file keeps its permission bits.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup));
    EXPECT_EQ(WriteFileAtomically(path, "second"), QString());
    EXPECT_EQ(ReadBytes(path), QByteArray("second"));
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // 0640 is the owner read/write and group read set above, so the replacement keeps the old
    // file's bits.
    EXPECT_EQ(info.st_mode & 07777, mode_t(0640));

    // The longest name the file system takes still has a temporary name that fits.
    const QString longest = folder.filePath(QString(NAME_MAX / 2, QChar(0xE9)) + u'x');
    EXPECT_EQ(WriteFileAtomically(longest, "long"), QString());
    EXPECT_EQ(ReadBytes(longest), QByteArray("long"));

    // Only the two written files remain, so no temporary file is left behind.
    EXPECT_EQ(Entries(folder.path()), QStringList({"file.txt", QString(NAME_MAX / 2, QChar(0xE9)) + u'x'}));
}

TEST(WriteFileAtomically, ReplacesTheTargetOfALinkAndKeepsTheLink)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("target.txt"));
    const QString link = folder.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(WriteBytes(target, "old"));
    ASSERT_TRUE(QFile::link(target, link));
    // Writing through the link replaces the file it points to, and the link itself stays a link.
    EXPECT_EQ(WriteFileAtomically(link, "new"), QString());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(target), QByteArray("new"));
    EXPECT_EQ(Entries(folder.path()), QStringList({"link.txt", "target.txt"}));
}

// Failures that stop root as well: each leaves the folder as it was, with no temporary file.
TEST(WriteFileAtomically, AFailureLeavesEverythingAsItWas)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString old = folder.filePath(QStringLiteral("old.txt"));
    ASSERT_TRUE(WriteBytes(old, "old content"));
    const QString plain = folder.filePath(QStringLiteral("plain.txt"));
    ASSERT_TRUE(WriteBytes(plain, "plain"));
    const QString standing = folder.filePath(QStringLiteral("standing"));
    ASSERT_TRUE(QDir().mkpath(standing + QStringLiteral("/inside")));

    const struct {
        const char *Name;
        QString Path;
        qsizetype Bytes;
        rlim_t SizeLimit; // 0: none
    } cases[] = {
        {"a folder where the file should be", standing, 10, 0},
        {"a parent that is a regular file", plain + QStringLiteral("/file.txt"), 10, 0},
        {"a missing parent", folder.filePath(QStringLiteral("missing/file.txt")), 10, 0},
        {"the disk full before the end", old, 64 * 1024, 1000},
        {"the disk full at once", old, 10, 1},
    };
    // Each case must leave this listing, and both files' contents, unchanged.
    const QStringList before = Entries(folder.path());
    for (const auto &c : cases) {
        QString error;
        {
            // The limit lives only in this block, so it is lifted before the checks read files
            // back.
            std::optional<TFileSizeLimit> limit;
            if (c.SizeLimit > 0) {
                // Active() false means the limit could not be set, which would make the case
                // meaningless.
                ASSERT_TRUE(limit.emplace(c.SizeLimit).Active()) << c.Name;
            }
            error = WriteFileAtomically(c.Path, QByteArray(c.Bytes, 'n'));
        }
        EXPECT_FALSE(error.isEmpty()) << c.Name;
        // The error text must name the path it failed on.
        EXPECT_TRUE(error.contains(c.Path)) << c.Name << ": " << error.toStdString();
        EXPECT_EQ(Entries(folder.path()), before) << c.Name;
        EXPECT_EQ(ReadBytes(old), QByteArray("old content")) << c.Name;
        EXPECT_EQ(ReadBytes(plain), QByteArray("plain")) << c.Name;
        EXPECT_EQ(Entries(standing), QStringList({"inside"})) << c.Name;
    }
}

TEST(RemoveLeftoverTemporaryFiles, RemovesOnlyTheFilesOfEndedProcesses)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const qint64 ended = EndedProcessId();
    ASSERT_GT(ended, 0);
    // kill with signal 0 only checks that the id exists. If another process has taken the id, the
    // test stops rather than deleting a live process's file.
    ASSERT_NE(::kill(pid_t(ended), 0), 0) << "the ended process's id was taken again";

    const QString endedFile = AtomicTemporaryFileName(QStringLiteral("photo.jpg"), ended);
    const QString endedFolder = AtomicTemporaryFileName(QStringLiteral("folder.jpg"), ended);
    const QString endedLink = AtomicTemporaryFileName(QStringLiteral("link.jpg"), ended);
    // Names of running processes (this one and init) and names outside the exact pattern must
    // survive.
    const QString kept[] = {
        AtomicTemporaryFileName(QStringLiteral("photo.jpg"), ::getpid()), // this process writes it
        AtomicTemporaryFileName(QStringLiteral("photo.jpg"), 1),          // init always runs
        QStringLiteral("photo.jpg"),
        QStringLiteral("photo.jpg.backup"),
        QStringLiteral("photo.jpg.AbCdEf"),
        QStringLiteral(".photo.jpg.%1.AbCd0123.part~").arg(ended),
        QStringLiteral("photo.jpg.%1.AbCd0123.part").arg(ended),
    };
    for (const QString &name : kept)
        ASSERT_TRUE(WriteBytes(folder.filePath(name), "keep")) << name.toStdString();
    // Only the regular file belongs to the ended process and is removable. The folder and the link
    // under ended names stay.
    ASSERT_TRUE(WriteBytes(folder.filePath(endedFile), "left over"));
    ASSERT_TRUE(QDir().mkdir(folder.filePath(endedFolder)));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("photo.jpg")), folder.filePath(endedLink)));

    // The return value counts the removed files: just the one regular file.
    EXPECT_EQ(RemoveLeftoverTemporaryFiles(folder.path()), 1);
    QStringList expected(std::begin(kept), std::end(kept));
    expected << endedFolder << endedLink;
    expected.sort();
    EXPECT_EQ(Entries(folder.path()), expected);
    for (const QString &name : kept)
        EXPECT_EQ(ReadBytes(folder.filePath(name)), QByteArray("keep")) << name.toStdString();

    // A missing folder and a path that is a file both remove nothing and give 0.
    EXPECT_EQ(RemoveLeftoverTemporaryFiles(folder.filePath(QStringLiteral("missing"))), 0);
    EXPECT_EQ(RemoveLeftoverTemporaryFiles(folder.filePath(QStringLiteral("photo.jpg"))), 0);
}

} // namespace
