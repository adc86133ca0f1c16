#include "PictureDecoding.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <new>

namespace quarn {

namespace {

constexpr qint64 DefaultPictureMemoryLimit = qint64(4) << 30;

std::atomic<qint64> CurrentPictureMemoryLimit{DefaultPictureMemoryLimit};

// Qt's readers refuse what exceeds their own allocation limit, counted in megabytes; 0 would
// mean no limit at all.
void SetReaderAllocationLimit(qint64 bytes)
{
    QImageReader::setAllocationLimit(int(std::clamp<qint64>(bytes >> 20, 1, INT_MAX)));
}

} // namespace

void ApplyReaderAllocationLimit()
{
    // Set once, before the first reader runs; decoders on several threads then only read it.
    static std::once_flag once;
    std::call_once(once, [] { SetReaderAllocationLimit(PictureMemoryLimit()); });
}

EInvalidGraphic::EInvalidGraphic(const QString &message)
    : std::runtime_error(message.toUtf8().toStdString())
{
}

QString EInvalidGraphic::Message() const
{
    return QString::fromUtf8(what());
}

qint64 PictureMemoryLimit()
{
    return CurrentPictureMemoryLimit.load(std::memory_order_relaxed);
}

void SetPictureMemoryLimit(qint64 bytes)
{
    CurrentPictureMemoryLimit.store(bytes, std::memory_order_relaxed);
    SetReaderAllocationLimit(bytes);
}

bool ExceedsPictureMemoryLimit(qint64 width, qint64 height, int bitsPerPixel)
{
    // A bitmap row is addressed with an int; sides beyond that can never be held.
    if (width > INT_MAX / 8 || height > INT_MAX || width < 0 || height < 0)
        return true;
    // Rows are padded to 32 bits, as in a bitmap.
    const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    if (height != 0 && rowBytes > PictureMemoryLimit() / height)
        return true;
    return rowBytes * height > PictureMemoryLimit();
}

QString PictureTooLargeText(qint64 width, qint64 height)
{
    return QStringLiteral("Picture too large to load: %1 x %2 pixels").arg(width).arg(height);
}

QString ReadPictureFile(const QString &path, QByteArray &data)
{
    data.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // A file may exceed its pixels by headers, colour profiles and other metadata; beyond this
    // margin it cannot hold a picture the limit allows.
    constexpr qint64 MetadataMargin = qint64(1) << 20;
    if (file.size() > PictureMemoryLimit() + MetadataMargin)
        return QStringLiteral("File too large to load: %1 bytes").arg(file.size());
    try {
        data = file.readAll();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Not enough memory to read the file");
    }
    if (file.error() != QFileDevice::NoError) {
        data.clear();
        return file.errorString();
    }
    return QString();
}

} // namespace quarn
