/*
 * Tests the picture loading layer in four parts: naming picture kinds by file extension, fitting
 * sizes into a box, resampling bitmaps, and loading each kind into a TQuarnBitmap. Loading goes
 * through the kind's own loader, through LoadGraphicByExt and through LoadGraphicRegistered. The
 * loading tests write fixture bytes into a temporary folder made for each test and start from a
 * known earlier bitmap. They check that a success replaces that bitmap fully and that any failure
 * leaves it untouched. Further tests cover the memory limit, the EMF header reader and the child
 * process that the metafile converter runs in, and one GUI application scope lives for the whole
 * PictureLoading suite.
 */
#include "PictureLoading.h"

#include "EmfRendering.h"
#include "Jpeg2000Bitmap.h"
#include "JpegCodec.h"
#include "PictureFixtures.h"
#include "Resampler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>
#include <string>
#include <vector>

using namespace quarn;

namespace {

// ---- Kinds by name ----------------------------------------------------------------------------

struct TKindCase {
    // Path is passed unchanged to every kind predicate; Kind is the one kind expected, or nullopt
    // when no kind should claim the name.
    const char *Path;
    std::optional<TPictureKind> Kind;
};

// The rows cover letter case, folder parts, a trailing dot, a double extension and a name that is
// only an extension. Each row is checked against every predicate in KindTests, so one row also
// asserts that no other kind claims it.
const TKindCase KindCases[] = {
    {"Beach.Jpeg", TPictureKind::Jpeg},
    {"beach.JFIF", TPictureKind::Jpeg},
    {"beach.jp", TPictureKind::Jpeg},
    {"beach.jpe", TPictureKind::Jpeg},
    {"/photos/Beach.JPG", TPictureKind::Jpeg},
    {"beach.jpg.bak", std::nullopt},
    {"scan.jpc", TPictureKind::Jpeg2000},
    {"scan.J2K", TPictureKind::Jpeg2000},
    {"scan.jp2", TPictureKind::Jpeg2000},
    {"scan.jpx", std::nullopt},
    {"logo.Bmp", TPictureKind::Bmp},
    {"anim.gif", TPictureKind::Gif},
    {"shot.PNG", TPictureKind::Png},
    {"app.ico", TPictureKind::Ico},
    {"chart.emf", TPictureKind::Emf},
    {"chart.wmf", std::nullopt},
    {"notes.txt", std::nullopt},
    {"README", std::nullopt},
    {"beach.", std::nullopt},
    {"/albums/2019.jpg/beach", std::nullopt},  // the dot is in a folder's name, not the file's
    {"/albums/summer.d/.png", TPictureKind::Png}, // a name that is only an extension
    {"beach.jpeg2000", std::nullopt},
};

using TKindTest = bool (*)(const QString &);

struct TKindTestRow {
    TPictureKind Kind;
    TKindTest Test;
};

// Pairs each kind with its predicate, so the test can require that exactly one predicate, the
// matching one, accepts a name.
constexpr TKindTestRow KindTests[] = {
    {TPictureKind::Jpeg, IsJpegFile}, {TPictureKind::Jpeg2000, IsJpeg2000File},
    {TPictureKind::Bmp, IsBmpFile},   {TPictureKind::Gif, IsGifFile},
    {TPictureKind::Png, IsPngFile},   {TPictureKind::Ico, IsIcoFile},
    {TPictureKind::Emf, IsEmfFile},
};

TEST(PictureKinds, EachNameHasTheKindOfItsExtensionOnly)
{
    for (const TKindCase &test : KindCases) {
        const QString path = QString::fromUtf8(test.Path);
        for (const TKindTestRow &row : KindTests)
            EXPECT_EQ(row.Test(path), test.Kind == row.Kind) << test.Path;
        // PictureKindOf must give a row for exactly the names that have a kind, and null for the
        // rest.
        const TPictureKindRow *found = PictureKindOf(path);
        EXPECT_EQ(found != nullptr, test.Kind.has_value()) << test.Path;
        // IsLoadableImage is expected true for every named kind except Ico and Emf, and false for
        // names with no kind.
        const bool loadable = test.Kind.has_value() && *test.Kind != TPictureKind::Ico &&
                              *test.Kind != TPictureKind::Emf;
        EXPECT_EQ(IsLoadableImage(path), loadable) << test.Path;
    }
}

TEST(PictureKinds, ExtensionIsTakenFromTheFileNameUpperCased)
{
    // The extension keeps its dot and is upper-cased. A dot in a folder's name gives nothing, a
    // trailing dot gives just the dot, and an empty path gives an empty text.
    const std::pair<const char *, const char *> cases[] = {
        {"beach.jpg.bak", ".BAK"}, {"Beach.Jpeg", ".JPEG"}, {"/a.b/beach", ""},
        {"beach.", "."},           {"/a/.png", ".PNG"},     {"", ""},
    };
    for (const auto &[path, extension] : cases)
        EXPECT_EQ(PictureExtension(QString::fromUtf8(path)), QString::fromUtf8(extension)) << path;
}

TEST(PictureKinds, IcoAndEmfAreNotLoadableThoughTheyLoadByExtension)
{
    EXPECT_FALSE(IsLoadableImage(QStringLiteral("app.ico")));
    EXPECT_FALSE(IsLoadableImage(QStringLiteral("chart.emf")));
    // Ico and Emf still have loader rows, even though IsLoadableImage rejects them.
    EXPECT_EQ(PictureKindOf(QStringLiteral("app.ico"))->Load, &LoadIcoFile);
    EXPECT_EQ(PictureKindOf(QStringLiteral("chart.emf"))->Load, &LoadEmfFile);
}

TEST(PictureRegistry, HasTheRowsOfThisSystemOnly)
{
    // The registry takes extensions without a dot, in any letter case, and includes wmf, which has
    // no kind by name. jpe, jfif and jp are JPEG by name but are not registered.
    for (const char *extension : {"bmp", "ico", "emf", "wmf", "jpeg", "jpg", "gif", "png", "jp2",
                                  "j2k", "jpc", "JPG", "Png"})
        EXPECT_TRUE(IsRegisteredExtension(QString::fromLatin1(extension))) << extension;
    for (const char *extension : {"jpe", "jfif", "jp", "txt", "tif", ""})
        EXPECT_FALSE(IsRegisteredExtension(QString::fromLatin1(extension))) << extension;
}

// ---- Sizes that fit a box ---------------------------------------------------------------------

TEST(ResizeToFit, SizesKeepTheAspectRatio)
{
    struct TCase {
        QSize Picture, Box, Expected;
    };
    // In the third row, 1000/1500 is below 700/1000, so the width fills the box and the height is
    // 1000*1000/1500 = 666.67, rounded to 667. In the last row the height binds, giving a width of
    // 2*1/100000 that rounds to 0, with a box side of 2147483647 in the arithmetic.
    const TCase cases[] = {
        {{4000, 3000}, {800, 800}, {800, 600}},
        {{3000, 4000}, {800, 800}, {600, 800}},
        {{1500, 1000}, {1000, 700}, {1000, 667}},
        {{1600, 1200}, {800, 600}, {800, 600}},  // equal ratios: exactly the box
        {{100, 50}, {400, 400}, {400, 200}},     // smaller pictures are enlarged
        {{4, 2}, {5, 5}, {5, 3}},                // 2.5 rounds away from zero
        {{2, 4}, {5, 5}, {3, 5}},
        {{3, 2}, {5, 5}, {5, 3}},                // 3.33 rounds down
        {{0, 0}, {80, 60}, {80, 60}},            // no pixels: the box, which the resampler refuses
        {{1, 100000}, {2147483647, 2}, {0, 2}},  // 2 / 100000 of a pixel
    };
    for (const TCase &test : cases)
        EXPECT_EQ(SizeToFit(test.Picture, test.Box), test.Expected)
            << test.Picture.width() << "x" << test.Picture.height() << " into " << test.Box.width()
            << "x" << test.Box.height();
}

TEST(ResizeToFit, RoundedQuotientTakesHalvesAwayFromZero)
{
    struct TCase {
        qint64 Numerator, Denominator, Expected;
    };
    // 7/2 = 3.5 gives 4, and -5/2 = -2.5 gives -3 whichever operand carries the sign. The largest
    // 64-bit numerator halves to ...903.5, which must round up to ...904 without overflowing.
    const TCase cases[] = {
        {5, 2, 3},   {-5, 2, -3}, {5, -2, -3}, {7, 2, 4},   {4, 3, 1}, {5, 3, 2},
        {-4, 3, -1}, {0, 7, 0},   {6, 3, 2},   {9223372036854775807, 2, 4611686018427387904},
        {-9223372036854775807, 2, -4611686018427387904},
    };
    for (const TCase &test : cases)
        EXPECT_EQ(RoundedQuotient(test.Numerator, test.Denominator), test.Expected)
            << test.Numerator << " / " << test.Denominator;
}

TEST(ResizeToFit, ResizesSmallPicturesToTheFittingSize)
{
    struct TCase {
        QSize Picture, Box, Expected;
    };
    // These rows run real bitmaps through ResizeBitmapToFit with filter index 1. For example,
    // 15x10 into 10x7 gives 10 by 6.67, which rounds to 7.
    const TCase cases[] = {
        {{40, 30}, {8, 8}, {8, 6}},
        {{30, 40}, {8, 8}, {6, 8}},
        {{15, 10}, {10, 7}, {10, 7}},
        {{16, 12}, {8, 6}, {8, 6}},
        {{5, 4}, {20, 20}, {20, 16}},
    };
    for (const TCase &test : cases) {
        // The RGB32 input must come back converted, since the result is expected in BGR888.
        TQuarnBitmap bitmap = fixtures::PatternPicture(test.Picture.width(), test.Picture.height())
                                  .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(ResizeBitmapToFit(bitmap, test.Box.width(), test.Box.height(), 1), QString());
        EXPECT_EQ(bitmap.size(), test.Expected);
        EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
    }
}

// ---- ResizeBitmap -----------------------------------------------------------------------------

TEST(ResizeBitmap, FilterIndexFollowsSortlanesOrder)
{
    // ResizeBitmap's filter index i is expected to pick the filter named at position i in this
    // list, looked up by name through FindFilter.
    const char *sortlaneOrder[] = {"Box",      "Triangle", "Hermite", "Bell",
                                   "B-Spline", "Lanczos3", "Mitchell"};
    const QImage source = fixtures::PatternPicture(9, 7);
    for (int index = 0; index < 7; ++index) {
        TQuarnBitmap bitmap = source;
        ASSERT_EQ(ResizeBitmap(bitmap, 5, 4, index), QString());
        const ResamplingFilter &filter = FilterTable[size_t(FindFilter(QString::fromLatin1(sortlaneOrder[index])))];
        // The reference resamples its own copy into a 5x4 BGR888 target, so both results come from
        // the same source pixels.
        QImage copy = source;
        QImage expected(5, 4, QImage::Format_BGR888);
        ASSERT_EQ(TryResampleBitmap(copy, expected, filter.Kernel, filter.Support), QString());
        EXPECT_EQ(bitmap, expected) << sortlaneOrder[index];
    }
}

TEST(ResizeBitmap, BoxAtTheSameSizeKeepsEveryPixel)
{
    const QImage source = fixtures::PatternPicture(6, 5);
    // The ARGB32 input must come back equal to the original pattern, so a Box pass at the same
    // size changes no pixel value.
    TQuarnBitmap bitmap = source.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(ResizeBitmap(bitmap, 6, 5, 0), QString());
    EXPECT_EQ(bitmap, source);
}

TEST(ResizeBitmap, RefusedPictureStillGivesWayToABlackBitmap)
{
    // A default bitmap has no pixels, which the resampler refuses. The call still reports the
    // refusal and leaves a 4x3 all-black BGR888 bitmap.
    TQuarnBitmap bitmap;
    EXPECT_EQ(ResizeBitmap(bitmap, 4, 3, 2), QStringLiteral("Cannot strecth! The image is too small."));
    ASSERT_EQ(bitmap.size(), QSize(4, 3));
    EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bitmap.pixel(x, y), qRgb(0, 0, 0));
}

