/*
 * Reads file identity with stat. FileStampOf packs a regular file's device, inode, size and
 * nanosecond modification time, and IsSameFile compares two paths by device and inode.
 */
#include "FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace quarn {

std::optional<TFileStamp> FileStampOf(const QString &path)
{
    struct stat status {};
    // stat follows links, so a link to a regular file gives the stamp of the file it points to.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return TFileStamp{static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino),
                      static_cast<qint64>(status.st_size), static_cast<qint64>(status.st_mtim.tv_sec),
                      static_cast<qint64>(status.st_mtim.tv_nsec)};
}

bool IsSameFile(const QString &one, const QString &other)
{
    struct stat first {};
    struct stat second {};
    // Both device and inode must match, because inode numbers alone repeat across file systems.
    return ::stat(QFile::encodeName(one).constData(), &first) == 0
        && ::stat(QFile::encodeName(other).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

} // namespace quarn
