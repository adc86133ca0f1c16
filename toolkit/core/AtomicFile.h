#pragma once

#include <QByteArrayView>
#include <QString>

namespace quarn {

// Writes `data` to a temporary file beside `path` and renames it into place once complete, so
// a failure never leaves a half-written file and an existing file is replaced only by a whole
// new one. Returns an error text, empty on success.
//
// The temporary file is created exclusively under a hidden name of its own,
// ".<name>.<process id>.<8 letters or digits>.part" (the <name> part shortened so the whole
// stays within the file system's name limit), its data is flushed to the disk before the rename,
// and it is removed on every failure. A file that a killed process left behind under such a
// name is recognised by RemoveLeftoverTemporaryFiles. A symbolic link at `path` is followed:
// its target is replaced, the link stays. An existing file keeps its permission bits.
QString WriteFileAtomically(const QString &path, QByteArrayView data);

// A temporary name of WriteFileAtomically for a file named `fileName` (no folder part), written
// by the process `processId`, with a fresh random part.
QString AtomicTemporaryFileName(const QString &fileName, qint64 processId);

// The process id that a temporary name of WriteFileAtomically holds; 0 when `fileName` is not
// exactly such a name (user files such as "photo.jpg.backup" or "photo.jpg.AbCdEf" never are).
qint64 AtomicTemporaryFileProcess(const QString &fileName);

// Removes the regular files of `folder` whose names are temporary names of WriteFileAtomically
// and whose process is no longer running (kill(pid, 0) answers ESRCH). The files of a running
// process, such as another program writing into the same folder, are left alone, and so are
// folders and links. Returns how many files were removed; a missing folder removes none.
int RemoveLeftoverTemporaryFiles(const QString &folder);

} // namespace quarn