TEST(ResizeBitmap, FilterIndexOutsideTheTableLeavesTheBitmap)
{
    const QImage source = fixtures::PatternPicture(6, 5);
    // -1 lies below the table and 7 is one past the seventh filter. The error text echoes the
    // index, and the bitmap is left as it was.
    for (const int index : {-1, 7, 100}) {
        TQuarnBitmap bitmap = source;
        EXPECT_EQ(ResizeBitmap(bitmap, 3, 3, index), QStringLiteral("Invalid filter index: %1").arg(index));
        EXPECT_EQ(bitmap, source);
    }
}

// ---- Loading ----------------------------------------------------------------------------------

class PictureLoading : public ::testing::Test {
protected:
    // One GUI application scope serves every test in the suite: it is built before the first test
    // and dropped after the last.
    static void SetUpTestSuite() { FGui = std::make_unique<fixtures::TGuiApplicationScope>(); }
    static void TearDownTestSuite() { FGui.reset(); }

    // Writes the bytes into this test's temporary folder and returns the full path that the
    // loaders read.
    QString Write(const QString &name, const QByteArray &data)
    {
        return fixtures::WriteFile(FFolder.path(), name, data);
    }

    // A bitmap holding an earlier picture, to see whether a loader replaced it.
    static TQuarnBitmap EarlierPicture() { return fixtures::PatternPicture(50, 40); }

