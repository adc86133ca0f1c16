#include "FileUtilities.h"

#include "BasicRoutines.h"
#include "MessageRecorder.h"
#include "ScopedEnvironment.h"
#include "ShellRoutines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quarn;
using quarn::testing::TScopedEnvironment;
using quarn::testing::TScopedFlavour;

namespace {

const QString AdviceTail = QStringLiteral(
    "\r\n"
    "\r\nYou can try to:"
    "\r\n * change the privileges of this folder/file"
    "\r\n * contact your system administrator to change the permissions"
    "\r\n * move your files to a different folder"
    "\r\n * run the program with elevated rights (as administrator)");

const QString WriteErrorTail = QStringLiteral(
    "\r\nFile may be read-only, hidden or locked by other programs."
    "\r\nSome antivirus programs are also known to be the reason for this error.");

QString Advice(const QString &path)
{
    return QStringLiteral("Cannot write to \"") + path
        + QStringLiteral("\" because you don't have necessary privileges or the drive is not ready!")
        + AdviceTail;
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Every entry of a folder, hidden ones included, sorted by name.
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                      | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Permission bits do not stop root, so read-only folders prove nothing then.
bool PermissionsApply()
{
    return ::geteuid() != 0;
}

} // namespace

TEST(FolderExistsMsg, TellsWhyAFolderIsMissing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.filePath(QStringLiteral("missing"));
    const struct {
        QString Path;
        bool Expected;
        MessageKind Kind;
        QString Message;
    } cases[] = {
        {folder.path(), true, MessageKind::Plain, QString()},
        {QString(), false, MessageKind::Plain, QStringLiteral("No folder specified!")},
        {missing, false, MessageKind::Error, QStringLiteral("Folder does not exist:\r\n") + missing},
        {QStringLiteral("relative/folder"), false, MessageKind::Error,
         QStringLiteral("A relative path was provided instead of a full path!\r\nrelative/folder")},
    };
    for (const auto &c : cases) {
        TMessageRecorder recorder;
        EXPECT_EQ(FolderExistsMsg(c.Path), c.Expected) << c.Path.toStdString();
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(recorder.Messages().empty()) << c.Path.toStdString();
            continue;
        }
        ASSERT_EQ(recorder.Messages().size(), 1u) << c.Path.toStdString();
        EXPECT_EQ(recorder.Messages()[0].Kind, c.Kind) << c.Path.toStdString();
        EXPECT_EQ(recorder.Messages()[0].Text, c.Message);
    }
}

TEST(AppFolder, IsTheFolderOfTheRunningProgramWithTrail)
{
    const QString folder = AppFolder();
    EXPECT_TRUE(folder.startsWith(u'/'));
    EXPECT_TRUE(folder.endsWith(u'/'));
    EXPECT_FALSE(folder.endsWith(QStringLiteral("//")));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("toolkit_core_tests")).isExecutable());
    EXPECT_EQ(ExecutablePath(), folder + QStringLiteral("toolkit_core_tests"));
}

TEST(SpecialFolder, MapsTheThreeIdentifiersToXdgFolders)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = root.filePath(QStringLiteral("home"));
    const QString config = root.filePath(QStringLiteral("config"));
    TScopedEnvironment homeVariable("HOME", QFile::encodeName(home));
    {
        TScopedEnvironment configVariable("XDG_CONFIG_HOME", QFile::encodeName(config));
        const struct {
            int FolderId;
            QString Expected;
        } cases[] = {
            {SpecialFolderAppData, config + u'/'},
            {SpecialFolderDesktop, home + QStringLiteral("/Desktop/")},
            {SpecialFolderDocuments, home + QStringLiteral("/Documents/")},
            {0, QString()},
            {35, QString()},
        };
        for (const auto &c : cases)
            EXPECT_EQ(SpecialFolder(c.FolderId), c.Expected) << c.FolderId;

        // The user's own names for the desktop and documents folders are honoured.
        ASSERT_TRUE(QDir().mkpath(config));
        WriteBytes(config + QStringLiteral("/user-dirs.dirs"),
                   "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        EXPECT_EQ(SpecialFolder(SpecialFolderDesktop), home + QStringLiteral("/Schreibtisch/"));
        EXPECT_EQ(SpecialFolder(SpecialFolderDocuments), home + QStringLiteral("/Dokumente/"));
        EXPECT_FALSE(QFileInfo::exists(home)) << "naming a folder creates nothing";
    }
    TScopedEnvironment noConfigVariable("XDG_CONFIG_HOME", QByteArray());
    EXPECT_EQ(SpecialFolder(SpecialFolderAppData), home + QStringLiteral("/.config/"));
}

