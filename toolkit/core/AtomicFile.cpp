#include "AtomicFile.h"

#include "FileDescriptor.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {

namespace {

// ---- The temporary name: ".<name>.<pid>.<random>.part" ---------------------------------------

constexpr QByteArrayView TemporaryPrefix = ".";
constexpr QByteArrayView TemporarySuffix = ".part";
constexpr qsizetype RandomPartLength = 8;
constexpr std::string_view RandomPartLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// The longest process id written: pid_t holds at most ten decimal digits.
constexpr qsizetype MaximumProcessDigits = 10;
// What the name adds around the <name> part: the leading dot, the dots before the process id and
// before the random part, the process id, the random part and the suffix.
constexpr qsizetype TemporaryNameOverhead =
    TemporaryPrefix.size() + 2 + MaximumProcessDigits + RandomPartLength + TemporarySuffix.size();
constexpr qsizetype LongestNamePart = NAME_MAX - TemporaryNameOverhead;
// Tries with fresh random parts before creating the temporary file is given up.
constexpr int CreationAttempts = 16;
// The most links followed from `path` to the file it stands for.
constexpr int LinkDepthLimit = 128;

bool IsRandomPartLetter(char letter)
{
    return RandomPartLetters.find(letter) != std::string_view::npos;
}

// The file name's bytes cut to at most `limit`, never inside a UTF-8 sequence.
QByteArray ShortenedNamePart(const QByteArray &name, qsizetype limit)
{
    if (name.size() <= limit)
        return name;
    qsizetype cut = limit;
    // The first byte left out continues a character: the character's lead byte goes too.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.left(cut);
}

QByteArray RandomPart()
{
    QByteArray part(RandomPartLength, Qt::Uninitialized);
    for (char &letter : part)
        letter = RandomPartLetters[QRandomGenerator::system()->bounded(int(RandomPartLetters.size()))];
    return part;
}

QByteArray TemporaryName(const QByteArray &fileName, qint64 processId)
{
    return TemporaryPrefix.toByteArray() + ShortenedNamePart(fileName, LongestNamePart) + '.' +
           QByteArray::number(processId) + '.' + RandomPart() + TemporarySuffix.toByteArray();
}

// A process id in decimal: no sign, no leading zero, within pid_t.
qint64 ParseProcessId(QByteArrayView digits)
{
    if (digits.isEmpty() || digits.size() > MaximumProcessDigits || digits.front() == '0')
        return 0;
    qint64 value = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9')
            return 0;
        value = value * 10 + (digit - '0');
    }
    return value <= INT_MAX ? value : 0;
}

// The process id of a temporary name, read from its end: the suffix, the random part, the
// process id, and a <name> part that is not empty.
qint64 TemporaryNameProcess(QByteArrayView name)
{
    // The shortest: a one-byte <name> part and a one-digit process id.
    constexpr qsizetype ShortestName = TemporaryNameOverhead - MaximumProcessDigits + 2;
    if (name.size() < ShortestName || !name.startsWith(TemporaryPrefix) || !name.endsWith(TemporarySuffix))
        return 0;
    QByteArrayView rest = name.chopped(TemporarySuffix.size()).sliced(TemporaryPrefix.size());
    const QByteArrayView random = rest.last(RandomPartLength);
    for (const char letter : random) {
        if (!IsRandomPartLetter(letter))
            return 0;
    }
    rest.chop(RandomPartLength);
    if (!rest.endsWith('.'))
        return 0;
    rest.chop(1);
    const qsizetype dot = rest.lastIndexOf('.');
    if (dot <= 0) // no dot, or an empty <name> part
        return 0;
    return ParseProcessId(rest.sliced(dot + 1));
}

// ---- Writing ---------------------------------------------------------------------------------

// Removes the temporary file on every way out unless the rename took it.
class TTemporaryFile {
public:
    explicit TTemporaryFile(QByteArray path) : FPath(std::move(path)) {}
    TTemporaryFile(const TTemporaryFile &) = delete;
    TTemporaryFile &operator=(const TTemporaryFile &) = delete;
    ~TTemporaryFile()
    {
        if (!FPath.isEmpty())
            ::unlink(FPath.constData());
    }
    const QByteArray &Path() const { return FPath; }
    void Release() { FPath.clear(); }

private:
    QByteArray FPath;
};