    // Created for each test, so each test starts with an empty folder that is removed along with
    // the fixture.
    QTemporaryDir FFolder;
    static inline std::unique_ptr<fixtures::TGuiApplicationScope> FGui;
};

// The picture every kind's fixture holds, and the same picture as each kind stores it.
const QImage &Picture()
{
    // Built once, on first use. Every fixture encodes this 6x4 pattern, and loaded results are
    // compared with it.
    static const QImage picture = fixtures::PatternPicture(6, 4);
    return picture;
}

QByteArray JpegOfPicture(int quality = 95)
{
    return EncodeJpeg(Picture(), quality).Data;
}

// The flag sets the layout's Jp2 field; the tests store the true form under .jp2 and the false
// form under .j2k and .jpc. Components 0, 1 and 2 take the red, green and blue of the matching
// pixel, so the file encodes exactly Picture().
QByteArray Jpeg2000OfPicture(bool jp2)
{
    fixtures::TJpeg2000Layout layout;
    layout.Jp2 = jp2;
    layout.Width = Picture().width();
    layout.Height = Picture().height();
    layout.Components.resize(3);
    layout.Sample = [](int component, int x, int y) {
        const QColor colour = Picture().pixelColor(x, y);
        return component == 0 ? colour.red() : component == 1 ? colour.green() : colour.blue();
    };
    return fixtures::EncodeJpeg2000(layout);
}

// Four colours only, for the GIF writer.
QImage FourColourPicture()
{
    QImage picture(6, 4, QImage::Format_RGB32);
    // Pixel (x, y) gets colour (x + 2y) mod 4, the same index that GifOfFourColours writes, with
    // the palette in the same order.
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            picture.setPixel(x, y, colours[(x + 2 * y) % 4]);
    return picture;
}

QByteArray GifOfFourColours(int frames = 1)
{
    std::vector<int> indices;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            indices.push_back((x + 2 * y) % 4);
    // Every frame starts as a copy of the first frame's indices.
    std::vector<std::vector<int>> frameList(size_t(frames), indices);
    // Later frames are one flat colour, so the first frame is recognisable.
    for (size_t f = 1; f < frameList.size(); ++f)
        std::fill(frameList[f].begin(), frameList[f].end(), 2);
    return fixtures::GifFile(frameList, QSize(6, 4),
                             {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 255)});
}

