/*
 * Checks the JPEG 2000 loader against decoding rules written out here, apart from the decoder.
 * Each layout is encoded by the fixtures and loaded with TJpeg2000Bitmap, and every pixel is
 * compared with what EightBitSample, SpreadComponent and FromYcc compute. Layout fills each
 * component with SweepSample values, so both ends of every range show up in the pictures. Further
 * tests cover finding the container from the leading bytes, the save defaults, error messages,
 * keeping the earlier picture after a failure, and refusals at the memory limit. They also cover
 * how the file loaders pass errors on, either as text or as a thrown EJpeg2000Error.
 */
#include "Jpeg2000Bitmap.h"

#include "PictureFixtures.h"
#include "PictureLoading.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace quarn;
using fixtures::TJpeg2000Component;
using fixtures::TJpeg2000Layout;

namespace {

// ---- The rules, written out independently of the decoder ----------------------------------------

// One raw sample as 8 bits: a signed component moved up by 2^(p-1); precision 8 kept; any other
// precision scaled by 255 / (2^p - 1), the integer quotient.
int EightBitSample(int raw, const TJpeg2000Component &component)
{
    // Worked for 12 bits: unsigned raw 2000 gives 2000 * 255 / 4095 = 124 (124.5 truncated), and
    // signed raw -2048 moves up to 0 and gives 0. A 1-bit sample of 1 gives 1 * 255 / 1 = 255.
    const qint64 precision = component.Precision;
    // The arithmetic is done in qint64, so the shift and value * 255 cannot overflow int at large
    // precisions. Signed 8-bit raw -128 becomes 0 and raw 127 becomes 255.
    const qint64 value = raw + (component.Signed ? qint64(1) << (precision - 1) : 0);
    if (precision == 8)
        return int(value);
    return int(value * 255 / ((qint64(1) << precision) - 1));
}

// The image area painted with one component: every sample fills its dx × dy block of the
// reference grid, cut at the image's edges; the part of the grid before the first whole block
// (an origin that is no multiple of dx or dy) takes the first sample.
std::vector<int> SpreadComponent(const TJpeg2000Layout &layout, int c)
{
    const TJpeg2000Component &component = layout.Components[size_t(c)];
    const qint64 width = layout.Width, height = layout.Height;
    // Every pixel starts at -1, so a pixel that no sample reaches can never match a decoded value
    // of 0 to 255.
    std::vector<int> area(size_t(width * height), -1);
    // These are the sample counts the fixture's encoder uses for this component, so the rule
    // visits exactly the samples that were written.
    const OPJ_UINT32 columns = fixtures::ComponentSamples(layout.X0, layout.Width, component.Dx);
    const OPJ_UINT32 rows = fixtures::ComponentSamples(layout.Y0, layout.Height, component.Dy);
    // This is the index of the first block that starts at or after the origin, rounded up. With X0
    // 3 and Dx 2 it gives (3 + 1) / 2 = 2, so sample 0's block is 4 to 6, and pixel 3 is added to
    // it by fromX.
    const qint64 firstColumn = (layout.X0 + component.Dx - 1) / component.Dx;
    const qint64 firstRow = (layout.Y0 + component.Dy - 1) / component.Dy;
    for (OPJ_UINT32 row = 0; row < rows; ++row)
        for (OPJ_UINT32 column = 0; column < columns; ++column) {
            const int value = EightBitSample(layout.Sample(c, int(column), int(row)), component);
            const qint64 left = (firstColumn + column) * component.Dx;
            const qint64 top = (firstRow + row) * component.Dy;
            // Only the first column and the first row reach back to the origin. Every later sample
            // begins exactly at its own block boundary.
            const qint64 fromX = column == 0 ? layout.X0 : left, toX = left + component.Dx;
            const qint64 fromY = row == 0 ? layout.Y0 : top, toY = top + component.Dy;
            // Blocks are cut to the image. With X0 3, width 8 and Dx 3, the first column index is
            // 1 and sample 0 covers x 3 to 5. The last block is stopped at x 10, the image's right
            // edge.
            for (qint64 y = std::max<qint64>(fromY, layout.Y0); y < std::min<qint64>(toY, layout.Y0 + height); ++y)
                for (qint64 x = std::max<qint64>(fromX, layout.X0); x < std::min<qint64>(toX, layout.X0 + width); ++x)
                    area[size_t((y - layout.Y0) * width + (x - layout.X0))] = value;
        }
    return area;
}

int RoundAndClamp(double value)
{
    // Nearest integer, halves to the even neighbour, then held inside 0 ... 255.
    return int(std::clamp(std::rint(value), 0.0, 255.0));
}

struct TRgba {
    int Red, Green, Blue, Alpha;
};

// Chroma is centred on 128. All zeros give green 0.34414 * 128 + 0.71414 * 128 = 135.46, which
// rounds to 135, and red and blue 0, as the pixel table below expects.
TRgba FromYcc(int y, int cb, int cr, int alpha)
{
    return {RoundAndClamp(y + 1.402 * (cr - 128)),
            RoundAndClamp(y - 0.34414 * (cb - 128) - 0.71414 * (cr - 128)),
            RoundAndClamp(y + 1.772 * (cb - 128)), alpha};
}

// Compares a decoded bitmap with the rules: format by component count, pixels spread from the
// components, sYCC converted.
void ExpectDecodedAsTheRulesSay(const TJpeg2000Layout &layout, const QImage &bitmap, const std::string &name)
{
    ASSERT_EQ(bitmap.size(), QSize(int(layout.Width), int(layout.Height))) << name;
    const size_t count = layout.Components.size();
    std::vector<std::vector<int>> areas;
    // Only layouts of three or four components use more than their first component. Grey with
    // alpha and five components are compared on component 0 alone.
    for (size_t c = 0; c < (count == 3 || count == 4 ? count : 1); ++c)
        areas.push_back(SpreadComponent(layout, int(c)));
    // Conversion is expected only for a JP2 marked sYCC with three or four components. A
    // one-component sYCC picture stays grey, and a codestream is never converted.
    const bool ycc = layout.Jp2 && layout.ColourSpace == OPJ_CLRSPC_SYCC && (count == 3 || count == 4);

    // Any other component count must come out as 8-bit indices into a palette that maps each index
    // i to the grey i, i, i.
    if (count != 3 && count != 4) {
        ASSERT_EQ(bitmap.format(), QImage::Format_Indexed8) << name;
        ASSERT_EQ(bitmap.colorCount(), 256) << name;
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(bitmap.color(i), qRgb(i, i, i)) << name << " palette entry " << i;
    } else {
        // Three components must give 24-bit blue, green, red bytes, and four must give 32-bit
        // ARGB.
        ASSERT_EQ(bitmap.format(), count == 3 ? QImage::Format_BGR888 : QImage::Format_ARGB32) << name;
    }
    for (int y = 0; y < int(layout.Height); ++y)
        for (int x = 0; x < int(layout.Width); ++x) {
            // This index works because SpreadComponent lays out its areas row by row at the
            // image's own width.
            const size_t at = size_t(y) * layout.Width + size_t(x);
            const std::string where = name + " at " + std::to_string(x) + "," + std::to_string(y);
            if (count != 3 && count != 4) {
                ASSERT_EQ(bitmap.pixelIndex(x, y), areas[0][at]) << where;
                continue;
            }
            // Three components carry no alpha, so full opacity is expected.
            const int alpha = count == 4 ? areas[3][at] : 255;
            const TRgba expected = ycc ? FromYcc(areas[0][at], areas[1][at], areas[2][at], alpha)
                                       : TRgba{areas[0][at], areas[1][at], areas[2][at], alpha};
            if (count == 3) {
                // Bytes in the order blue, green, red.
                const uchar *pixel = bitmap.constScanLine(y) + 3 * x;
                ASSERT_EQ(pixel[0], expected.Blue) << where;
                ASSERT_EQ(pixel[1], expected.Green) << where;
                ASSERT_EQ(pixel[2], expected.Red) << where;
            } else {
                // QImage::pixel returns ARGB, so the comparison uses qRgba with the alpha from the
                // fourth component.
                ASSERT_EQ(bitmap.pixel(x, y), qRgba(expected.Red, expected.Green, expected.Blue, expected.Alpha)) << where;
            }
        }
}

// Raw samples that cover the whole range of a component, its ends included.
int SweepSample(const TJpeg2000Component &component, int c, int column, int row)
{
    // For precision 8, span is 256 and step is 256 / 37 + 1 = 7. The step count (37) sets how
    // finely the sweep walks the range.
    const qint64 span = qint64(1) << component.Precision;
    const qint64 step = span / 37 + 1;
    // The per-component term c * 11 * step keeps the channels of one pixel apart. With 8 bits,
    // column 1 row 0 gives 49 for component 0 and 126 for component 1.
    const qint64 unsignedValue = (qint64(column) * 7 * step + qint64(row) * 3 * step + c * 11 * step) % span;
    // Pixels where column + row is a multiple of 5 take the top value span - 1, and pixels where
    // column + 2 * row is a multiple of 7 take 0, so both ends appear. Pixel 0,0 takes the top
    // value because that test is made first.
    const qint64 value = (column + row) % 5 == 0 ? span - 1 : (column + 2 * row) % 7 == 0 ? 0 : unsignedValue;
    // Signed components are moved into -span / 2 ... span / 2 - 1. For signed 8 bits the ends 255
    // and 0 become 127 and -128.
    return int(component.Signed ? value - span / 2 : value);
}

TJpeg2000Layout Layout(bool jp2, OPJ_UINT32 width, OPJ_UINT32 height, std::vector<TJpeg2000Component> components,
                   OPJ_COLOR_SPACE colourSpace = OPJ_CLRSPC_SRGB, OPJ_UINT32 x0 = 0, OPJ_UINT32 y0 = 0)
{
    TJpeg2000Layout layout;
    layout.Jp2 = jp2;
    layout.Width = width;
    layout.Height = height;
    layout.X0 = x0;
    layout.Y0 = y0;
    layout.ColourSpace = colourSpace;
    layout.Components = std::move(components);
    // The sampler keeps its own copy of the components. A reference into the local layout would no
    // longer be valid once the layout is returned.
    const std::vector<TJpeg2000Component> copy = layout.Components;
    layout.Sample = [copy](int c, int column, int row) { return SweepSample(copy[size_t(c)], c, column, row); };
    return layout;
}

const TJpeg2000Component Plain8{};
const TJpeg2000Component Signed8{1, 1, 8, true};
const TJpeg2000Component Unsigned12{1, 1, 12, false};
const TJpeg2000Component Signed12{1, 1, 12, true};
const TJpeg2000Component Unsigned16{1, 1, 16, false};
const TJpeg2000Component OneBit{1, 1, 1, false};
const TJpeg2000Component Half8{2, 2, 8, false};
const TJpeg2000Component Wide8{3, 1, 8, false};

struct TDecodeCase {
    const char *Name;
    TJpeg2000Layout Layout;
};

// The cases cover one to five components, both containers, signed samples, precisions from 1 to
// 16, mixed precisions, subsampling with grid origins, and sYCC with and without alpha. Odd sizes
// such as 7 x 5 leave subsampled blocks cut at the right and bottom edges.
std::vector<TDecodeCase> DecodeCases()
{
    return {
        {"grey, codestream", Layout(false, 7, 5, {Plain8}, OPJ_CLRSPC_GRAY)},
        {"grey, JP2", Layout(true, 7, 5, {Plain8}, OPJ_CLRSPC_GRAY)},
        {"RGB, JP2", Layout(true, 7, 5, {Plain8, Plain8, Plain8})},
        {"RGB, codestream", Layout(false, 7, 5, {Plain8, Plain8, Plain8})},
        {"RGBA, JP2", Layout(true, 6, 4, {Plain8, Plain8, Plain8, Plain8})},
        {"grey and alpha: first component", Layout(true, 6, 4, {Plain8, Unsigned12}, OPJ_CLRSPC_GRAY)},
        {"five components: first component", Layout(false, 5, 3, {Unsigned12, Plain8, Plain8, Plain8, Plain8})},
        {"signed 8-bit grey", Layout(false, 9, 4, {Signed8}, OPJ_CLRSPC_GRAY)},
        {"signed 8-bit RGB", Layout(true, 9, 4, {Signed8, Signed8, Signed8})},
        {"12-bit grey", Layout(false, 9, 4, {Unsigned12}, OPJ_CLRSPC_GRAY)},
        {"12-bit RGB", Layout(true, 9, 4, {Unsigned12, Unsigned12, Unsigned12})},
        {"signed 12-bit RGB", Layout(true, 9, 4, {Signed12, Signed12, Signed12})},
        {"16-bit grey", Layout(true, 8, 3, {Unsigned16}, OPJ_CLRSPC_GRAY)},
        {"1-bit grey", Layout(false, 8, 3, {OneBit}, OPJ_CLRSPC_GRAY)},
        {"mixed precisions", Layout(true, 6, 5, {Unsigned12, Signed8, Unsigned16})},
        {"4:2:0, odd size", Layout(true, 7, 5, {Plain8, Half8, Half8})},
        {"subsampled, grid origin 3,1", Layout(false, 8, 6, {Plain8, Half8, Wide8}, OPJ_CLRSPC_SRGB, 3, 1)},
        {"subsampled first component", Layout(false, 9, 5, {Half8}, OPJ_CLRSPC_GRAY, 1, 1)},
        {"sYCC", Layout(true, 9, 6, {Plain8, Plain8, Plain8}, OPJ_CLRSPC_SYCC)},
        {"sYCC with alpha", Layout(true, 9, 6, {Plain8, Plain8, Plain8, Plain8}, OPJ_CLRSPC_SYCC)},
        {"sYCC 4:2:0", Layout(true, 9, 7, {Plain8, Half8, Half8}, OPJ_CLRSPC_SYCC)},
        {"sYCC 12-bit", Layout(true, 5, 5, {Unsigned12, Unsigned12, Unsigned12}, OPJ_CLRSPC_SYCC)},
        {"sYCC grey: no conversion", Layout(true, 5, 5, {Plain8}, OPJ_CLRSPC_SYCC)},
    };
}

TEST(Jpeg2000Bitmap, DecodesEveryComponentLayoutAsTheRulesSay)
{
    // A failed ASSERT inside ExpectDecodedAsTheRulesSay leaves only that helper, so the loop still
    // goes on to the next case. The case name is attached to every message.
    for (const TDecodeCase &test : DecodeCases()) {
        const QByteArray data = fixtures::EncodeJpeg2000(test.Layout);
        TJpeg2000Bitmap picture;
        ASSERT_NO_THROW(picture.LoadFromData(data)) << test.Name;
        ExpectDecodedAsTheRulesSay(test.Layout, picture.Bitmap(), test.Name);
    }
}

TEST(Jpeg2000Bitmap, YccConversionRoundsAndClamps)
{
    // Y, Cb, Cr per pixel and the RGB the formulas give: 222 + 1.772 * (3 - 128) is exactly
    // 0.5, which goes to the even 0; 222 + 43.0175 is held at 255; 255 - 134.40156 is 120.6.
    struct TPixel {
        int Y, Cb, Cr, Red, Green, Blue;
    };
    // Last row: red 76 + 1.402 * 127 = 254.05 gives 254. Green 76 + 14.80 - 90.70 = 0.1 gives 0,
    // and blue 76 - 76.196 rounds and is held at 0.
    const TPixel pixels[] = {
        {222, 3, 128, 222, 255, 0},
        {128, 128, 128, 128, 128, 128},
        {255, 255, 255, 255, 121, 255},
        {0, 0, 0, 0, 135, 0},
        {76, 85, 255, 254, 0, 0},
    };
    TJpeg2000Layout layout = Layout(true, int(std::size(pixels)), 1, {Plain8, Plain8, Plain8}, OPJ_CLRSPC_SYCC);
    // The sampler is replaced so that column x carries pixel x's Y, Cb and Cr. It captures the
    // table by reference, which works because encoding happens within this test.
    layout.Sample = [&](int c, int column, int) {
        const TPixel &pixel = pixels[column];
        return c == 0 ? pixel.Y : c == 1 ? pixel.Cb : pixel.Cr;
    };
    TJpeg2000Bitmap picture;
    picture.LoadFromData(fixtures::EncodeJpeg2000(layout));
    for (int x = 0; x < int(std::size(pixels)); ++x)
        EXPECT_EQ(picture.Bitmap().pixel(x, 0), qRgb(pixels[x].Red, pixels[x].Green, pixels[x].Blue)) << x;
}

TEST(Jpeg2000Bitmap, NewBitmapHasItsSaveDefaults)
{
    const TJpeg2000Bitmap picture;
    // These values are checked on a picture that has never loaded anything, so they come from
    // construction alone.
    EXPECT_EQ(picture.SaveQuality(), 80);
    EXPECT_FALSE(picture.LosslessSave());
    EXPECT_TRUE(picture.Bitmap().isNull());
}

TEST(Jpeg2000Bitmap, ContainerComesFromTheFirstBytes)
{
    const QByteArray jp2 = fixtures::EncodeJpeg2000(Layout(true, 4, 4, {Plain8}, OPJ_CLRSPC_GRAY));
    const QByteArray codestream = fixtures::EncodeJpeg2000(Layout(false, 4, 4, {Plain8}, OPJ_CLRSPC_GRAY));
    EXPECT_EQ(Jpeg2000ContainerOf(jp2), TJpeg2000Container::Jp2);
    EXPECT_EQ(Jpeg2000ContainerOf(codestream), TJpeg2000Container::Codestream);
    // Eight bytes are enough to recognise a codestream. Seven are not, and neither are eight bytes
    // of zeros.
    EXPECT_EQ(Jpeg2000ContainerOf(codestream.left(8)), TJpeg2000Container::Codestream);
    // Shorter than 8 bytes is unknown, even with the start of a codestream.
    EXPECT_EQ(Jpeg2000ContainerOf(codestream.left(7)), TJpeg2000Container::Unknown);
    EXPECT_EQ(Jpeg2000ContainerOf(jp2.left(7)), TJpeg2000Container::Unknown);
    EXPECT_EQ(Jpeg2000ContainerOf(QByteArray(8, '\0')), TJpeg2000Container::Unknown);
}

TEST(Jpeg2000Bitmap, FileNameDoesNotChooseTheContainer)
{
    QTemporaryDir folder;
    const QByteArray codestream = fixtures::EncodeJpeg2000(Layout(false, 5, 3, {Plain8, Plain8, Plain8}));
    const QByteArray jp2 = fixtures::EncodeJpeg2000(Layout(true, 5, 3, {Plain8, Plain8, Plain8}));
    // Each file name's extension belongs to the other container than its content. The loads must
    // still succeed, so the content decides.
    for (const auto &[name, data] : {std::pair{"scan.jpc", codestream}, std::pair{"scan.jp2", codestream},
                                     std::pair{"scan.j2k", jp2}}) {
        const QString path = fixtures::WriteFile(folder.path(), QString::fromLatin1(name), data);
        TQuarnBitmap bitmap;
        // An empty string means the load succeeded.
        EXPECT_EQ(LoadGraphicByExt(path, bitmap), QString()) << name;
        EXPECT_EQ(bitmap.size(), QSize(5, 3)) << name;
    }
}

TEST(Jpeg2000Bitmap, FailuresRaiseTheirMessagesAndKeepTheEarlierPicture)
{
    const QByteArray good = fixtures::EncodeJpeg2000(Layout(true, 6, 4, {Plain8, Plain8, Plain8}));
    const QByteArray codestream = fixtures::EncodeJpeg2000(Layout(false, 6, 4, {Plain8, Plain8, Plain8}));
    const QString unknown = QStringLiteral("Unknown JPEG 2000 file type");
    const QString failed = QStringLiteral("JPEG 2000 image decoding failed");
    // The first four cases have no recognised start and give the unknown-type message. The rest
    // begin with a recognised start, even eight bytes alone, and then fail while decoding.
    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray(), unknown},
        {codestream.left(7), unknown},
        {fixtures::RandomBytes(200, 3), unknown},
        {QByteArray("\x89PNG\r\n\x1A\n") + QByteArray(40, 'x'), unknown},
        {good.left(8), failed},
        {good.left(8) + fixtures::RandomBytes(300, 4), failed},
        {codestream.left(4) + fixtures::RandomBytes(300, 5), failed},
        {good.left(good.size() / 2), failed},
        {codestream.left(codestream.size() / 3), failed},
    };
    for (const auto &[data, message] : cases) {
        TJpeg2000Bitmap picture;
        // A good picture is loaded first so that there is a non-null image to compare against
        // after the failing load.
        picture.LoadFromData(good);
        const QImage earlier = picture.Bitmap();
        try {
            picture.LoadFromData(data);
            // This line is reached only if no exception was raised. An exception of another type
            // would leave the test, and gtest reports it as a failure.
            ADD_FAILURE() << "no error raised for " << data.size() << " bytes";
        } catch (const EJpeg2000Error &error) {
            EXPECT_EQ(error.Message(), message) << data.size() << " bytes";
        }
        // The failed load must leave the earlier bitmap as it was.
        EXPECT_EQ(picture.Bitmap(), earlier);
    }
}

