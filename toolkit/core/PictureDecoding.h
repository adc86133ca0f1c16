#pragma once

// What every picture decoder of the toolkit shares: the errors they raise and the memory limit
// that turns a picture too large for memory (or a header that only claims such a size) into an
// error text instead of an allocation that takes the machine down.

#include <QString>
#include <QtGlobal>

#include <stdexcept>

namespace quarn {

// A picture could not be read or cannot become a bitmap; what() is the message for the user
// (UTF-8), Message() the same as text.
class EInvalidGraphic : public std::runtime_error {
public:
    explicit EInvalidGraphic(const QString &message);
    QString Message() const;
};

// The picture format registry has no row for the file's extension.
class EUnknownGraphicExtension : public EInvalidGraphic {
public:
    using EInvalidGraphic::EInvalidGraphic;
};

// The most bytes a decoded picture may take (4 GiB unless changed). The setting is process-wide;
// tests and fuzzing lower it so that hostile headers are refused quickly.
qint64 PictureMemoryLimit();
// Changes the limit, Qt's readers' own limit included; call it while no decoder runs.
void SetPictureMemoryLimit(qint64 bytes);

// Hands the limit to Qt's readers the first time it is called; every use of a Qt reader calls
// it first.
void ApplyReaderAllocationLimit();

// True when a picture of width × height pixels at `bitsPerPixel` would take more than the limit
// (or when a side is beyond what a bitmap can hold).
bool ExceedsPictureMemoryLimit(qint64 width, qint64 height, int bitsPerPixel);

// The error text for a picture refused by the limit.
QString PictureTooLargeText(qint64 width, qint64 height);

// Reads the whole picture file at `path` into `data`. A file much larger than the memory limit
// (by more than a megabyte) is refused before it is read: no picture that fits the limit comes
// from such a file, and reading it could exhaust memory.
// Gives the error text, empty on success.
QString ReadPictureFile(const QString &path, QByteArray &data);

} // namespace quarn