bool SamePixels(const QImage &a, const QImage &b)
{
    // Converting both images to RGB32 compares colour values only, so a BGR888 or ARGB32 result
    // can still equal the RGB32 pattern.
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

TEST_F(PictureLoading, EachKindLoadsItsGeneratedPicture)
{
    struct TCase {
        const char *Name;
        QByteArray Data;
        QImage::Format Format;
        bool ExactPixels;
    };
    // The format column is what the loader must hand back for each kind. JPEG is lossy, so only
    // its size and format are checked.
    const TCase cases[] = {
        {"picture.bmp", fixtures::EncodeWithQt(Picture(), "bmp"), QImage::Format_RGB32, true},
        {"picture.png", fixtures::EncodeWithQt(Picture(), "png"), QImage::Format_RGB32, true},
        {"picture.jpg", JpegOfPicture(), QImage::Format_BGR888, false},
        {"picture.jp2", Jpeg2000OfPicture(true), QImage::Format_BGR888, true},
        {"picture.j2k", Jpeg2000OfPicture(false), QImage::Format_BGR888, true},
        {"picture.ico", fixtures::IcoFile({Picture()}), QImage::Format_ARGB32, true},
    };
    for (const TCase &test : cases) {
        const QString path = Write(QString::fromLatin1(test.Name), test.Data);
        // Starting from the 50x40 earlier picture makes a partial load show up in the size or the
        // pixels.
        TQuarnBitmap bitmap = EarlierPicture();
        EXPECT_EQ(LoadGraphicByExt(path, bitmap), QString()) << test.Name;
        EXPECT_EQ(bitmap.size(), Picture().size()) << test.Name;
        EXPECT_EQ(bitmap.format(), test.Format) << test.Name;
        if (test.ExactPixels) {
            EXPECT_TRUE(SamePixels(bitmap, Picture())) << test.Name;
        }
    }
}

TEST_F(PictureLoading, GifGivesItsFirstFrame)
{
    // There are three frames and the later two are all blue, so matching the four-colour pattern
    // proves the first frame was taken.
    const QString path = Write(QStringLiteral("anim.gif"), GifOfFourColours(3));
    TQuarnBitmap bitmap;
    ASSERT_EQ(LoadGraphicByExt(path, bitmap), QString());
    EXPECT_TRUE(SamePixels(bitmap, FourColourPicture()));
}

TEST_F(PictureLoading, IconGivesItsLargestImageFirstAmongEquals)
{
    // Two 32x32 images tie for the largest, and the half transparent blue one comes first. It
    // should win over both the opaque green one and the 16x16 red one.
    QImage small(16, 16, QImage::Format_ARGB32), firstLarge(32, 32, QImage::Format_ARGB32),
        secondLarge(32, 32, QImage::Format_ARGB32);
    small.fill(qRgba(255, 0, 0, 255));
    firstLarge.fill(qRgba(0, 0, 255, 128));
    secondLarge.fill(qRgba(0, 255, 0, 255));
    const QString path = Write(QStringLiteral("app.ico"), fixtures::IcoFile({small, firstLarge, secondLarge}));
    TQuarnBitmap bitmap;
    ASSERT_EQ(LoadIcoFile(path, bitmap), QString());
    EXPECT_EQ(bitmap.size(), QSize(32, 32));
    EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32);
    // The half transparent blue of the first large image, transparency kept.
    EXPECT_EQ(bitmap.pixel(7, 9), qRgba(0, 0, 255, 128));
}