TEST(Jpeg2000Bitmap, OpenJpegsMessagesAreKeptNotPrinted)
{
    const QByteArray codestream = fixtures::EncodeJpeg2000(Layout(false, 6, 4, {Plain8, Plain8, Plain8}));
    TJpeg2000Bitmap picture;
    EXPECT_THROW(picture.LoadFromData(codestream.left(4) + fixtures::RandomBytes(300, 5)), EJpeg2000Error);
    // The decoder's messages from the failed load are kept on the object and can be read
    // afterwards.
    EXPECT_FALSE(picture.DecoderMessages().isEmpty());
}

TEST(Jpeg2000Bitmap, PictureAboveTheMemoryLimitIsRefusedBeforeDecoding)
{
    const QByteArray data = fixtures::EncodeJpeg2000(Layout(true, 64, 48, {Plain8, Plain8, Plain8}));
    // The limit is 9216 + 100 = 9316 bytes, and the 24-bit bitmap needs 64 * 48 * 3 = 9216 of
    // them. Three components of 4-byte samples need 3 * 3072 * 4 = 36864, which is over the limit.
    const fixtures::TPictureMemoryLimitScope limit(64 * 48 * 3 + 100);
    TJpeg2000Bitmap picture;
    try {
        picture.LoadFromData(data);
        ADD_FAILURE() << "no error raised";
    } catch (const EJpeg2000Error &error) {
        // The bitmap alone would fit; the decoder's 32-bit samples do not.
        EXPECT_EQ(error.Message(), QStringLiteral("Picture too large to load: 64 x 48 pixels"));
    }
}

