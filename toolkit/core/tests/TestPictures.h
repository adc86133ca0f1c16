#pragma once

// Small generated pictures and file helpers shared by the programs' tests.

#include "JpegCodec.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>

namespace quarn::testing {

// A picture whose every pixel differs from its neighbours, so any filter change shows.
inline QImage GradientPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            line[3 * x] = static_cast<uchar>(x * 255 / std::max(1, width - 1));
            line[3 * x + 1] = static_cast<uchar>(y * 255 / std::max(1, height - 1));
            line[3 * x + 2] = static_cast<uchar>(((x / 7) * 97 + (y / 5) * 31) % 256);
        }
    }
    return image;
}

inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The SHA-256 of the file at `path` in hexadecimal; empty when it cannot be read.
inline QByteArray Sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

inline bool WriteJpeg(const QString &path, int width, int height)
{
    return WriteBytes(path, quarn::EncodeJpeg(GradientPicture(width, height), 90).Data);
}

} // namespace quarn::testing