TEST(MakeFolder, AnswersExistedCreatedOrFailedWithEachProgramsMessage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WriteBytes(folder.filePath(QStringLiteral("plain")), "x");
    const QString blocked = folder.filePath(QStringLiteral("plain/inner"));

    struct TCase {
        QString Path;
        TMakeFolderResult Expected;
    };
    const struct {
        TProgramFlavour Flavour;
        const char *Name;
        QString (*Message)(const QString &path);
    } flavours[] = {
        {TProgramFlavour::Pixhaul, "Pixhaul",
         [](const QString &path) {
             return QStringLiteral("Cannot create folder: ") + path
                 + QStringLiteral("\r\nProbably you are trying to write to a folder to which you "
                                  "don't have write permissions, or, the folder you want to "
                                  "create is invalid.");
         }},
        {TProgramFlavour::Sortlane, "Sortlane",
         [](const QString &path) { return QStringLiteral("Cannot create directory!\r\n") + path; }},
        {TProgramFlavour::Scalewise, "Scalewise",
         [](const QString &path) { return QStringLiteral("Cannot create directory!\r\n") + path; }},
    };
    for (const auto &flavour : flavours) {
        TScopedFlavour scoped(flavour.Flavour);
        const QString fresh = folder.filePath(QString::fromLatin1(flavour.Name) + QStringLiteral("/a/b"));
        const TCase cases[] = {
            {folder.path(), TMakeFolderResult::Existed},
            {fresh, TMakeFolderResult::Created},
            {fresh + u'/', TMakeFolderResult::Existed},
            {blocked, TMakeFolderResult::Failed},
            {QString(), TMakeFolderResult::Failed},
        };
        for (const TCase &c : cases) {
            TMessageRecorder recorder;
            EXPECT_EQ(MakeFolderMsg(c.Path), c.Expected) << flavour.Name << ' ' << c.Path.toStdString();
            if (c.Expected != TMakeFolderResult::Failed) {
                EXPECT_TRUE(recorder.Messages().empty()) << flavour.Name << ' ' << c.Path.toStdString();
                EXPECT_TRUE(QFileInfo(c.Path).isDir());
                continue;
            }
            ASSERT_EQ(recorder.Messages().size(), 1u) << flavour.Name << ' ' << c.Path.toStdString();
            EXPECT_EQ(recorder.Messages()[0].Kind, MessageKind::Error);
            EXPECT_EQ(recorder.Messages()[0].Text, flavour.Message(c.Path)) << flavour.Name;
        }
    }

    // MakeFolder itself never tells the user anything.
    TMessageRecorder recorder;
    EXPECT_EQ(MakeFolder(blocked), TMakeFolderResult::Failed);
    EXPECT_EQ(MakeFolder(QString()), TMakeFolderResult::Failed);
    EXPECT_TRUE(recorder.Messages().empty());
    EXPECT_EQ(static_cast<int>(TMakeFolderResult::Failed), -1);
}

TEST(CanWriteTo, ProbesWithoutLeavingTraces)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("existing.txt"));
    WriteBytes(existing, "keep me");
    const QDateTime modified = QFileInfo(existing).lastModified();
    const QString subfolder = folder.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkdir(subfolder));
    // A file under the probe's name belongs to someone; the probe opens it and leaves it be.
    WriteBytes(subfolder + QStringLiteral("/WriteAccessTest.DeleteMe"), "theirs");

    const struct {
        QString Path;
        bool Expected;
    } cases[] = {
        {folder.path(), true},
        {folder.path() + u'/', true},
        {existing, true},
        {folder.filePath(QStringLiteral("new.txt")), true},
        {subfolder, true},
        {folder.filePath(QStringLiteral("missing/new.txt")), false},
        {folder.filePath(QStringLiteral("missing/")), false},
        {QStringLiteral("relative.txt"), false},
        {QString(), false},
        // The kernel's process folder takes no new files, not even from root.
        {QStringLiteral("/proc"), false},
        {QStringLiteral("/proc/new.txt"), false},
    };
    const QStringList before = Entries(folder.path());
    for (const auto &c : cases)
        EXPECT_EQ(CanWriteTo(c.Path), c.Expected) << c.Path.toStdString();
    EXPECT_EQ(Entries(folder.path()), before);
    EXPECT_EQ(ReadBytes(existing), QByteArray("keep me"));
    EXPECT_EQ(QFileInfo(existing).lastModified(), modified);
    EXPECT_EQ(ReadBytes(subfolder + QStringLiteral("/WriteAccessTest.DeleteMe")), QByteArray("theirs"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("relative.txt")));
}