TEST_F(PictureLoading, MetafileIsDrawnOnWhiteAtItsFrameSize)
{
    // The 100x50 frame holds a 40x20 rectangle starting at (20,10). So (40,20) falls inside it,
    // while (5,5) and (90,45) fall on the white background.
    const QString path = Write(QStringLiteral("chart.emf"),
                               fixtures::EmfFile(QSize(100, 50), QRect(20, 10, 40, 20), QColor(200, 0, 0)));
    TQuarnBitmap bitmap;
    ASSERT_EQ(LoadGraphicByExt(path, bitmap), QString());
    EXPECT_EQ(bitmap.size(), QSize(100, 50));
    EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
    EXPECT_EQ(bitmap.pixelColor(40, 20), QColor(200, 0, 0));
    EXPECT_EQ(bitmap.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(bitmap.pixelColor(90, 45), QColor(Qt::white));
}

TEST_F(PictureLoading, LoadingReplacesALargerEarlierPictureCompletely)
{
    // A 30x20 PNG is loaded, then a 6x4 JPEG. The second load must shrink the bitmap and switch it
    // to BGR888 rather than paint into the old image.
    const QString first = Write(QStringLiteral("big.png"), fixtures::EncodeWithQt(fixtures::PatternPicture(30, 20), "png"));
    const QString second = Write(QStringLiteral("small.jpg"), JpegOfPicture());
    TQuarnBitmap bitmap;
    ASSERT_EQ(LoadGraphicByExt(first, bitmap), QString());
    ASSERT_EQ(LoadGraphicByExt(second, bitmap), QString());
    EXPECT_EQ(bitmap.size(), Picture().size());
    EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
}

TEST_F(PictureLoading, MissingFileIsReportedByBothDispatchers)
{
    // Both dispatchers must give the same text, checking for the file before choosing a loader.
    const QString path = FFolder.path() + QStringLiteral("/missing.gif");
    TQuarnBitmap bitmap = EarlierPicture();
    EXPECT_EQ(LoadGraphicByExt(path, bitmap), QStringLiteral("File does not exist: ") + path);
    EXPECT_EQ(LoadGraphicRegistered(path, bitmap), QStringLiteral("File does not exist: ") + path);
    EXPECT_EQ(bitmap, EarlierPicture());
    // A folder named like a picture is no file either.
    const QString folder = FFolder.path() + QStringLiteral("/album.png");
    // mkdir must succeed, or the check after it would test nothing.
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(LoadGraphicByExt(folder, bitmap), QStringLiteral("File does not exist: ") + folder);
}

TEST_F(PictureLoading, UnsupportedExtensionIsATextOrARaisedError)
{
    const QString path = Write(QStringLiteral("notes.txt"), QByteArray("not a picture"));
    TQuarnBitmap bitmap = EarlierPicture();
    // The extension dispatcher returns a text. The registry instead throws
    // EUnknownGraphicExtension, whose message shows the dotted extension.
    EXPECT_EQ(LoadGraphicByExt(path, bitmap), QStringLiteral("Unsupported graphic format: ") + path);
    try {
        LoadGraphicRegistered(path, bitmap);
        ADD_FAILURE() << "no error raised";
    } catch (const EUnknownGraphicExtension &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Unknown picture file extension (.txt)"));
    }
    EXPECT_EQ(bitmap, EarlierPicture());
}

TEST_F(PictureLoading, JpegExtensionsWithoutARegistryRowLoadOnlyByExtension)
{
    // jfif, jpe and jp are JPEG to LoadGraphicByExt but have no registry row, so the registry
    // throws and must leave its bitmap alone.
    for (const char *name : {"beach.jfif", "beach.JFIF", "beach.jpe", "beach.jp"}) {
        const QString path = Write(QString::fromLatin1(name), JpegOfPicture());
        TQuarnBitmap bitmap;
        EXPECT_EQ(LoadGraphicByExt(path, bitmap), QString()) << name;
        EXPECT_EQ(bitmap.size(), Picture().size()) << name;
        TQuarnBitmap registered = EarlierPicture();
        EXPECT_THROW(LoadGraphicRegistered(path, registered), EUnknownGraphicExtension) << name;
        EXPECT_EQ(registered, EarlierPicture()) << name;
    }
}

TEST_F(PictureLoading, RegistryLoadsItsBitmapKindsInAnyLetterCase)
{
    // Upper-case and mixed-case extensions must reach the same rows as their lower-case forms.
    const std::pair<const char *, QByteArray> cases[] = {
        {"a.bmp", fixtures::EncodeWithQt(Picture(), "bmp")},
        {"b.PNG", fixtures::EncodeWithQt(Picture(), "png")},
        {"c.jpg", JpegOfPicture()},
        {"d.JPEG", JpegOfPicture()},
        {"e.gif", GifOfFourColours()},
        {"f.jp2", Jpeg2000OfPicture(true)},
        {"g.J2K", Jpeg2000OfPicture(false)},
        {"h.jpc", Jpeg2000OfPicture(false)},
    };
    for (const auto &[name, data] : cases) {
        const QString path = Write(QString::fromLatin1(name), data);
        TQuarnBitmap bitmap = EarlierPicture();
        EXPECT_EQ(LoadGraphicRegistered(path, bitmap), QString()) << name;
        EXPECT_EQ(bitmap.size(), Picture().size()) << name;
    }
}

TEST_F(PictureLoading, RegistryReadsIconsAndMetafilesButCannotMakeThemBitmaps)
{
    const std::pair<const char *, QByteArray> cases[] = {
        {"app.ico", fixtures::IcoFile({Picture()})},
        {"chart.emf", fixtures::EmfFile(QSize(20, 10), QRect(1, 1, 5, 5), Qt::blue)},
        {"chart.wmf", fixtures::PlaceableWmfFile()},
    };
    // Icons and both metafile kinds are registered but throw EInvalidGraphic when turned into a
    // bitmap, and WMF shares the EMF message.
    const QString expected[] = {QStringLiteral("Cannot assign an icon to a bitmap"),
                                QStringLiteral("Cannot assign a metafile to a bitmap"),
                                QStringLiteral("Cannot assign a metafile to a bitmap")};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString path = Write(QString::fromLatin1(cases[i].first), cases[i].second);
        TQuarnBitmap bitmap = EarlierPicture();
        try {
            LoadGraphicRegistered(path, bitmap);
            ADD_FAILURE() << cases[i].first << ": no error raised";
        } catch (const EInvalidGraphic &error) {
            EXPECT_EQ(error.Message(), expected[i]) << cases[i].first;
        }
        EXPECT_EQ(bitmap, EarlierPicture()) << cases[i].first;
    }
}

TEST_F(PictureLoading, BmpWithoutWidthOrHeightIsAnInvalidSize)
{
    // Zero width, zero height and a negative width are all refused with the same text, and the
    // bitmap is not touched.
    for (const auto &[width, height] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-3, 4}}) {
        const QString path = Write(QStringLiteral("empty.bmp"), fixtures::BmpWithStatedSize(width, height));
        TQuarnBitmap bitmap = EarlierPicture();
        EXPECT_EQ(LoadGraphicByExt(path, bitmap), QStringLiteral("Invalid image size!")) << width << "x" << height;
        EXPECT_EQ(bitmap, EarlierPicture());
    }
    // Rows stored top-down (negative height) are a valid size.
    const QString path = Write(QStringLiteral("topdown.bmp"), fixtures::BmpWithStatedSize(4, -2));
    TQuarnBitmap bitmap;
    EXPECT_EQ(LoadBmpFile(path, bitmap), QString());
    // A stated height of -2 means two rows stored top-down, so the size comes out as 4x2.
    EXPECT_EQ(bitmap.size(), QSize(4, 2));
}