TEST(Jpeg2000Bitmap, APalettesComponentsCountAgainstTheMemoryLimit)
{
    // 100 x 100 index samples with a palette of 40 columns: OpenJPEG would make 40 full-size
    // components of 32-bit samples (1.6 MB) from a file of a few hundred bytes.
    const QByteArray codestream = fixtures::EncodeJpeg2000(Layout(false, 100, 100, {Plain8}));
    // Three palette columns make 3 * 10000 * 4 = 120000 bytes of samples, within the limit of
    // 400000. The forty-column version is over it.
    const QByteArray small = fixtures::PaletteJp2(codestream, 100, 100, 3);
    const QByteArray large = fixtures::PaletteJp2(codestream, 100, 100, 40);
    const fixtures::TPictureMemoryLimitScope limit(400000);
    TJpeg2000Bitmap picture;
    picture.LoadFromData(small);
    // The bitmap is taken out before the same object is used for the second load.
    const QImage loaded = picture.TakeBitmap();
    EXPECT_EQ(loaded.size(), QSize(100, 100));
    EXPECT_EQ(loaded.depth(), 24) << "three palette columns make a colour picture";
    try {
        picture.LoadFromData(large);
        ADD_FAILURE() << "no error raised";
    } catch (const EJpeg2000Error &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Picture too large to load: 100 x 100 pixels"));
    }
}

TEST(Jpeg2000Bitmap, LoaderTurnsErrorsIntoTextAndRegistryRaisesThem)
{
    QTemporaryDir folder;
    const QString path = fixtures::WriteFile(folder.path(), QStringLiteral("bad.jp2"), QByteArray("not a JPEG 2000 file"));
    TQuarnBitmap bitmap = fixtures::PatternPicture(3, 3);
    const TQuarnBitmap earlier = bitmap;
    // Both file loaders return the message as text, while the registered loader throws it. None of
    // the three may change the bitmap.
    EXPECT_EQ(LoadJpeg2000File(path, bitmap), QStringLiteral("Unknown JPEG 2000 file type"));
    EXPECT_EQ(LoadGraphicByExt(path, bitmap), QStringLiteral("Unknown JPEG 2000 file type"));
    EXPECT_THROW(LoadGraphicRegistered(path, bitmap), EJpeg2000Error);
    EXPECT_EQ(bitmap, earlier);
}

} // namespace
