#pragma once

// Small generated picture folders for the resize job's tests.

#include "JpegCodec.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

namespace scalewise::testing {

inline QImage GradientPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            line[3 * x] = static_cast<uchar>(x * 255 / std::max(1, width - 1));
            line[3 * x + 1] = static_cast<uchar>(y * 255 / std::max(1, height - 1));
            line[3 * x + 2] = static_cast<uchar>((x + y) % 256);
        }
    }
    return image;
}

inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline bool WriteJpeg(const QString &path, int width, int height)
{
    return WriteBytes(path, quarn::EncodeJpeg(GradientPicture(width, height), 90).Data);
}

// A 1 x 1 red GIF picture; Qt reads GIF files but cannot write them.
inline QByteArray TinyGif()
{
    static const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

} // namespace scalewise::testing