TEST(CanWriteTo, RefusesAReadOnlyFolder)
{
    if (!PermissionsApply())
        GTEST_SKIP() << "permission bits do not stop root";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString locked = folder.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(CanWriteTo(locked));
    EXPECT_FALSE(CanWriteTo(locked + QStringLiteral("/file.txt")));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(Entries(locked).isEmpty());
}

// Paths that no one can write, root included, beside the read-only folder that stops only
// ordinary users.
TEST(CanWriteTo, RefusesWhatEvenRootCannotWrite)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString plain = folder.filePath(QStringLiteral("plain.txt"));
    WriteBytes(plain, "plain");
    // A folder under the probe's name: the probe cannot open it for writing.
    const QString blocked = folder.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/WriteAccessTest.DeleteMe/inside")));

    const QString cases[] = {
        plain + QStringLiteral("/file.txt"),
        plain + u'/',
        blocked,
        blocked + u'/',
    };
    const QStringList before = Entries(folder.path());
    for (const QString &path : cases)
        EXPECT_FALSE(CanWriteTo(path)) << path.toStdString();
    EXPECT_EQ(Entries(folder.path()), before);
    EXPECT_EQ(ReadBytes(plain), QByteArray("plain"));
    EXPECT_EQ(Entries(blocked + QStringLiteral("/WriteAccessTest.DeleteMe")), QStringList({"inside"}));
}

TEST(CanWriteToMsg, ShowsTheAdviceForThePathGiven)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.filePath(QStringLiteral("missing/x.txt"));
    TMessageRecorder recorder;
    EXPECT_TRUE(CanWriteToMsg(folder.path()));
    EXPECT_TRUE(recorder.Messages().empty());
    EXPECT_FALSE(CanWriteToMsg(missing));
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].Kind, MessageKind::Plain);
    EXPECT_EQ(recorder.Messages()[0].Text, Advice(missing));
}

TEST(DeleteFolder, RemovesTheTreeButNeverFollowsLinks)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString tree = root.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/inner/deeper")));
    WriteBytes(tree + QStringLiteral("/a.txt"), "a");
    WriteBytes(tree + QStringLiteral("/inner/.hidden"), "h");
    WriteBytes(tree + QStringLiteral("/inner/deeper/b.jpg"), "b");

    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    WriteBytes(elsewhere + QStringLiteral("/precious.txt"), "p");
    ASSERT_TRUE(QFile::link(elsewhere, tree + QStringLiteral("/inner/link")));

    DeleteFolder(tree + u'/');
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(ReadBytes(elsewhere + QStringLiteral("/precious.txt")), QByteArray("p"));

    // A link to a folder given as the path loses only the link.
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    DeleteFolder(link + u'/');
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(elsewhere + QStringLiteral("/precious.txt")), QByteArray("p"));

    // The home folder is never wiped, even through another spelling of its path.
    const QString home = root.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkdir(home));
    WriteBytes(home + QStringLiteral("/everything.txt"), "e");
    {
        TScopedEnvironment homeVariable("HOME", QFile::encodeName(home));
        DeleteFolder(home + QStringLiteral("/../home/"));
    }
    EXPECT_EQ(ReadBytes(home + QStringLiteral("/everything.txt")), QByteArray("e"));

    // A missing folder or a file is left alone.
    const QString file = root.filePath(QStringLiteral("file.txt"));
    WriteBytes(file, "f");
    DeleteFolder(file);
    DeleteFolder(root.filePath(QStringLiteral("missing")));
    EXPECT_EQ(ReadBytes(file), QByteArray("f"));
}

