#include "FileUtilities.h"

#include "AtomicFile.h"
#include "BasicRoutines.h"
#include "FileStamp.h"
#include "Messages.h"
#include "ProgramFlavour.h"
#include "ShellRoutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <array>
#include <utility>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// Where each folder identifier points on an XDG desktop.
struct TSpecialFolderEntry {
    int FolderId;
    QStandardPaths::StandardLocation Location;
};

constexpr std::array<TSpecialFolderEntry, 3> SpecialFolderTable = {{
    {SpecialFolderAppData, QStandardPaths::GenericConfigLocation},
    {SpecialFolderDesktop, QStandardPaths::DesktopLocation},
    {SpecialFolderDocuments, QStandardPaths::DocumentsLocation},
}};

// The creation-failure message of each program, in TProgramFlavour order; %1 is the path.
constexpr std::array<const char16_t *, 3> MakeFolderFailureMessages = {
    u"Cannot create folder: %1\r\nProbably you are trying to write to a folder to which you "
    u"don't have write permissions, or, the folder you want to create is invalid.",
    u"Cannot create directory!\r\n%1",
    u"Cannot create directory!\r\n%1",
};

constexpr std::array<const char16_t *, 6> WriteAccessAdviceTail = {
    u"",
    u"You can try to:",
    u" * change the privileges of this folder/file",
    u" * contact your system administrator to change the permissions",
    u" * move your files to a different folder",
    u" * run the program with elevated rights (as administrator)",
};

const QString WriteErrorAdvice =
    QStringLiteral("File may be read-only, hidden or locked by other programs.\r\n"
                   "Some antivirus programs are also known to be the reason for this error.");

// Files of this size or larger are refused by ReadFileToString.
constexpr qint64 ReadSizeLimit = 2147483647;

// The folder part of a path: everything up to and including its last delimiter.
QString FolderPart(const QString &path)
{
    return path.left(path.lastIndexOf(PathDelimiter) + 1);
}

// The name part of a path: everything after its last delimiter.
QString NamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(PathDelimiter) + 1);
}

// Whether anything, a dangling link included, has this name.
bool NameTaken(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0;
}

