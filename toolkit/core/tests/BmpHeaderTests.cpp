// BMP files whose information header Qt's reader does not take by itself: the short OS/2 2.x
// header of 16 bytes and the 52- and 56-byte headers that carry colour masks. Every file is built
// here byte by byte, so the expected pixels follow from the bytes written.

#include "PictureFixtures.h"
#include "PictureLoading.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace quarn;

namespace {

constexpr quint32 NoCompression = 0;
constexpr quint32 BitFields = 3;
constexpr quint32 AlphaBitFields = 6;

void Append(QByteArray &bytes, quint32 value, int size)
{
    for (int byte = 0; byte < size; ++byte)
        bytes.append(char((value >> (8 * byte)) & 0xFF));
}

// What a hand-built BMP file holds. Pixel(x, y) gives the stored value of a pixel (a palette
// index, or the bits of a true-colour pixel) with y counted from the top row.
struct TBmpLayout {
    quint32 HeaderSize = 16;
    int Width = 5;
    int Height = 3;
    quint16 BitCount = 24;
    quint16 Planes = 1;
    quint32 Compression = NoCompression;
    std::vector<quint32> Masks; // as many as the header has room for
    std::vector<QRgb> Palette;  // padded with black to the full size of the bit count
    std::function<quint32(int x, int y)> Pixel;
};

QByteArray HeaderBytes(const TBmpLayout &layout)
{
    QByteArray header;
    Append(header, layout.HeaderSize, 4);
    Append(header, quint32(layout.Width), 4);
    Append(header, quint32(layout.Height), 4);
    Append(header, layout.Planes, 2);
    Append(header, layout.BitCount, 2);
    if (layout.HeaderSize >= 40) {
        Append(header, layout.Compression, 4);
        for (int field = 0; field < 5; ++field) // image size, resolutions, colours used and important
            Append(header, 0, 4);
        for (const quint32 mask : layout.Masks)
            Append(header, mask, 4);
    }
    header.resize(layout.HeaderSize, '\0');
    return header;
}

QByteArray PaletteBytes(const TBmpLayout &layout)
{
    QByteArray palette;
    if (layout.BitCount > 8)
        return palette;
    for (int entry = 0; entry < (1 << layout.BitCount); ++entry) {
        const QRgb colour = entry < int(layout.Palette.size()) ? layout.Palette[size_t(entry)] : qRgb(0, 0, 0);
        Append(palette, quint32(qBlue(colour) | qGreen(colour) << 8 | qRed(colour) << 16), 4);
    }
    return palette;
}

// The rows bottom-up, each padded to 4 bytes.
QByteArray PixelBytes(const TBmpLayout &layout)
{
    QByteArray pixels;
    const int rowBytes = (layout.Width * layout.BitCount + 31) / 32 * 4;
    for (int y = layout.Height - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < layout.Width; ++x)
            Append(row, layout.Pixel(x, y), layout.BitCount / 8);
        row.resize(rowBytes, '\0');
        pixels += row;
    }
    return pixels;
}

QByteArray BmpFile(const TBmpLayout &layout)
{
    const QByteArray header = HeaderBytes(layout);
    const QByteArray palette = PaletteBytes(layout);
    const QByteArray pixels = PixelBytes(layout);
    QByteArray file("BM");
    Append(file, quint32(14 + header.size() + palette.size() + pixels.size()), 4);
    Append(file, 0, 4);
    Append(file, quint32(14 + header.size() + palette.size()), 4);
    return file + header + palette + pixels;
}

void SetPixelOffset(QByteArray &file, quint32 offset)
{
    for (int byte = 0; byte < 4; ++byte)
        file[10 + byte] = char((offset >> (8 * byte)) & 0xFF);
}

// A colour for every pixel that differs from its neighbours, with only full or empty channels.
QRgb ExpectedColour(int x, int y)
{
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255),
                            qRgb(0, 0, 0),   qRgb(255, 255, 0), qRgb(0, 255, 255)};
    return colours[(x + 2 * y) % 7];
}

quint32 Bgr24(int x, int y)
{
    return ExpectedColour(x, y) & 0xFFFFFF;
}

quint32 Rgb565(int x, int y)
{
    const QRgb colour = ExpectedColour(x, y);
    return quint32(qRed(colour) >> 3) << 11 | quint32(qGreen(colour) >> 2) << 5 | quint32(qBlue(colour) >> 3);
}

// The colour a 5-6-5 pixel stands for: each channel's bits at the top of its byte, the low bits
// zero, as Qt's reader (and the Windows GDI) widen them.
QRgb Widened565(int x, int y)
{
    const quint32 value = Rgb565(x, y);
    return qRgb(int(value >> 11 & 0x1F) << 3, int(value >> 5 & 0x3F) << 2, int(value & 0x1F) << 3);
}

// The alpha of a pixel in the 32-bit cases: one value per column.
int ExpectedAlpha(int x)
{
    const int alphas[] = {255, 128, 0, 64, 200};
    return alphas[x % 5];
}

