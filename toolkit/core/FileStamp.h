#pragma once

// What identifies the contents of a file at one moment, so that work done on a file ahead of
// time can be checked against the file as it is when the work is used.

#include <QString>

#include <optional>

namespace quarn {

// Device, inode, size and modification time of a regular file.
struct TFileStamp {
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = -1;
    qint64 ModifiedSeconds = 0;
    qint64 ModifiedNanoseconds = 0;
    bool operator==(const TFileStamp &) const = default;
};

// The stamp of the file at `path`; nullopt when there is no regular file.
std::optional<TFileStamp> FileStampOf(const QString &path);

// Whether two names lead to the same file once links are followed: a link and the file it points
// to, or two hard links. False when either is missing.
bool IsSameFile(const QString &one, const QString &other);

} // namespace quarn
