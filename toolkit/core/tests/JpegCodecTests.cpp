/*
 * Round-trip tests for the JPEG codec. EncodeJpeg turns a QImage into bytes plus an ErrorText, and
 * DecodeJpeg and DecodeJpegFile turn bytes or a path back into an image with ErrorText and
 * WarningText. The tests check size, format and colours within JPEG's loss, and that quality
 * changes the file size. They also check that damaged data gives a null image and an error text,
 * while data cut inside the scan still decodes with a warning.
 */
#include "JpegCodec.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

using namespace quarn;

namespace {

QImage TwoTonePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, x < width / 2 ? QColor(200, 40, 30) : QColor(20, 90, 220));
    return image;
}

// The function walks a's size and reads b at the same places, so b must be at least as large as a.
int MaximumChannelDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                              std::abs(p.blue() - q.blue())});
        }
    return worst;
}

} // namespace

TEST(JpegCodec, RoundTripKeepsSizeAndColours)
{
    const QImage picture = TwoTonePicture(64, 48);
    const TJpegEncodeResult encoded = EncodeJpeg(picture, 95);
    ASSERT_TRUE(encoded.ErrorText.isEmpty()) << encoded.ErrorText.toStdString();
    ASSERT_GT(encoded.Data.size(), 100);
    // A JPEG stream begins with the start-of-image marker FF D8.
    EXPECT_EQ(encoded.Data.left(2), QByteArray("\xFF\xD8"));

    const TJpegDecodeResult decoded = DecodeJpeg(encoded.Data);
    ASSERT_TRUE(decoded.ErrorText.isEmpty()) << decoded.ErrorText.toStdString();
    EXPECT_EQ(decoded.Image.format(), QImage::Format_BGR888);
    EXPECT_EQ(decoded.Image.size(), picture.size());
    // Away from the edge between the halves the colours survive within JPEG's loss.
    EXPECT_LE(MaximumChannelDifference(decoded.Image.copy(0, 0, 24, 48), picture.copy(0, 0, 24, 48)), 6);
}

TEST(JpegCodec, QualityChangesTheFileSize)
{
    QImage noisy(128, 128, QImage::Format_BGR888);
    unsigned seed = 1;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128 * 3; ++x) {
            // A linear congruential step is used, and each byte takes the top 8 bits of the seed.
            // The resulting noise is hard to compress, so quality decides the file size.
            seed = seed * 1103515245u + 12345u;
            noisy.scanLine(y)[x] = static_cast<uchar>(seed >> 24);
        }
    const auto low = EncodeJpeg(noisy, 5).Data.size();
    const auto high = EncodeJpeg(noisy, 95).Data.size();
    // At quality 5 the file must be less than a third the size it is at quality 95.
    EXPECT_LT(low * 3, high);
}

TEST(JpegCodec, GreyscalePicturesDecodeToGreyPixels)
{
    QImage grey(16, 16, QImage::Format_Grayscale8);
    grey.fill(128);
    const TJpegEncodeResult encoded = EncodeJpeg(grey, 90);
    ASSERT_TRUE(encoded.ErrorText.isEmpty());
    const TJpegDecodeResult decoded = DecodeJpeg(encoded.Data);
    ASSERT_FALSE(decoded.Image.isNull());
    const QColor pixel = decoded.Image.pixelColor(8, 8);
    EXPECT_EQ(pixel.red(), pixel.green());
    EXPECT_EQ(pixel.green(), pixel.blue());
    // The decoded grey must lie within 2 of 128, and its three channels must be equal.
    EXPECT_NEAR(pixel.red(), 128, 2);
}

TEST(JpegCodec, DamagedDataGivesAnErrorText)
{
    const QByteArray good = EncodeJpeg(TwoTonePicture(32, 32), 80).Data;
    // A frame header that declares a picture of height 0.
    QByteArray zeroHeight = good;
    // FF C0 starts a baseline frame header. After the 2-byte marker come 2 bytes of length and 1
    // of precision, so bytes +5 and +6 hold the height. The ASSERT stops the test if the encoder
    // wrote no such header.
    const qsizetype frame = zeroHeight.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    zeroHeight[frame + 5] = '\0';
    zeroHeight[frame + 6] = '\0';
    const struct {
        const char *Name;
        QByteArray Data;
    } cases[] = {
        {"empty", QByteArray()},
        {"not a JPEG", QByteArray("GIF89a this is not a jpeg at all")},
        {"header only", good.left(20)},
        {"zero height", zeroHeight},
    };
    for (const auto &c : cases) {
        const TJpegDecodeResult decoded = DecodeJpeg(c.Data);
        EXPECT_TRUE(decoded.Image.isNull()) << c.Name;
        // Every case must give both a null image and an error text.
        EXPECT_FALSE(decoded.ErrorText.isEmpty()) << c.Name;
    }
}

TEST(JpegCodec, DataEndingInTheScanDecodesWithAWarning)
{
    const QByteArray good = EncodeJpeg(TwoTonePicture(64, 64), 80).Data;
    // Cut half-way through the entropy-coded data that follows the start-of-scan marker.
    const qsizetype scan = good.indexOf("\xFF\xDA");
    ASSERT_GT(scan, 0);
    // The cut data must still decode at full size with no error, with the loss reported only as a
    // warning.
    const TJpegDecodeResult decoded = DecodeJpeg(good.left(scan + (good.size() - scan) / 2));
    EXPECT_TRUE(decoded.ErrorText.isEmpty());
    EXPECT_EQ(decoded.Image.size(), QSize(64, 64));
    EXPECT_FALSE(decoded.WarningText.isEmpty());
}

TEST(JpegCodec, MissingFileGivesAnErrorText)
{
    const TJpegDecodeResult decoded = DecodeJpegFile(QStringLiteral("/nonexistent/picture.jpg"));
    EXPECT_TRUE(decoded.Image.isNull());
    EXPECT_FALSE(decoded.ErrorText.isEmpty());
}