TEST(UserDataFolder, FollowsEachProgramsRule)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Missing levels of the configuration folder are created too.
    const QString config = root.filePath(QStringLiteral("deep/config"));
    TScopedEnvironment homeVariable("HOME", QFile::encodeName(root.path()));
    TScopedEnvironment configVariable("XDG_CONFIG_HOME", QFile::encodeName(config));

    const QStringList appFolderBefore = Entries(AppFolder());
    // Run by root, Scalewise keeps its settings beside the program, which is writable here.
    const QString scalewiseFolder =
        ::geteuid() == 0 ? AppFolder() : config + QStringLiteral("/Scalewise/");
    const struct {
        TProgramFlavour Flavour;
        QString ProductName;
        QString Expected;
    } cases[] = {
        {TProgramFlavour::Pixhaul, QStringLiteral("Lumora Pixhaul"), config + QStringLiteral("/Lumora Pixhaul/")},
        {TProgramFlavour::Sortlane, QStringLiteral("Sortlane"), config + QStringLiteral("/Sortlane/")},
        {TProgramFlavour::Scalewise, QStringLiteral("Scalewise"), scalewiseFolder},
    };
    for (const auto &c : cases) {
        TScopedFlavour flavour(c.Flavour);
        EXPECT_EQ(UserDataFolder(c.ProductName), c.Expected) << c.ProductName.toStdString();
        EXPECT_TRUE(QFileInfo(c.Expected).isDir()) << c.ProductName.toStdString();
        EXPECT_EQ(UserDataFolder(c.ProductName), c.Expected) << "an existing folder is kept";
    }
    EXPECT_EQ(Entries(AppFolder()), appFolderBefore) << "the probe file is gone";

    TScopedFlavour pixhaul(TProgramFlavour::Pixhaul);
    EXPECT_EQ(IniFileName(QStringLiteral("Lumora Pixhaul")),
              config + QStringLiteral("/Lumora Pixhaul/Lumora Pixhaul.ini"));
}

TEST(ReadFileToString, ReadsBytesOrTellsWhyNot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString bytesFile = folder.filePath(QStringLiteral("bytes.bin"));
    const QByteArray bytes("a\0b\xFF\r\n\x80z", 8);
    WriteBytes(bytesFile, bytes);
    const QString emptyFile = folder.filePath(QStringLiteral("empty.txt"));
    WriteBytes(emptyFile, QByteArray());
    const QString missing = folder.filePath(QStringLiteral("missing.txt"));
    // A sparse file of exactly the limit costs no disk space.
    const QString huge = folder.filePath(QStringLiteral("huge.bin"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(2147483647));
    }

    const struct {
        QString Path;
        QByteArray Expected;
        MessageKind Kind;
        QString Message;
    } cases[] = {
        {bytesFile, bytes, MessageKind::Plain, QString()},
        {emptyFile, QByteArray(), MessageKind::Plain, QString()},
        {missing, QByteArray(), MessageKind::Plain,
         QStringLiteral("File \"") + missing + QStringLiteral("\" does not exist")},
        {QString(), QByteArray(), MessageKind::Plain, QStringLiteral("No file specified!")},
        {huge, QByteArray(), MessageKind::Error,
         QStringLiteral("File is larger than 2GB! Only files below 2GB are supported.\r\n") + huge},
    };
    for (const auto &c : cases) {
        TMessageRecorder recorder;
        EXPECT_EQ(ReadFileToString(c.Path), c.Expected) << c.Path.toStdString();
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(recorder.Messages().empty()) << c.Path.toStdString();
            continue;
        }
        ASSERT_EQ(recorder.Messages().size(), 1u) << c.Path.toStdString();
        EXPECT_EQ(recorder.Messages()[0].Kind, c.Kind);
        EXPECT_EQ(recorder.Messages()[0].Text, c.Message);
    }
}

TEST(WriteStringToFile, AppendsReplacesOrCreates)
{
    const struct {
        const char *Name;
        const char *Existing; // null: no file
        bool Overwrite;
        QByteArray Data;
        QByteArray Expected;
    } cases[] = {
        {"append", "old,", false, "new", "old,new"},
        {"replace", "old,", true, "new", "new"},
        {"create", nullptr, false, "new", "new"},
        {"create with overwrite", nullptr, true, "new", "new"},
        {"empty replace", "old", true, QByteArray(), QByteArray()},
        {"empty append", "old", false, QByteArray(), "old"},
        {"binary", nullptr, true, QByteArray("\0\xFF\r\n", 4), QByteArray("\0\xFF\r\n", 4)},
    };
    for (const auto &c : cases) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("file.txt"));
        if (c.Existing)
            WriteBytes(path, c.Existing);
        TMessageRecorder recorder;
        EXPECT_TRUE(WriteStringToFile(path, c.Data, c.Overwrite, true)) << c.Name;
        EXPECT_EQ(ReadBytes(path), c.Expected) << c.Name;
        EXPECT_TRUE(recorder.Messages().empty()) << c.Name;
        EXPECT_EQ(Entries(folder.path()), QStringList{QStringLiteral("file.txt")})
            << c.Name << ": no temporary file left";
    }
}

