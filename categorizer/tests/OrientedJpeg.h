#pragma once

// JPEG files that carry an EXIF orientation, made in the test: an APP1 segment with a TIFF
// header and one directory entry (tag 0x0112, one SHORT) right after the start-of-image marker.

#include "JpegCodec.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QtEndian>

#include <cstdlib>

namespace sortlane::testing {

inline QByteArray BigEndian16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray BigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray WithExifOrientation(const QByteArray &jpeg, quint16 orientation)
{
    constexpr quint16 OrientationTag = 0x0112;
    constexpr quint16 ShortType = 3;
    // "MM": big-endian; 42; the first directory right after the 8-byte header.
    QByteArray tiff = QByteArray("MM", 2) + BigEndian16(42) + BigEndian32(8);
    tiff += BigEndian16(1);
    tiff += BigEndian16(OrientationTag) + BigEndian16(ShortType) + BigEndian32(1);
    tiff += BigEndian16(orientation) + BigEndian16(0); // the value, left-aligned in four bytes
    tiff += BigEndian32(0);                            // no further directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const QByteArray segment = QByteArray("\xFF\xE1", 2) + BigEndian16(static_cast<quint16>(payload.size() + 2)) + payload;
    QByteArray result = jpeg;
    result.insert(2, segment);
    return result;
}

// The four corner colours of QuadrantPicture, as stored: top left, top right, bottom left,
// bottom right.
inline const QColor QuadrantColours[4] = {Qt::red, Qt::green, Qt::blue, Qt::white};

// A picture whose four quarters have the colours above; large enough that the JPEG encoding keeps
// each quarter's centre close to its colour.
inline QImage QuadrantPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, QuadrantColours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)]);
    }
    return picture;
}

inline QByteArray OrientedJpeg(int width, int height, quint16 orientation)
{
    return WithExifOrientation(quarn::EncodeJpeg(QuadrantPicture(width, height), 95).Data,
                               orientation);
}

// Which of the four stored quarters a picture shows at the centre of one of its quarters
// (0 top left, 1 top right, 2 bottom left, 3 bottom right); -1 when no colour is close.
inline int QuarterAt(const QImage &picture, int quarter)
{
    const int x = picture.width() * (quarter % 2 == 0 ? 1 : 3) / 4;
    const int y = picture.height() * (quarter < 2 ? 1 : 3) / 4;
    const QColor shown = picture.pixelColor(x, y);
    for (int stored = 0; stored < 4; ++stored) {
        const QColor &colour = QuadrantColours[stored];
        if (std::abs(shown.red() - colour.red()) < 40 && std::abs(shown.green() - colour.green()) < 40
            && std::abs(shown.blue() - colour.blue()) < 40)
            return stored;
    }
    return -1;
}

} // namespace sortlane::testing