struct TFolderClose {
    void operator()(DIR *folder) const { ::closedir(folder); }
};
using TFolderHandle = std::unique_ptr<DIR, TFolderClose>;

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString SaveErrorText(const QString &path, int error)
{
    return QStringLiteral("Cannot save \"%1\": %2").arg(path, SystemErrorText(error));
}

// The file that is written: `path`, or the end of the chain of links that starts there.
QString FinalFileName(const QString &path)
{
    QFileInfo file(path);
    for (int depth = 0; depth < LinkDepthLimit && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.isSymLink() ? path : file.filePath();
}

bool WriteAllBytes(int descriptor, QByteArrayView data, int &error)
{
    const char *next = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// Creates a new temporary file in `folder` exclusively; returns its descriptor or -1 with the
// error number in `error`.
int CreateTemporaryFile(const QByteArray &folder, const QByteArray &fileName, QByteArray &temporaryPath,
                        int &error)
{
    error = EEXIST;
    for (int attempt = 0; attempt < CreationAttempts && error == EEXIST; ++attempt) {
        temporaryPath = folder + '/' + TemporaryName(fileName, ::getpid());
        const int descriptor =
            ::open(temporaryPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0)
            return descriptor;
        error = errno;
    }
    return -1;
}

// Makes the rename itself lasting; a folder that cannot be flushed does not fail the save, the
// file's own data is already on the disk.
void FlushFolder(const QByteArray &folder)
{
    const TFileDescriptor handle(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.Get() >= 0)
        ::fsync(handle.Get());
}

} // namespace

QString AtomicTemporaryFileName(const QString &fileName, qint64 processId)
{
    return QFile::decodeName(TemporaryName(QFile::encodeName(fileName), processId));
}

qint64 AtomicTemporaryFileProcess(const QString &fileName)
{
    return TemporaryNameProcess(QFile::encodeName(fileName));
}

QString WriteFileAtomically(const QString &path, QByteArrayView data)
{
    const QFileInfo target(FinalFileName(path));
    const QByteArray fileName = QFile::encodeName(target.fileName());
    if (fileName.isEmpty())
        return SaveErrorText(path, EISDIR);
    const QByteArray targetPath = QFile::encodeName(target.filePath());
    const QByteArray folder = QFile::encodeName(target.absolutePath());

    // An existing file keeps its permission bits; one the user may not write stays unchanged.
    struct stat existing;
    const bool exists = ::stat(targetPath.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    if (exists && ::access(targetPath.constData(), W_OK) != 0)
        return SaveErrorText(path, errno);

    int error = 0;
    QByteArray temporaryPath;
    TFileDescriptor file(CreateTemporaryFile(folder, fileName, temporaryPath, error));
    if (file.Get() < 0)
        return SaveErrorText(path, error);
    TTemporaryFile temporary(temporaryPath);

    if (exists && ::fchmod(file.Get(), existing.st_mode & 07777) != 0)
        return SaveErrorText(path, errno);
    if (!WriteAllBytes(file.Get(), data, error))
        return SaveErrorText(path, error);
    // The data reaches the disk before the name does, so a crash of the system never leaves the
    // final name on a file without its data.
    if (::fsync(file.Get()) != 0)
        return SaveErrorText(path, errno);
    if (const int closeError = file.Close(); closeError != 0)
        return SaveErrorText(path, closeError);
    if (::rename(temporary.Path().constData(), targetPath.constData()) != 0)
        return SaveErrorText(path, errno);
    temporary.Release();
    FlushFolder(folder);
    return {};
}

int RemoveLeftoverTemporaryFiles(const QString &folder)
{
    const TFolderHandle handle(::opendir(QFile::encodeName(folder).constData()));
    if (!handle)
        return 0;
    const int folderDescriptor = ::dirfd(handle.get());
    int removed = 0;
    while (const dirent *entry = ::readdir(handle.get())) {
        const qint64 process = TemporaryNameProcess(entry->d_name);
        if (process == 0)
            continue;
        // Only a process that no longer exists lost its file; one that runs may still be writing.
        if (::kill(pid_t(process), 0) == 0 || errno != ESRCH)
            continue;
        struct stat info;
        if (::fstatat(folderDescriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        if (::unlinkat(folderDescriptor, entry->d_name, 0) == 0)
            ++removed;
    }
    return removed;
}

} // namespace quarn