TEST_F(PictureLoading, JpegWhoseDataEndsEarlyKeepsThePicture)
{
    // A picture large enough that half of its data holds a part of the scan.
    const QImage large = fixtures::PatternPicture(64, 64);
    // A 64x64 picture at quality 90 is large enough that the first half of its bytes reaches into
    // the scan data.
    const QByteArray complete = EncodeJpeg(large, 90).Data;
    const QString path = Write(QStringLiteral("cut.jpg"), complete.left(complete.size() / 2));
    // The decoder must warn about the cut, or this test would not show that a file with a warning
    // still loads.
    ASSERT_FALSE(DecodeJpegFile(path).WarningText.isEmpty());
    TQuarnBitmap bitmap;
    EXPECT_EQ(LoadJpegFile(path, bitmap), QString());
    EXPECT_EQ(bitmap.size(), large.size());
}

TEST_F(PictureLoading, JpegHeaderWithoutWidthIsLibjpegsError)
{
    QByteArray data = JpegOfPicture();
    // The frame header (SOF0) holds the height and width after its length and precision.
    const qsizetype frame = data.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    // Bytes 7 and 8 after the marker hold the width, high byte first, so zeroing both states a
    // width of 0.
    data[frame + 7] = 0;
    data[frame + 8] = 0;
    const QString path = Write(QStringLiteral("w0.jpg"), data);
    TQuarnBitmap bitmap = EarlierPicture();
    // Only a non-empty error text and an unchanged bitmap are required, whatever libjpeg's
    // wording.
    EXPECT_FALSE(LoadJpegFile(path, bitmap).isEmpty());
    EXPECT_EQ(bitmap, EarlierPicture());
}

// Every loader with damaged data: an error text (raised by the EMF loader and the registry), and
// the earlier picture stays.
TEST_F(PictureLoading, DamagedFilesGiveAnErrorAndLeaveTheBitmap)
{
    struct TLoaderRow {
        const char *Extension;
        TPictureLoader Load;
        QByteArray Valid;
    };
    // Each row pairs an extension with its own loader and a valid file of that kind, which is then
    // damaged in five ways.
    const TLoaderRow loaders[] = {
        {"bmp", LoadBmpFile, fixtures::EncodeWithQt(Picture(), "bmp")},
        {"jpg", LoadJpegFile, JpegOfPicture()},
        {"jp2", LoadJpeg2000File, Jpeg2000OfPicture(true)},
        {"j2k", LoadJpeg2000File, Jpeg2000OfPicture(false)},
        {"gif", LoadGifFile, GifOfFourColours()},
        {"png", LoadPngFile, fixtures::EncodeWithQt(Picture(), "png")},
        {"ico", LoadIcoFile, fixtures::IcoFile({Picture()})},
        {"emf", LoadEmfFile, fixtures::EmfFile(QSize(20, 10), QRect(1, 1, 5, 5), Qt::blue)},
    };
    for (const TLoaderRow &loader : loaders) {
        // The PNG row gets JPEG bytes and every other row gets PNG bytes, so this data always
        // belongs to another kind. Zeroing the first 100 bytes keeps the file's length but wipes
        // its header.
        const std::pair<const char *, QByteArray> damaged[] = {
            {"header cut short", loader.Valid.left(12)},
            {"empty file", QByteArray()},
            {"another kind's data", loader.Valid.startsWith("\x89PNG") ? JpegOfPicture()
                                                                       : fixtures::EncodeWithQt(Picture(), "png")},
            {"random bytes", fixtures::RandomBytes(300, 7)},
            {"first 100 bytes zeroed", QByteArray(100, '\0') + loader.Valid.mid(100)},
        };
        for (const auto &[damage, data] : damaged) {
            const QString path = Write(QStringLiteral("damaged.") + QString::fromLatin1(loader.Extension), data);
            const std::string what = std::string(loader.Extension) + ", " + damage;
            // A loader may return its error or throw EInvalidGraphic. Either counts, as long as
            // the text is non-empty and the bitmap is still the earlier picture.
            auto check = [&](const std::function<QString(TQuarnBitmap &)> &load) {
                TQuarnBitmap bitmap = EarlierPicture();
                QString error;
                try {
                    error = load(bitmap);
                } catch (const EInvalidGraphic &raised) {
                    error = raised.Message();
                }
                EXPECT_FALSE(error.isEmpty()) << what;
                EXPECT_EQ(bitmap, EarlierPicture()) << what;
            };
            check([&](TQuarnBitmap &bitmap) { return loader.Load(path, bitmap); });
            check([&](TQuarnBitmap &bitmap) { return LoadGraphicByExt(path, bitmap); });
            check([&](TQuarnBitmap &bitmap) { return LoadGraphicRegistered(path, bitmap); });
            // Only the EMF loader and the registry raise; the others return the text.
            if (std::string(loader.Extension) != "emf") {
                TQuarnBitmap bitmap;
                EXPECT_NO_THROW(loader.Load(path, bitmap)) << what;
            } else {
                TQuarnBitmap bitmap;
                EXPECT_THROW(loader.Load(path, bitmap), EInvalidGraphic) << what;
            }
        }
    }
}

