#pragma once

// JPEG decoding and encoding through libjpeg, called directly. Errors come back as text; the
// library's own error handler (which would end the program) is never used.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace quarn {

struct TJpegDecodeResult {
    QImage Image;        // Format_BGR888 at full scale; null when decoding failed
    QString ErrorText;   // empty on success
    QString WarningText; // a recoverable problem, such as data ending early (the rest is grey)
};

// Decodes a JPEG stream. Greyscale pictures come out as grey BGR pixels, CMYK and YCCK
// pictures are converted to BGR. With `maxImageBytes` above 0, a picture whose pixels would
// take more bytes than that is refused with an error text before anything large is allocated,
// and libjpeg's own working memory is held to the same amount.
TJpegDecodeResult DecodeJpeg(QByteArrayView data, qint64 maxImageBytes = 0);
TJpegDecodeResult DecodeJpegFile(const QString &path, qint64 maxImageBytes = 0);

struct TJpegEncodeResult {
    QByteArray Data;   // the JPEG file's bytes; empty when encoding failed
    QString ErrorText; // empty on success
};

// Encodes `image` (converted to 24-bit pixels when it is not) as a baseline JPEG with
// `quality` (1 ... 100) and libjpeg's defaults otherwise.
TJpegEncodeResult EncodeJpeg(const QImage &image, int quality);

} // namespace quarn
