#pragma once

#include <QByteArrayView>
#include <QString>

namespace quarn {

// Writes `data` to a temporary file beside `path` and renames it into place once complete, so
// a failure never leaves a half-written file and an existing file is replaced only by a whole
// new one. Returns an error text, empty on success.
QString WriteFileAtomically(const QString &path, QByteArrayView data);

} // namespace quarn
