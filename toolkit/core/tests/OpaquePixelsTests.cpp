#include "JpegCodec.h"
#include "OpaquePixels.h"
#include "Resampler.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdint>

using namespace quarn;

namespace {

// The blue, green and red bytes of a Format_BGR888 pixel.
struct TBgr {
    int Blue, Green, Red;
    bool operator==(const TBgr &) const = default;
};

TBgr PixelAt(const QImage &image, int x, int y)
{
    const std::uint8_t *line = image.constScanLine(y);
    return {line[3 * x], line[3 * x + 1], line[3 * x + 2]};
}

// A transparent oval on a picture whose fully transparent pixels still hold red, as a paint
// program leaves them: only the alpha says they are not there.
QImage TransparentOval(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0, 0));
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 255));
    painter.drawEllipse(QRect(width / 4, height / 4, width / 2, height / 2));
    return picture;
}

} // namespace

TEST(OpaquePixels, BlendsEachAlphaOverWhite)
{
    struct TCase {
        const char *Name;
        QRgb Colour; // not premultiplied
        TBgr Expected;
    };
    // c * a / 255 is rounded once by Qt's premultiplication; the white part 255 - a is exact.
    const TCase cases[] = {
        {"opaque", qRgba(10, 20, 30, 255), {30, 20, 10}},
        {"invisible red", qRgba(255, 0, 0, 0), {255, 255, 255}},
        {"half black", qRgba(0, 0, 0, 128), {127, 127, 127}},
        {"half white", qRgba(255, 255, 255, 128), {255, 255, 255}},
        {"faint blue", qRgba(0, 0, 255, 51), {255, 204, 204}},
    };
    for (const TCase &row : cases) {
        QImage picture(1, 1, QImage::Format_ARGB32);
        picture.setPixel(0, 0, row.Colour);
        const QImage opaque = ToOpaqueBgr888(picture);
        ASSERT_EQ(opaque.format(), QImage::Format_BGR888) << row.Name;
        EXPECT_EQ(PixelAt(opaque, 0, 0), row.Expected) << row.Name;
    }
}

TEST(OpaquePixels, EveryTransparentFormatComesOutOnWhite)
{
    QImage indexed(2, 1, QImage::Format_Indexed8); // a GIF with a transparent palette entry
    indexed.setColorTable({qRgba(0, 255, 0, 0), qRgb(3, 2, 1)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    QImage premultiplied(2, 1, QImage::Format_ARGB32_Premultiplied);
    premultiplied.setPixel(0, 0, qRgba(0, 0, 0, 0));
    premultiplied.setPixel(1, 0, qRgba(3, 2, 1, 255));
    QImage rgba(2, 1, QImage::Format_RGBA8888);
    rgba.setPixelColor(0, 0, QColor(0, 255, 0, 0));
    rgba.setPixelColor(1, 0, QColor(3, 2, 1));
    for (const QImage &picture : {indexed, premultiplied, rgba}) {
        const QImage opaque = ToOpaqueBgr888(picture);
        EXPECT_EQ(PixelAt(opaque, 0, 0), (TBgr{255, 255, 255})) << picture.format();
        EXPECT_EQ(PixelAt(opaque, 1, 0), (TBgr{1, 2, 3})) << picture.format();
    }
}

TEST(OpaquePixels, OpaquePicturesConvertAsQtDoes)
{
    QImage picture(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, qRgb(x * 40, y * 90, x * y * 11));
    EXPECT_EQ(ToOpaqueBgr888(picture), picture.convertToFormat(QImage::Format_BGR888));
    EXPECT_TRUE(ToOpaqueBgr888(QImage()).isNull());
}

TEST(OpaquePixels, ResizedAndEncodedTransparentPicturesShowWhiteOutsideTheShape)
{
    const QImage oval = TransparentOval(64, 48);
    QImage resized(32, 24, QImage::Format_BGR888);
    ResampleGraphic(oval, resized, FilterTable[0].Kernel, FilterTable[0].Support);
    EXPECT_EQ(PixelAt(resized, 0, 0), (TBgr{255, 255, 255}));
    // Inside the oval: blue, within the rounding of the filter's unnormalised weights.
    const TBgr centre = PixelAt(resized, 16, 12);
    EXPECT_GE(centre.Blue, 240);
    EXPECT_EQ(centre.Green, 0);
    EXPECT_EQ(centre.Red, 0);

    const TJpegDecodeResult decoded = DecodeJpeg(EncodeJpeg(oval, 95).Data);
    ASSERT_TRUE(decoded.ErrorText.isEmpty()) << decoded.ErrorText.toStdString();
    const TBgr corner = PixelAt(decoded.Image, 1, 1);
    EXPECT_GE(corner.Red, 250); // JPEG's rounding, not red
    EXPECT_GE(corner.Green, 250);
    EXPECT_GE(corner.Blue, 250);
}