// Renames `from` to `to` unless `to` exists; returns 0 or the error number. The kernel refuses
// the replacement itself where the file system allows it; elsewhere a hard link (which also
// fails on an existing name) does, and only file systems without either fall back to a test
// followed by the rename.
int RenameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat info;
    if (::lstat(from.constData(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode)) {
        if (::link(from.constData(), to.constData()) == 0) {
            if (::unlink(from.constData()) == 0)
                return 0;
            const int error = errno;
            ::unlink(to.constData());
            return error;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
            return errno;
    }
    if (NameTaken(to))
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

QString PixhaulOrSortlaneDataFolder(const QString &productName)
{
    return Trail(SpecialFolder(SpecialFolderAppData) + productName);
}

// Scalewise keeps its settings beside the program when run by the administrator (root here)
// and the program folder is writable; the Windows rule for systems outside the NT family has
// no counterpart.
QString ScalewiseDataFolder(const QString &productName)
{
    if (IsAdmin() && CanWriteTo(AppFolder() + QString::fromUtf16(SettingsFolderProbeName)))
        return AppFolder();
    return Trail(SpecialFolder(SpecialFolderAppData) + productName);
}

using TDataFolderRule = QString (*)(const QString &productName);

// The settings-folder rule of each program, in TProgramFlavour order.
constexpr std::array<TDataFolderRule, 3> DataFolderRules = {
    PixhaulOrSortlaneDataFolder, PixhaulOrSortlaneDataFolder, ScalewiseDataFolder};

void ShowWriteError(const QString &errorText)
{
    MesajError(errorText + LineBreak + WriteErrorAdvice);
}

} // namespace

// ---- Path and folder tests ----

bool FolderExistsMsg(const QString &path)
{
    if (FolderExists(path))
        return true;
    if (path.isEmpty())
        Mesaj(QStringLiteral("No folder specified!"));
    else if (IsFullPathMsg(path))
        MesajError(QStringLiteral("Folder does not exist:") + LineBreak + path);
    return false;
}

bool IsFullPathMsg(const QString &path)
{
    if (path.startsWith(PathDelimiter))
        return true;
    MesajError(QStringLiteral("A relative path was provided instead of a full path!") + LineBreak + path);
    return false;
}

QString ExecutablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Without an application object Qt cannot answer; the kernel names the executable.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString AppFolder()
{
    const QString executable = ExecutablePath();
    if (executable.isEmpty())
        return {};
    return Trail(QFileInfo(executable).absolutePath());
}

QString SpecialFolder(int folderId)
{
    for (const TSpecialFolderEntry &entry : SpecialFolderTable) {
        if (entry.FolderId == folderId)
            return Trail(QStandardPaths::writableLocation(entry.Location));
    }
    return {};
}

// ---- Creating folders, probing write access, the settings folder ----

TMakeFolderResult MakeFolder(const QString &path)
{
    if (path.isEmpty())
        return TMakeFolderResult::Failed;
    if (FolderExists(path))
        return TMakeFolderResult::Existed;
    return ForceFolder(path) ? TMakeFolderResult::Created : TMakeFolderResult::Failed;
}

TMakeFolderResult MakeFolderMsg(const QString &path)
{
    const TMakeFolderResult result = MakeFolder(path);
    if (result == TMakeFolderResult::Failed) {
        const auto message = MakeFolderFailureMessages[static_cast<int>(ProgramFlavour())];
        MesajError(QString::fromUtf16(message).arg(path));
    }
    return result;
}

bool CanWriteTo(const QString &path)
{
    if (!FolderExists(FolderPart(path)))
        return false;
    // Windows switches off its critical-error boxes here so that a drive that is not ready fails
    // quietly. Linux has no such boxes: an absent or unready medium fails the open call with an
    // error number, so there is no mode to change.
    QString probe = path;
    if (QFileInfo(path).isDir())
        probe = Trail(path) + QString::fromUtf16(WriteAccessProbeName);
    const QByteArray probeName = QFile::encodeName(probe);

    bool existed = NameTaken(probeName);
    int handle = -1;
    if (!existed) {
        // Exclusive creation: a file that appears meanwhile is someone else's and is not deleted.
        handle = ::open(probeName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle < 0 && errno == EEXIST)
            existed = true;
    }
    if (existed)
        handle = ::open(probeName.constData(), O_RDWR | O_CLOEXEC);
    if (handle < 0)
        return false;
    ::close(handle);
    if (!existed)
        ::unlink(probeName.constData());
    return true;
}

QString WriteAccessAdvice(const QString &path)
{
    QString advice = QStringLiteral("Cannot write to \"") + path
        + QStringLiteral("\" because you don't have necessary privileges or the drive is not ready!");
    for (const char16_t *line : WriteAccessAdviceTail)
        advice += LineBreak + QString::fromUtf16(line);
    return advice;
}

bool CanWriteToMsg(const QString &path)
{
    if (CanWriteTo(path))
        return true;
    Mesaj(WriteAccessAdvice(path));
    return false;
}

void DeleteFolder(const QString &path)
{
    if (!FolderExists(path))
        return;
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(PathDelimiter))
        folder.chop(1);
    // A link to a folder is removed itself; wiping the folder it points to would delete files
    // that live elsewhere.
    if (QFileInfo(folder).isSymLink()) {
        QFile::remove(folder);
        return;
    }
    // The root and the home folder are never wiped, whatever path leads to them: no caller
    // means them, and a mistaken path must not cost the user everything.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical == QStringLiteral("/")
        || canonical == QFileInfo(QDir::homePath()).canonicalFilePath())
        return;
    QDir(folder).removeRecursively();
}

QString UserDataFolder(const QString &productName)
{
    const QString folder = DataFolderRules[static_cast<int>(ProgramFlavour())](productName);
    // The result of creating the folder is not examined: a missing folder shows up when the
    // settings file is written.
    if (!FolderExists(folder))
        ForceFolder(folder);
    return folder;
}

QString IniFileName(const QString &productName)
{
    return UserDataFolder(productName) + productName + QStringLiteral(".ini");
}

// ---- File contents and file moves ----

QByteArray ReadFileToString(const QString &path)
{
    if (!FileExistsMsg(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MesajError(file.errorString() + LineBreak + path);
        return {};
    }
    if (file.size() >= ReadSizeLimit) {
        MesajError(QStringLiteral("File is larger than 2GB! Only files below 2GB are supported.")
                   + LineBreak + path);
        return {};
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        MesajError(file.errorString() + LineBreak + path);
        return {};
    }
    return data;
}

bool WriteStringToFile(const QString &path, QByteArrayView data, bool overwrite, bool showErrors)
{
    if (overwrite || !QFileInfo(path).isFile()) {
        const QString error = WriteFileAtomically(path, data);
        if (error.isEmpty())
            return true;
        if (showErrors)
            ShowWriteError(error);
        return false;
    }

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (showErrors)
            ShowWriteError(file.errorString());
        return false;
    }
    const qint64 written = file.write(data.data(), data.size());
    if (written < 0) {
        if (showErrors)
            ShowWriteError(file.errorString());
        return false;
    }
    if (written < data.size()) {
        if (showErrors)
            Mesaj(WriteAccessAdvice(path));
        return false;
    }
    return true;
}