TEST_F(PictureLoading, AFileFarLargerThanTheMemoryLimitIsRefusedUnread)
{
    // Two megabytes of anything, under a limit of one kilobyte: no loader reads it.
    const QByteArray bulk = fixtures::RandomBytes(2 << 20, 3);
    // The scope lowers the limit to 1000 while this test runs. 2 << 20 is 2097152 bytes, so the
    // file size alone refuses every kind, and the text names that byte count.
    const fixtures::TPictureMemoryLimitScope limit(1000);
    const QString expected = QStringLiteral("File too large to load: %1 bytes").arg(bulk.size());
    for (const char *name : {"bulk.jpg", "bulk.png", "bulk.bmp", "bulk.gif", "bulk.jp2"}) {
        const QString path = Write(QString::fromLatin1(name), bulk);
        TQuarnBitmap bitmap = EarlierPicture();
        EXPECT_EQ(LoadGraphicByExt(path, bitmap), expected) << name;
        EXPECT_EQ(bitmap, EarlierPicture()) << name;
    }
    // The EMF loader throws the same text instead of returning it.
    const QString metafile = Write(QStringLiteral("bulk.emf"), bulk);
    TQuarnBitmap bitmap;
    try {
        LoadEmfFile(metafile, bitmap);
        ADD_FAILURE() << "no error raised";
    } catch (const EInvalidGraphic &error) {
        EXPECT_EQ(error.Message(), expected);
    }
}

TEST_F(PictureLoading, PictureAboveTheMemoryLimitIsAnErrorText)
{
    const QImage large = fixtures::PatternPicture(40, 30);
    fixtures::TJpeg2000Layout layout;
    layout.Width = 40;
    layout.Height = 30;
    layout.Components.resize(3);
    layout.Sample = [](int, int x, int y) { return (x + y) % 256; };
    // All four files describe 40 x 30 pixels. The expected text names those dimensions, not the
    // file size.
    const std::pair<const char *, QByteArray> cases[] = {
        {"large.jpg", EncodeJpeg(large, 90).Data},
        {"large.png", fixtures::EncodeWithQt(large, "png")},
        {"large.bmp", fixtures::EncodeWithQt(large, "bmp")},
        {"large.jp2", fixtures::EncodeJpeg2000(layout)},
    };
    // The limit is lowered only after the fixtures are encoded, so building them runs under the
    // normal limit.
    const fixtures::TPictureMemoryLimitScope limit(1000);
    for (const auto &[name, data] : cases) {
        const QString path = Write(QString::fromLatin1(name), data);
        TQuarnBitmap bitmap = EarlierPicture();
        EXPECT_EQ(LoadGraphicByExt(path, bitmap), QStringLiteral("Picture too large to load: 40 x 30 pixels")) << name;
        EXPECT_EQ(bitmap, EarlierPicture());
    }
    const QString metafile = Write(QStringLiteral("large.emf"),
                                   fixtures::EmfFile(QSize(40, 30), QRect(1, 1, 5, 5), Qt::blue));
    TQuarnBitmap bitmap;
    try {
        LoadEmfFile(metafile, bitmap);
        ADD_FAILURE() << "no error raised";
    } catch (const EInvalidGraphic &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Picture too large to load: 40 x 30 pixels"));
    }
}

TEST_F(PictureLoading, HugeHeadersAreRefusedBeforeDecoding)
{
    // Headers that claim 60000 x 60000 pixels over a few bytes of data.
    const QString bmp = Write(QStringLiteral("huge.bmp"), fixtures::BmpWithStatedSize(60000, 60000));
    TQuarnBitmap bitmap = EarlierPicture();
    EXPECT_EQ(LoadBmpFile(bmp, bitmap), QStringLiteral("Picture too large to load: 60000 x 60000 pixels"));

    QByteArray jpeg = JpegOfPicture();
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    // 60000 is 0xEA60, written high byte first as JPEG stores it. The two replaces set the height
    // at offset 5 and the width at offset 7 after the marker.
    const char side[] = {char(60000 >> 8), char(60000 & 0xFF)};
    jpeg.replace(frame + 5, 2, side, 2);
    jpeg.replace(frame + 7, 2, side, 2);
    const QString jpg = Write(QStringLiteral("huge.jpg"), jpeg);
    EXPECT_EQ(LoadJpegFile(jpg, bitmap), QStringLiteral("Picture too large to load: 60000 x 60000 pixels"));
    // The same bitmap went through both loads, so this also shows that the BMP refusal left it
    // untouched.
    EXPECT_EQ(bitmap, EarlierPicture());
}