quint32 Argb32(int x, int y)
{
    return (ExpectedColour(x, y) & 0xFFFFFF) | quint32(ExpectedAlpha(x)) << 24;
}

// The same pixels with red in the lowest byte and blue in the third, as the masks below state.
quint32 Abgr32(int x, int y)
{
    const QRgb colour = ExpectedColour(x, y);
    return quint32(qRed(colour)) | quint32(qGreen(colour)) << 8 | quint32(qBlue(colour)) << 16 |
           quint32(ExpectedAlpha(x)) << 24;
}

const std::vector<QRgb> FourColours = {qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(0, 128, 255), qRgb(255, 255, 255)};

quint32 PaletteIndex(int x, int y)
{
    return quint32((x + 2 * y) % 4);
}

class BmpHeaders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FFolder.isValid()); }
    QString Write(const QByteArray &data)
    {
        return fixtures::WriteFile(FFolder.path(), QStringLiteral("picture%1.bmp").arg(++FFiles), data);
    }

    QTemporaryDir FFolder;
    int FFiles = 0;
};

} // namespace

TEST_F(BmpHeaders, EachHeaderSizeDecodesToTheStoredPixels)
{
    struct TCase {
        const char *Name;
        TBmpLayout Layout;
        std::function<QRgb(int x, int y)> Expected;
    };
    const auto opaque = [](int x, int y) { return ExpectedColour(x, y); };
    const auto withAlpha = [](int x, int y) { return (ExpectedColour(x, y) & 0xFFFFFF) | QRgb(ExpectedAlpha(x)) << 24; };
    const auto fromPalette = [](int x, int y) { return FourColours[PaletteIndex(x, y)]; };
    const std::vector<quint32> argbMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    const std::vector<TCase> cases = {
        {"16 bytes, 24 bits", {16, 5, 3, 24, 1, NoCompression, {}, {}, Bgr24}, opaque},
        {"16 bytes, 24 bits, one column", {16, 1, 4, 24, 1, NoCompression, {}, {}, Bgr24}, opaque},
        {"16 bytes, 8 bits with palette", {16, 5, 3, 8, 1, NoCompression, {}, FourColours, PaletteIndex}, fromPalette},
        {"52 bytes, 16 bits 5-6-5", {52, 5, 3, 16, 1, BitFields, {0xF800, 0x07E0, 0x001F}, {}, Rgb565}, Widened565},
        {"52 bytes, 24 bits uncompressed", {52, 5, 3, 24, 1, NoCompression, {0, 0, 0}, {}, Bgr24}, opaque},
        {"52 bytes, 8 bits with palette", {52, 5, 3, 8, 1, NoCompression, {0, 0, 0}, FourColours, PaletteIndex}, fromPalette},
        {"56 bytes, 32 bits with alpha mask", {56, 5, 3, 32, 1, BitFields, argbMasks, {}, Argb32}, withAlpha},
        {"56 bytes, 32 bits, alpha bit fields", {56, 5, 3, 32, 1, AlphaBitFields, argbMasks, {}, Argb32}, withAlpha},
        {"56 bytes, 32 bits, red in the low byte",
         {56, 5, 3, 32, 1, BitFields, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, {}, Abgr32}, withAlpha},
        // Without bit fields the masks mean nothing: the 32-bit pixels are opaque blue-green-red.
        {"56 bytes, 32 bits uncompressed", {56, 5, 3, 32, 1, NoCompression, argbMasks, {}, Argb32}, opaque},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        TQuarnBitmap bitmap;
        ASSERT_EQ(LoadBmpFile(Write(BmpFile(item.Layout)), bitmap), QString());
        ASSERT_EQ(bitmap.size(), QSize(item.Layout.Width, item.Layout.Height));
        for (int y = 0; y < item.Layout.Height; ++y)
            for (int x = 0; x < item.Layout.Width; ++x)
                EXPECT_EQ(bitmap.pixel(x, y), item.Expected(x, y)) << "at " << x << ", " << y;
    }
}