TEST(WriteStringToFile, ReportsAFailureOnlyWhenAsked)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("missing/file.txt"));
    for (const bool overwrite : {false, true}) {
        TMessageRecorder recorder;
        EXPECT_FALSE(WriteStringToFile(path, "data", overwrite, false));
        EXPECT_TRUE(recorder.Messages().empty());
        EXPECT_FALSE(WriteStringToFile(path, "data", overwrite, true));
        ASSERT_EQ(recorder.Messages().size(), 1u);
        const TMessageRecorder::TMessage &message = recorder.Messages()[0];
        EXPECT_EQ(message.Kind, MessageKind::Error);
        // The system's own error text comes first, then the advice.
        EXPECT_TRUE(message.Text.endsWith(WriteErrorTail)) << message.Text.toStdString();
        EXPECT_GT(message.Text.size(), WriteErrorTail.size()) << "the error's own text is missing";
    }
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("missing"))));
}

namespace {

struct TTransferCase {
    const char *Name;
    bool TargetExists;
    bool Overwrite;
    TFileOutcome Outcome;
    bool Expected; // whether the file went to the target
};

constexpr TTransferCase TransferCases[] = {
    {"new target", false, false, TFileOutcome::Done, true},
    {"new target, overwrite", false, true, TFileOutcome::Done, true},
    {"existing target refused", true, false, TFileOutcome::TargetExists, false},
    {"existing target replaced", true, true, TFileOutcome::Done, true},
};

} // namespace

TEST(CopyFileTo, CopiesWholeFilesUnderTheOverwriteRule)
{
    for (const TTransferCase &c : TransferCases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString source = root.filePath(QStringLiteral("photo.jpg"));
        WriteBytes(source, "source bytes");
        const QDateTime sourceTime = QDateTime::fromSecsSinceEpoch(1500000000);
        {
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(sourceTime, QFileDevice::FileModificationTime));
        }
        const QString folder = root.filePath(QStringLiteral("Category")) + u'/';
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString target = folder + QStringLiteral("photo.jpg");
        if (c.TargetExists)
            WriteBytes(target, "old target");

        EXPECT_EQ(CopyFileTo(source, folder, c.Overwrite), c.Outcome) << c.Name;
        EXPECT_EQ(ReadBytes(target), c.Expected ? QByteArray("source bytes") : QByteArray("old target"))
            << c.Name;
        EXPECT_EQ(ReadBytes(source), QByteArray("source bytes")) << c.Name;
        EXPECT_EQ(Entries(folder), QStringList{QStringLiteral("photo.jpg")})
            << c.Name << ": no temporary file left";
        if (c.Expected) {
            EXPECT_EQ(QFileInfo(target).lastModified(), sourceTime) << c.Name;
        }
    }
}

TEST(CopyFileTo, FailsCleanlyForAMissingSourceOrFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString source = root.filePath(QStringLiteral("photo.jpg"));
    WriteBytes(source, "bytes");
    EXPECT_EQ(CopyFileTo(root.filePath(QStringLiteral("gone.jpg")), root.path() + u'/', true), TFileOutcome::SourceMissing);
    EXPECT_EQ(CopyFileTo(source, root.filePath(QStringLiteral("missing/")), true), TFileOutcome::NoFolder);
    EXPECT_EQ(CopyFileTo(root.path(), root.filePath(QStringLiteral("x/")), true), TFileOutcome::SourceMissing)
        << "a folder is no file";
    // A copy onto itself replaces nothing.
    EXPECT_EQ(CopyFileTo(source, root.path() + u'/', true), TFileOutcome::SameFile);
    EXPECT_EQ(ReadBytes(source), QByteArray("bytes"));
    EXPECT_EQ(Entries(root.path()), QStringList{QStringLiteral("photo.jpg")});
}