TEST(EmfHeader, RecordChainMustReachTheEndRecordInsideTheData)
{
    const QByteArray valid = fixtures::EmfFile(QSize(100, 50), QRect(1, 1, 5, 5), Qt::blue);
    // Length counts the bytes up to the end of the end record, so data trailing after it leaves
    // Length at the valid size.
    const TEmfHeader header = ReadEmfHeader(valid);
    EXPECT_EQ(header.PixelSize, QSize(100, 50));
    EXPECT_EQ(header.Length, valid.size());
    // Data after the end record is not part of the metafile.
    EXPECT_EQ(ReadEmfHeader(valid + QByteArray(16, 'x')).Length, valid.size());

    QByteArray oversized = valid;
    // Byte 108 is where the first record after the 108-byte header starts, and that record's size
    // field begins 4 bytes later.
    oversized[108 + 4] = char(0xF0); // the first record after the header claims 240 bytes more
    QByteArray secondHeader = valid;
    // Record type 1 at that place makes the first record a second header.
    secondHeader[108] = 1;
    // The damaged forms are: the end record cut by 4 bytes, only the first 87 bytes, an oversized
    // first record, a second header, and 200 zero bytes. Each must throw EInvalidGraphic.
    const QByteArray damaged[] = {valid.left(valid.size() - 4), valid.left(87), oversized, secondHeader,
                                  QByteArray(200, '\0')};
    for (const QByteArray &data : damaged)
        EXPECT_THROW(ReadEmfHeader(data), EInvalidGraphic);
}

TEST_F(PictureLoading, MetafileDescriptionOutsideItsHeaderIsNotPassedOn)
{
    // libemf2svg reads the description wherever the header points; here past the header.
    QByteArray data = fixtures::EmfFile(QSize(100, 50), QRect(20, 10, 40, 20), QColor(0, 0, 200));
    const char description[] = {8, 0, 0, 0, char(0xF0), 0, 0, 0}; // 8 characters at offset 240
    // In the EMF header, offset 60 holds the description's character count followed by its offset,
    // both little-endian.
    data.replace(60, 8, description, 8);
    const QString path = Write(QStringLiteral("described.emf"), data);
    TQuarnBitmap bitmap;
    // The load must still succeed and draw the rectangle, so the misplaced description does not
    // stop the conversion.
    ASSERT_EQ(LoadEmfFile(path, bitmap), QString());
    EXPECT_EQ(bitmap.pixelColor(40, 20), QColor(0, 0, 200));
}

// The child process the metafile converter runs in.
TEST(EmfConverterProcess, GivesWhatTheChildWrote)
{
    // 1 << 20 is 1 MiB of output under a 2 MiB cap, so the parent has to drain the pipe while the
    // child is still writing, or the child would block.
    const QByteArray large = fixtures::RandomBytes(1 << 20, 11); // more than a pipe holds at once
    // The work function receives the write end as its argument and returns whether it succeeded.
    // The timeout here is 20 seconds.
    const auto result = detail::RunIsolated(
        [&](int output) { return detail::WriteAll(output, large.constData(), size_t(large.size())); },
        std::chrono::seconds(20), 2 << 20);
    EXPECT_EQ(result.Outcome, detail::TIsolatedOutcome::Done);
    EXPECT_EQ(result.Output, large);
}

TEST(EmfConverterProcess, ReportsFailureCrashHangAndFlood)
{
    using detail::TIsolatedOutcome;
    struct TCase {
        const char *Name;
        detail::TIsolatedWork Work;
        TIsolatedOutcome Outcome;
        int Code;
    };
    const QByteArray flood(3 << 20, 'x');
    // Failed comes from a false return, and Crashed carries the signal number in Code. TimedOut
    // comes from sleeping 30 s past the 300 ms limit, and TooLarge from 3 MiB against the 1 MiB
    // cap. Code stays 0 for every outcome except a crash.
    const TCase cases[] = {
        {"failure", [](int) { return false; }, TIsolatedOutcome::Failed, 0},
        {"segmentation fault", [](int) { std::raise(SIGSEGV); return true; }, TIsolatedOutcome::Crashed, SIGSEGV},
        {"abort", [](int) -> bool { std::abort(); }, TIsolatedOutcome::Crashed, SIGABRT},
        {"hang",
         [](int) {
             std::this_thread::sleep_for(std::chrono::seconds(30));
             return true;
         },
         TIsolatedOutcome::TimedOut, 0},
        {"flood", [&](int output) { return detail::WriteAll(output, flood.constData(), size_t(flood.size())); },
         TIsolatedOutcome::TooLarge, 0},
    };
    for (const TCase &test : cases) {
        const auto result = detail::RunIsolated(test.Work, std::chrono::milliseconds(300), 1 << 20);
        EXPECT_EQ(result.Outcome, test.Outcome) << test.Name;
        EXPECT_EQ(result.Code, test.Code) << test.Name;
        // No outcome other than Done hands back output, not even the part the flooding child
        // wrote.
        EXPECT_TRUE(result.Output.isEmpty()) << test.Name;
    }
}

TEST(EmfHeader, WindowsMetafilesAreRecognised)
{
    EXPECT_TRUE(IsWindowsMetafile(fixtures::PlaceableWmfFile()));
    // Dropping the first 22 bytes removes the placeable header, so a plain Windows metafile must
    // be recognised too. An EMF and 30 zero bytes must not be.
    EXPECT_TRUE(IsWindowsMetafile(fixtures::PlaceableWmfFile().mid(22)));
    EXPECT_FALSE(IsWindowsMetafile(fixtures::EmfFile(QSize(10, 10), QRect(1, 1, 2, 2), Qt::red)));
    EXPECT_FALSE(IsWindowsMetafile(QByteArray(30, '\0')));
}

} // namespace