TEST_F(BmpHeaders, TopDownRowsOfAShortHeaderKeepTheirOrder)
{
    TBmpLayout layout{16, 4, 3, 24, 1, NoCompression, {}, {}, Bgr24};
    QByteArray file = BmpFile(layout);
    // A negative height: the rows as written bottom-up now read top-down.
    const qint32 height = -layout.Height;
    for (int byte = 0; byte < 4; ++byte)
        file[22 + byte] = char((quint32(height) >> (8 * byte)) & 0xFF);
    TQuarnBitmap bitmap;
    ASSERT_EQ(LoadBmpFile(Write(file), bitmap), QString());
    ASSERT_EQ(bitmap.size(), QSize(4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bitmap.pixel(x, y), ExpectedColour(x, 2 - y));
}

TEST_F(BmpHeaders, CutShortOrInconsistentFilesGiveAnErrorAndLeaveTheBitmap)
{
    const TBmpLayout short24{16, 5, 3, 24, 1, NoCompression, {}, {}, Bgr24};
    const TBmpLayout short8{16, 5, 3, 8, 1, NoCompression, {}, FourColours, PaletteIndex};
    const TBmpLayout masks56{56, 5, 3, 32, 1, BitFields, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {}, Argb32};
    const auto cut = [](const TBmpLayout &layout, qsizetype keep) { return BmpFile(layout).first(keep); };
    const auto withOffset = [](const TBmpLayout &layout, quint32 offset) {
        QByteArray file = BmpFile(layout);
        SetPixelOffset(file, offset);
        return file;
    };
    const auto changed = [](TBmpLayout layout, const std::function<void(TBmpLayout &)> &change) {
        change(layout);
        return BmpFile(layout);
    };
    const struct {
        const char *Name;
        QByteArray File;
        const char *Error; // the start of the error text
    } cases[] = {
        {"16-byte header cut", cut(short24, 14 + 10), "The BMP header is cut short"},
        {"16-byte header cut before the height", cut(short24, 14 + 6), "The BMP header is cut short"},
        {"56-byte header cut after the blue mask", cut(masks56, 14 + 52), "The BMP header is cut short"},
        {"52-byte header cut", cut({52, 5, 3, 16, 1, BitFields, {0xF800, 0x07E0, 0x001F}, {}, Rgb565}, 14 + 44),
         "The BMP header is cut short"},
        {"no pixel data at all", cut(short24, 14 + 16), "The BMP pixel data offset"},
        {"palette cut", cut(short8, 14 + 16 + 100), "The BMP pixel data offset"},
        {"pixel offset inside the palette", withOffset(short8, 14 + 16 + 4 * 4), "The BMP pixel data offset"},
        {"pixel offset inside the header", withOffset(short24, 20), "The BMP pixel data offset"},
        {"pixel offset past the end", withOffset(short24, 100000), "The BMP pixel data offset"},
        {"bit fields with 24 bits", changed(masks56, [](TBmpLayout &l) { l.BitCount = 24; l.Pixel = Bgr24; }),
         "BMP bit fields need 16 or 32 bits per pixel"},
        {"two planes", changed(short24, [](TBmpLayout &l) { l.Planes = 2; }), "The BMP header states 2 planes"},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        TQuarnBitmap bitmap(2, 2, QImage::Format_RGB32);
        bitmap.fill(qRgb(1, 2, 3));
        const QString error = LoadBmpFile(Write(item.File), bitmap);
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(item.Error))) << error.toStdString();
        EXPECT_EQ(bitmap.size(), QSize(2, 2));
        EXPECT_EQ(bitmap.pixel(0, 0), qRgb(1, 2, 3));
    }
}

TEST_F(BmpHeaders, PixelDataThatEndsEarlyKeepsTheRowsItHas)
{
    // As with the other headers: the rows are stored bottom-up, so the top row is the one cut.
    for (const TBmpLayout &layout : {TBmpLayout{16, 5, 3, 24, 1, NoCompression, {}, {}, Bgr24},
                                     TBmpLayout{56, 5, 3, 32, 1, BitFields,
                                                {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {}, Argb32}}) {
        SCOPED_TRACE(layout.HeaderSize);
        TQuarnBitmap bitmap;
        ASSERT_EQ(LoadBmpFile(Write(BmpFile(layout).chopped(5)), bitmap), QString());
        ASSERT_EQ(bitmap.size(), QSize(layout.Width, layout.Height));
        for (int y = 1; y < layout.Height; ++y)
            for (int x = 0; x < layout.Width; ++x)
                EXPECT_EQ(qRgb(qRed(bitmap.pixel(x, y)), qGreen(bitmap.pixel(x, y)), qBlue(bitmap.pixel(x, y))),
                          ExpectedColour(x, y))
                    << "at " << x << ", " << y;
    }
}

TEST_F(BmpHeaders, AHugeClaimedSizeIsRefusedByTheMemoryLimit)
{
    for (const quint32 headerSize : {16u, 52u, 56u}) {
        SCOPED_TRACE(headerSize);
        TBmpLayout layout{headerSize, 2, 2, 24, 1, NoCompression, {0, 0, 0, 0}, {}, Bgr24};
        QByteArray file = BmpFile(layout);
        // The stated size only: the file keeps its few bytes of pixels.
        for (const qsizetype at : {18, 22})
            for (int byte = 0; byte < 4; ++byte)
                file[at + byte] = char((60000u >> (8 * byte)) & 0xFF);
        TQuarnBitmap bitmap;
        EXPECT_EQ(LoadBmpFile(Write(file), bitmap), QStringLiteral("Picture too large to load: 60000 x 60000 pixels"));
        EXPECT_TRUE(bitmap.isNull());
    }
    // Within the limit as such, but not within a lowered one.
    const fixtures::TPictureMemoryLimitScope limit(1000);
    TQuarnBitmap bitmap;
    const QString error = LoadBmpFile(Write(BmpFile({56, 40, 40, 32, 1, BitFields,
                                                     {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {}, Argb32})),
                                      bitmap);
    EXPECT_EQ(error, QStringLiteral("Picture too large to load: 40 x 40 pixels"));
    EXPECT_TRUE(bitmap.isNull());
}