TEST(MoveFileTo, RenamesUnderTheOverwriteRule)
{
    for (const TTransferCase &c : TransferCases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString source = root.filePath(QStringLiteral("photo.jpg"));
        WriteBytes(source, "source bytes");
        // The delimiter after the folder is added by the routine.
        const QString folder = root.filePath(QStringLiteral("Category"));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString target = folder + QStringLiteral("/photo.jpg");
        if (c.TargetExists)
            WriteBytes(target, "old target");

        EXPECT_EQ(MoveFileTo(source, folder, c.Overwrite), c.Outcome) << c.Name;
        EXPECT_EQ(ReadBytes(target), c.Expected ? QByteArray("source bytes") : QByteArray("old target"))
            << c.Name;
        EXPECT_EQ(QFileInfo::exists(source), !c.Expected) << c.Name;
        EXPECT_EQ(Entries(folder), QStringList{QStringLiteral("photo.jpg")}) << c.Name;
    }
}

TEST(MoveFileTo, NeverCopiesAcrossFileSystems)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString other = QStringLiteral("/dev/shm");
    struct stat rootInfo, otherInfo;
    if (::stat(QFile::encodeName(root.path()).constData(), &rootInfo) != 0
        || ::stat(QFile::encodeName(other).constData(), &otherInfo) != 0
        || rootInfo.st_dev == otherInfo.st_dev || !CanWriteTo(other))
        GTEST_SKIP() << "no second writable file system";
    const QString source = root.filePath(QStringLiteral("quarn-move-test.jpg"));
    WriteBytes(source, "bytes");
    for (const bool overwrite : {false, true})
        EXPECT_EQ(MoveFileTo(source, other, overwrite), TFileOutcome::OtherFileSystem);
    EXPECT_EQ(ReadBytes(source), QByteArray("bytes"));
    EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral("/quarn-move-test.jpg")));
}

TEST(MoveFileTo, NeverReplacesAFileWithALinkToItself)
{
    // The listed picture is a link to the file of the same name in the target folder: moving it
    // there with overwrite on would leave only a link that points nowhere.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("Nature"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString picture = folder + QStringLiteral("/a.jpg");
    WriteBytes(picture, "the picture");
    const QString link = root.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(QFile::link(picture, link));
    EXPECT_EQ(MoveFileTo(link, folder, true), TFileOutcome::SameFile);
    EXPECT_EQ(ReadBytes(picture), QByteArray("the picture"));
    EXPECT_FALSE(QFileInfo(picture).isSymLink());
}

TEST(MoveFileTo, FailsForAMissingSource)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    EXPECT_EQ(MoveFileTo(root.filePath(QStringLiteral("gone.jpg")), root.path(), false), TFileOutcome::SourceMissing);
    EXPECT_EQ(MoveFileTo(root.filePath(QStringLiteral("gone.jpg")), root.path(), true), TFileOutcome::SourceMissing);
    EXPECT_TRUE(Entries(root.path()).isEmpty());
    // A file whose target folder is missing stays where it is, and the outcome says why.
    const QString picture = root.filePath(QStringLiteral("here.jpg"));
    WriteBytes(picture, "bytes");
    EXPECT_EQ(MoveFileTo(picture, root.filePath(QStringLiteral("missing")), false), TFileOutcome::NoFolder);
    EXPECT_EQ(MoveFileTo(picture, root.filePath(QStringLiteral("missing")), true), TFileOutcome::NoFolder);
    EXPECT_EQ(ReadBytes(picture), QByteArray("bytes"));
    EXPECT_FALSE(FileOutcomeText(TFileOutcome::NoFolder).isEmpty());
    EXPECT_TRUE(FileOutcomeText(TFileOutcome::Done).isEmpty());
}

TEST(ReplaceInvalidChars, ReplacesTheCharactersFileNamesCannotHold)
{
    const struct {
        const char *Text;
        const char *Expected;
    } cases[] = {
        {"a:b?c", "a_b_c"},
        {"tab\there", "tab_here"},
        {"blanks stay", "blanks stay"},
        {"\"*/:<>?\\|", "_________"},
        {"line\r\nbreak", "line__break"},
        {"\x01\x1F ok.jpg", "__ ok.jpg"},
        {"Gr\xC3\xBC\xC3\x9F" "e (1).jpg", "Gr\xC3\xBC\xC3\x9F" "e (1).jpg"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplaceInvalidChars(QString::fromUtf8(c.Text), u'_'), QString::fromUtf8(c.Expected)) << c.Text;
    EXPECT_EQ(ReplaceInvalidChars(QStringLiteral("a/b"), u'-'), QStringLiteral("a-b"));
}