namespace {

// The outcome an error number of a rename or a file operation stands for.
TFileOutcome OutcomeOfError(int error)
{
    static constexpr std::pair<int, TFileOutcome> Outcomes[] = {
        {EEXIST, TFileOutcome::TargetExists}, {ENOTEMPTY, TFileOutcome::TargetExists},
        {EXDEV, TFileOutcome::OtherFileSystem}, {EACCES, TFileOutcome::NoPermission},
        {EPERM, TFileOutcome::NoPermission},   {EROFS, TFileOutcome::NoPermission},
        {ENOENT, TFileOutcome::NoFolder},      {ENOTDIR, TFileOutcome::NoFolder},
    };
    for (const auto &[number, outcome] : Outcomes)
        if (number == error)
            return outcome;
    return error == 0 ? TFileOutcome::Done : TFileOutcome::Failed;
}

// Done, or why the target folder cannot take the file.
TFileOutcome TargetFolderOutcome(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return TFileOutcome::NoFolder;
    return QFileInfo(folder).isWritable() ? TFileOutcome::Done : TFileOutcome::NoPermission;
}

} // namespace

QString FileOutcomeText(TFileOutcome outcome)
{
    static constexpr std::pair<TFileOutcome, const char16_t *> Texts[] = {
        {TFileOutcome::Done, u""},
        {TFileOutcome::SourceMissing, u"The file does not exist any more."},
        {TFileOutcome::TargetExists, u"A file of that name exists in the target folder."},
        {TFileOutcome::SameFile, u"The target is the file itself."},
        {TFileOutcome::OtherFileSystem, u"The target folder is on another file system."},
        {TFileOutcome::NoPermission, u"There is no permission to change the file or the folder."},
        {TFileOutcome::NoFolder, u"The target folder does not exist."},
        {TFileOutcome::Failed, u"The system refused the operation."},
    };
    for (const auto &[known, text] : Texts)
        if (known == outcome)
            return QString::fromUtf16(text);
    return QString();
}

TFileOutcome CopyFileTo(const QString &file, const QString &folder, bool overwrite)
{
    const QFileInfo source(file);
    if (!source.isFile())
        return TFileOutcome::SourceMissing;
    if (const TFileOutcome usable = TargetFolderOutcome(folder); usable != TFileOutcome::Done)
        return usable;
    const QString target = folder + source.fileName();
    const QByteArray targetName = QFile::encodeName(target);
    if (!overwrite && NameTaken(targetName))
        return TFileOutcome::TargetExists;
    if (IsSameFile(file, target))
        return TFileOutcome::SameFile;

    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return input.error() == QFileDevice::PermissionsError ? TFileOutcome::NoPermission : TFileOutcome::Failed;
    // A hidden, short temporary name: it never matches a picture mask and always fits the
    // file system's name limit.
    QTemporaryFile output(folder + QStringLiteral(".copying-XXXXXX"));
    if (!output.open())
        return TFileOutcome::Failed;
    constexpr qint64 ChunkSize = 1 << 20;
    QByteArray chunk;
    while (!input.atEnd()) {
        chunk = input.read(ChunkSize);
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError)
            return TFileOutcome::Failed;
        if (output.write(chunk) != chunk.size())
            return TFileOutcome::Failed;
    }
    if (input.error() != QFileDevice::NoError || !output.flush())
        return TFileOutcome::Failed;
    output.setPermissions(source.permissions());
    output.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    // The temporary file gets its name now; it is removed on every failure below.
    const QByteArray temporaryName = QFile::encodeName(output.fileName());
    output.close();
    const int error = overwrite
        ? (::rename(temporaryName.constData(), targetName.constData()) == 0 ? 0 : errno)
        : RenameWithoutReplacing(temporaryName, targetName);
    if (error == 0)
        output.setAutoRemove(false);
    return OutcomeOfError(error);
}

TFileOutcome MoveFileTo(const QString &file, const QString &folder, bool overwrite)
{
    const QByteArray sourceName = QFile::encodeName(file);
    const QString target = Trail(folder) + NamePart(file);
    const QByteArray targetName = QFile::encodeName(target);
    if (!NameTaken(sourceName))
        return TFileOutcome::SourceMissing;
    if (!overwrite)
        return OutcomeOfError(RenameWithoutReplacing(sourceName, targetName));
    // A link moved over the very file it points to would replace the picture with a link to
    // nothing; such a move is refused.
    if (sourceName != targetName && IsSameFile(file, target))
        return TFileOutcome::SameFile;
    return OutcomeOfError(::rename(sourceName.constData(), targetName.constData()) == 0 ? 0 : errno);
}

QString ReplaceInvalidChars(const QString &text, QChar replacement)
{
    // The nine characters no file name may hold; every control character is refused as well.
    static constexpr QStringView Invalid = u"\"*/:<>?\\|";
    QString result = text;
    for (QChar &character : result) {
        if (character.unicode() < 32 || Invalid.contains(character))
            character = replacement;
    }
    return result;
}

} // namespace quarn
