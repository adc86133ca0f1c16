/*
 * Flattens a picture onto white and stores it as 24-bit BGR pixels, keeping its resolution.
 */
#include "OpaquePixels.h"

#include <cstdint>

namespace quarn {

QImage ToOpaqueBgr888(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_BGR888);
    // Qt's premultiplication rounds each channel once; the blend over white then only adds.
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Null when the input is null or memory runs out.
    if (premultiplied.isNull())
        return QImage();
    QImage opaque(premultiplied.size(), QImage::Format_BGR888);
    if (opaque.isNull())
        return QImage();
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto *source = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        std::uint8_t *target = opaque.scanLine(y);
        for (int x = 0; x < premultiplied.width(); ++x) {
            const QRgb pixel = source[x];
            // Premultiplied channels are at most alpha, so the sum stays within 255: red 128 at
            // alpha 128 gives 128 + 127 = 255, and a fully transparent pixel (0 at alpha 0)
            // becomes 255, white.
            const int cover = 255 - qAlpha(pixel);
            target[3 * x] = static_cast<std::uint8_t>(qBlue(pixel) + cover);
            target[3 * x + 1] = static_cast<std::uint8_t>(qGreen(pixel) + cover);
            target[3 * x + 2] = static_cast<std::uint8_t>(qRed(pixel) + cover);
        }
    }
    opaque.setDotsPerMeterX(image.dotsPerMeterX());
    opaque.setDotsPerMeterY(image.dotsPerMeterY());
    return opaque;
}

} // namespace quarn
