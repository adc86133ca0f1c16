/*
 * Checks how LoadPreview turns a picture file into a bitmap that fits a box. A quality number
 * picks the resampling filter, and a picture that already fits comes back exactly as loaded. The
 * EXIF orientation turns the bitmap upright before it is fitted, transparent pixels end up on
 * white, and PictureSize keeps the size stored in the file. TPreviewPrefetcher is driven through
 * Prepare and then Take, which must hand back exactly what LoadPreview gives, and only for the
 * same path, box, quality and unchanged file. PlanPreparing's sizes, and the prefetcher's use of
 * them, are checked from a core count.
 */
#include "OrientedJpeg.h"
#include "PictureLoading.h"
#include "PreviewLoader.h"
#include "Resampler.h"
#include "SortlaneFixtures.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace sortlane;
using namespace sortlane::testing;

namespace {

// Gives each test a fresh temporary folder that is deleted with the fixture, so tests that reuse
// names such as a.jpg never see each other's files.
class PreviewTest : public ::testing::Test {
protected:
    // The assertion stops the test before any file is written when the temporary folder could not
    // be made.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    // Joins a name onto the temporary folder; the file need not exist, which the missing-file
    // cases rely on.
    QString Path(const char *name) const { return FDir.filePath(QString::fromUtf8(name)); }

    // What the resampler makes of the loaded picture with the filter called `name`.
    static QImage ResampledWith(const QString &path, QSize size, const char *name)
    {
        // Builds the expected bitmap without LoadPreview. An empty error text from
        // LoadGraphicRegistered means the load worked, the filter is looked up by name in
        // FilterTable, and the resampler fills a BGR888 target of exactly `size`. Comparing a
        // preview with this shows which filter its quality number chose.
        quarn::TQuarnBitmap source;
        EXPECT_TRUE(quarn::LoadGraphicRegistered(path, source).isEmpty());
        const quarn::ResamplingFilter &filter =
            quarn::FilterTable[static_cast<size_t>(quarn::FindFilter(QString::fromUtf8(name)))];
        QImage destination(size, QImage::Format_BGR888);
        quarn::ResampleBitmap(source, destination, filter.Kernel, filter.Support);
        return destination;
    }

    QTemporaryDir FDir;
};

} // namespace

// The box is 553 × 601. The width ratio 553/4000 = 0.13825 is smaller than 601/3000 ≈ 0.2, so the
// width limits, and 3000 × 0.13825 = 414.75 becomes 415: the height is rounded, not cut. Quality 5
// must give B-Spline and quality 6 Lanczos3. The last check makes sure the two filters really
// differ on this picture, so a wrong choice would be noticed.
TEST_F(PreviewTest, LargePictureIsResampledIntoTheBoxWithTheQualitysFilter)
{
    ASSERT_TRUE(WriteJpeg(Path("big.jpg"), 4000, 3000));
    const TPreview bSpline = LoadPreview(Path("big.jpg"), {553, 601}, 5);
    EXPECT_EQ(bSpline.PictureSize, QSize(4000, 3000));
    ASSERT_EQ(bSpline.Bitmap.size(), QSize(553, 415));
    EXPECT_EQ(bSpline.Bitmap, ResampledWith(Path("big.jpg"), {553, 415}, "B-Spline"));
    const TPreview lanczos = LoadPreview(Path("big.jpg"), {553, 601}, 6);
    EXPECT_EQ(lanczos.Bitmap, ResampledWith(Path("big.jpg"), {553, 415}, "Lanczos3"));
    EXPECT_NE(lanczos.Bitmap, bSpline.Bitmap);
}

TEST_F(PreviewTest, PictureThatFitsIsNeitherResampledNorEnlarged)
{
    // Besides a picture well inside the box, the sizes sit exactly on the box and on each of its
    // sides. So a size equal to the box counts as fitting, and a thin picture is not stretched
    // toward the box.
    const QSize sizes[] = {{400, 300}, {553, 601}, {553, 10}, {10, 601}};
    for (const QSize size : sizes) {
        ASSERT_TRUE(WriteJpeg(Path("small.jpg"), size.width(), size.height()));
        quarn::TQuarnBitmap loaded;
        // The file as the loader decodes it; a fitting preview must be this bitmap unchanged,
        // pixel for pixel.
        ASSERT_TRUE(quarn::LoadGraphicRegistered(Path("small.jpg"), loaded).isEmpty());
        const TPreview preview = LoadPreview(Path("small.jpg"), {553, 601}, 7);
        EXPECT_EQ(preview.PictureSize, size);
        EXPECT_EQ(preview.Bitmap, loaded);
    }
}

// Only the height is over the box: 601/1000 = 0.601 scales the width of 100 to 60.1, which becomes
// 60.
TEST_F(PreviewTest, OneSideTooLargeIsEnoughToResample)
{
    ASSERT_TRUE(WriteJpeg(Path("tall.jpg"), 100, 1000));
    const TPreview preview = LoadPreview(Path("tall.jpg"), {553, 601}, 1);
    EXPECT_EQ(preview.Bitmap.size(), QSize(60, 601));
}

// The .jfif file holds a valid JPEG yet is refused by its extension, so the kind comes from the
// name before the content is read. A bad header and a missing file both end as EInvalidGraphic.
TEST_F(PreviewTest, LoadFailuresAreRaised)
{
    ASSERT_TRUE(WriteJpeg(Path("photo.jfif"), 8, 8));
    ASSERT_TRUE(WriteBytes(Path("broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really", 16)));
    EXPECT_THROW(LoadPreview(Path("photo.jfif"), {100, 100}, 7), quarn::EUnknownGraphicExtension);
    EXPECT_THROW(LoadPreview(Path("broken.jpg"), {100, 100}, 7), quarn::EInvalidGraphic);
    EXPECT_THROW(LoadPreview(Path("missing.jpg"), {100, 100}, 7), quarn::EInvalidGraphic);
}

// The prepared preview must match a direct load bit for bit. A second Take of the same request
// finds nothing, because taking hands the entry over.
TEST_F(PreviewTest, PreparedPreviewIsTheSameAsALoad)
{
    ASSERT_TRUE(WriteJpeg(Path("a.jpg"), 900, 700));
    TPreviewPrefetcher prefetcher;
    prefetcher.Prepare(Path("a.jpg"), {300, 300}, 7);
    const std::optional<TPreview> prepared = prefetcher.Take(Path("a.jpg"), {300, 300}, 7);
    ASSERT_TRUE(prepared.has_value());
    const TPreview loaded = LoadPreview(Path("a.jpg"), {300, 300}, 7);
    EXPECT_EQ(prepared->Bitmap, loaded.Bitmap);
    EXPECT_EQ(prepared->PictureSize, loaded.PictureSize);
    // Taken once only.
    EXPECT_FALSE(prefetcher.Take(Path("a.jpg"), {300, 300}, 7).has_value());
}

// Each Take has its own Prepare just before it, so no case depends on an entry left over from the
// one before. A different quality, or a box one pixel wider, gets nothing. A file that fails to
// load, bad or missing, gives an empty result rather than an exception.
TEST_F(PreviewTest, PreparedPreviewIsNotUsedForOtherInputs)
{
    ASSERT_TRUE(WriteJpeg(Path("a.jpg"), 900, 700));
    ASSERT_TRUE(WriteBytes(Path("bad.jpg"), QByteArray("not a picture")));
    TPreviewPrefetcher prefetcher;
    prefetcher.Prepare(Path("a.jpg"), {300, 300}, 7);
    EXPECT_FALSE(prefetcher.Take(Path("a.jpg"), {300, 300}, 6).has_value());
    prefetcher.Prepare(Path("a.jpg"), {300, 300}, 7);
    EXPECT_FALSE(prefetcher.Take(Path("a.jpg"), {301, 300}, 7).has_value());
    prefetcher.Prepare(Path("bad.jpg"), {300, 300}, 7);
    EXPECT_FALSE(prefetcher.Take(Path("bad.jpg"), {300, 300}, 7).has_value());
    prefetcher.Prepare(Path("missing.jpg"), {300, 300}, 7);
    EXPECT_FALSE(prefetcher.Take(Path("missing.jpg"), {300, 300}, 7).has_value());
}

// b.jpg is written before a.jpg is removed and is then renamed over it, so the path now names a
// different file of another size. Take must see the change through the file stamp and decline the
// preview prepared from the old file.
TEST_F(PreviewTest, ChangedFileIsLoadedAgain)
{
    ASSERT_TRUE(WriteJpeg(Path("a.jpg"), 900, 700));
    TPreviewPrefetcher prefetcher;
    prefetcher.Prepare(Path("a.jpg"), {300, 300}, 7);
    // Another picture under the same name: a new file takes the name.
    ASSERT_TRUE(WriteJpeg(Path("b.jpg"), 600, 600));
    ASSERT_TRUE(QFile::remove(Path("a.jpg")));
    ASSERT_TRUE(QFile::rename(Path("b.jpg"), Path("a.jpg")));
    EXPECT_FALSE(prefetcher.Take(Path("a.jpg"), {300, 300}, 7).has_value());
}

// FileStampOf gives nothing for a missing path or for a folder. Size is the byte count, 3 for
// "abc", and rewriting the file with four bytes gives a stamp that compares unequal.
TEST_F(PreviewTest, FileStamp)
{
    EXPECT_FALSE(FileStampOf(Path("none")).has_value());
    EXPECT_FALSE(FileStampOf(FDir.path()).has_value());
    ASSERT_TRUE(WriteBytes(Path("x"), "abc"));
    const std::optional<TFileStamp> stamp = FileStampOf(Path("x"));
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->Size, 3);
    ASSERT_TRUE(WriteBytes(Path("x"), "abcd"));
    EXPECT_NE(FileStampOf(Path("x")), stamp);
}

// PlanPreparing(2) gives a capacity of 3 (see the plan table below), fewer than the five files.
// Waiting after each Prepare lets every preview finish in order, so the oldest are pushed out: p0
// is gone and the pending count sits at capacity. The newest, p4, is still there and matches a
// direct load.
TEST_F(PreviewTest, OldestPreparedPreviewGivesWay)
{
    const char *names[] = {"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"};
    for (const char *name : names)
        ASSERT_TRUE(WriteJpeg(Path(name), 200, 100));
    TPreviewPrefetcher prefetcher(PlanPreparing(2));
    ASSERT_LT(prefetcher.Capacity(), std::size(names));
    for (const char *name : names) {
        prefetcher.Prepare(Path(name), {50, 50}, 3);
        prefetcher.Wait();
    }
    EXPECT_EQ(prefetcher.PendingCount(), static_cast<int>(prefetcher.Capacity()));
    EXPECT_FALSE(prefetcher.Take(Path("p0.jpg"), {50, 50}, 3).has_value());
    const std::optional<TPreview> last = prefetcher.Take(Path("p4.jpg"), {50, 50}, 3);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->Bitmap, LoadPreview(Path("p4.jpg"), {50, 50}, 3).Bitmap);
}

// Quarter numbers are those of QuarterAt and QuadrantColours. For example, orientation 6 turns the
// picture a quarter clockwise: the stored bottom-left quarter (2) comes to the top left, and the
// stored top left (0) goes to the top right. The 64 × 32 picture then shows as 32 × 64. The 500 ×
// 500 box is large enough that no case is resampled.
TEST_F(PreviewTest, PicturesAreShownUprightByTheirOrientation)
{
    // The stored quarters seen at the top left and the top right for each EXIF orientation.
    struct TCase {
        quint16 Orientation;
        int TopLeft;
        int TopRight;
        bool Turned; // a quarter turn: the sides swap
    };
    const TCase cases[] = {
        {1, 0, 1, false}, // as stored
        {2, 1, 0, false}, // mirrored left to right
        {3, 3, 2, false}, // half a turn
        {4, 2, 3, false}, // mirrored top to bottom
        {5, 0, 2, true},  // mirrored along the main diagonal
        {6, 2, 0, true},  // a quarter turn clockwise
        {7, 3, 1, true},  // mirrored along the other diagonal
        {8, 1, 3, true},  // a quarter turn counter-clockwise
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE("orientation " + std::to_string(item.Orientation));
        ASSERT_TRUE(WriteBytes(Path("turned.jpg"), OrientedJpeg(64, 32, item.Orientation)));
        const TPreview preview = LoadPreview(Path("turned.jpg"), {500, 500}, 7);
        // PictureSize keeps the stored size even when the bitmap is turned, and the bitmap must be
        // BGR888 in every case.
        EXPECT_EQ(preview.PictureSize, QSize(64, 32)) << "the size stored in the file";
        EXPECT_EQ(preview.Bitmap.size(), item.Turned ? QSize(32, 64) : QSize(64, 32));
        EXPECT_EQ(preview.Bitmap.format(), QImage::Format_BGR888);
        EXPECT_EQ(QuarterAt(preview.Bitmap, 0), item.TopLeft);
        EXPECT_EQ(QuarterAt(preview.Bitmap, 1), item.TopRight);
    }
}

TEST_F(PreviewTest, TheUprightPictureIsWhatMustFitTheBox)
{
    struct TCase {
        QSize Stored;
        quint16 Orientation;
        QSize Shown;
    };
    const TCase cases[] = {
        // Turned, it fits: not resampled.
        {{300, 100}, 6, {100, 300}},
        // As stored it would fit; turned it is too tall.
        {{100, 300}, 8, {150, 50}},
        // Too large either way: fitted upright.
        {{400, 200}, 6, {150, 300}},
        {{400, 200}, 1, {150, 75}},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE("orientation " + std::to_string(item.Orientation));
        ASSERT_TRUE(WriteBytes(Path("turned.jpg"),
                               OrientedJpeg(item.Stored.width(), item.Stored.height(), item.Orientation)));
        const TPreview preview = LoadPreview(Path("turned.jpg"), {150, 300}, 7);
        EXPECT_EQ(preview.PictureSize, item.Stored);
        EXPECT_EQ(preview.Bitmap.size(), item.Shown);
        // The top-left colour is checked against what TurnUpright makes of a small quadrant
        // picture, using the transformation read from the file. So the preview and that helper
        // must agree in every case.
        EXPECT_EQ(QuarterAt(preview.Bitmap, 0), QuarterAt(TurnUpright(QuadrantPicture(8, 8),
                                                                      UprightTransformation(Path("turned.jpg"))), 0));
    }
}

// The prefetcher path must turn the picture upright too: 32 × 64 shown, 64 × 32 reported, and the
// same pixels as a direct load.
TEST_F(PreviewTest, PreparedPreviewIsUprightToo)
{
    ASSERT_TRUE(WriteBytes(Path("turned.jpg"), OrientedJpeg(64, 32, 6)));
    TPreviewPrefetcher prefetcher;
    prefetcher.Prepare(Path("turned.jpg"), {500, 500}, 7);
    const std::optional<TPreview> prepared = prefetcher.Take(Path("turned.jpg"), {500, 500}, 7);
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->Bitmap.size(), QSize(32, 64));
    EXPECT_EQ(prepared->PictureSize, QSize(64, 32));
    EXPECT_EQ(prepared->Bitmap, LoadPreview(Path("turned.jpg"), {500, 500}, 7).Bitmap);
}

// None of these carries an orientation: a JPEG without EXIF, an empty file, and two names that are
// never written, one of them not a JPEG by its extension. Each must give TransformationNone rather
// than fail.
TEST_F(PreviewTest, FilesWithoutAnOrientationAreNotTurned)
{
    ASSERT_TRUE(WriteJpeg(Path("plain.jpg"), 8, 8));
    ASSERT_TRUE(WriteBytes(Path("empty.jpg"), QByteArray()));
    for (const char *name : {"plain.jpg", "empty.jpg", "missing.jpg", "plain.j2k"})
        EXPECT_EQ(UprightTransformation(Path(name)), QImageIOHandler::TransformationNone) << name;
}

// LoadFailureInfo names only the file, not its folder. LoadFailureMessage puts the header, the
// path and the reason on lines joined by CR LF. A reason that already contains the path is not
// preceded by the path again, and an empty reason ends the message after the path.
TEST_F(PreviewTest, LoadFailureTextsNameTheFile)
{
    const QString path = QStringLiteral("/pictures/IMG_1.jpg");
    EXPECT_EQ(LoadFailureInfo(path), QStringLiteral("Cannot load IMG_1.jpg"));
    struct TCase {
        QString Reason;
        QString Message;
    };
    const TCase cases[] = {
        {QStringLiteral("Not a JPEG file"), QStringLiteral("Cannot load picture!\r\n") + path + QStringLiteral("\r\nNot a JPEG file")},
        {QStringLiteral("File does not exist: ") + path,
         QStringLiteral("Cannot load picture!\r\nFile does not exist: ") + path},
        {QString(), QStringLiteral("Cannot load picture!\r\n") + path},
    };
    for (const TCase &item : cases)
        EXPECT_EQ(LoadFailureMessage(path, item.Reason), item.Message);
}

// The table reads as LookAhead = the core count but at least 2, with WorkerLimit and Capacity one
// more. A count of 0, meaning unknown, behaves like 1; 16 cores give 16, 17 and 17.
TEST(PreparePlan, OneWorkerPerCoreWithTodaysThreeAsTheLeast)
{
    struct TCase {
        unsigned Cores;
        TPreparePlan Plan;
    };
    const TCase cases[] = {
        {0, {2, 3, 3}},    // unknown: as one core
        {1, {2, 3, 3}},
        {2, {2, 3, 3}},
        {3, {3, 4, 4}},
        {4, {4, 5, 5}},
        {16, {16, 17, 17}},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE("cores " + std::to_string(item.Cores));
        const TPreparePlan plan = PlanPreparing(item.Cores);
        EXPECT_EQ(plan.LookAhead, item.Plan.LookAhead);
        EXPECT_EQ(plan.WorkerLimit, item.Plan.WorkerLimit);
        EXPECT_EQ(plan.Capacity, item.Plan.Capacity);
        // The pictures asked for and the shown one's neighbour behind are kept together.
        EXPECT_GE(plan.Capacity, static_cast<size_t>(plan.LookAhead) + 1);
    }
}

// A plan is kept as given, here with a worker limit above the capacity. A prefetcher made without
// a plan follows the plan for this machine.
TEST(PreparePlan, ThePrefetcherFollowsItsPlan)
{
    const TPreparePlan plan{5, 7, 6};
    const TPreviewPrefetcher prefetcher(plan);
    EXPECT_EQ(prefetcher.LookAhead(), 5);
    EXPECT_EQ(prefetcher.WorkerLimit(), 7u);
    EXPECT_EQ(prefetcher.Capacity(), 6u);
    const TPreviewPrefetcher machine;
    EXPECT_EQ(machine.LookAhead(), PlanPreparingForThisMachine().LookAhead);
    EXPECT_EQ(machine.WorkerLimit(), PlanPreparingForThisMachine().WorkerLimit);
}

// PrepareInOrder reports how many previews it started: three, with the missing file skipped
// without stopping the rest. A second identical call starts none, and no more loads are running
// than the worker limit allows.
TEST_F(PreviewTest, PreparingInOrderSkipsMissingFilesAndPreparesTheRest)
{
    const char *names[] = {"n1.jpg", "missing.jpg", "n2.jpg", "n3.jpg"};
    for (const char *name : {"n1.jpg", "n2.jpg", "n3.jpg"})
        ASSERT_TRUE(WriteJpeg(Path(name), 300, 200));
    QStringList paths;
    for (const char *name : names)
        paths << Path(name);
    TPreviewPrefetcher prefetcher(PlanPreparing(4));
    EXPECT_EQ(prefetcher.PrepareInOrder(paths, {100, 100}, 7), 3);
    // Asked again, nothing new is started: the same files are under way or prepared.
    EXPECT_EQ(prefetcher.PrepareInOrder(paths, {100, 100}, 7), 0);
    EXPECT_LE(prefetcher.RunningCount(), static_cast<int>(prefetcher.WorkerLimit()));
    for (const char *name : {"n1.jpg", "n2.jpg", "n3.jpg"}) {
        SCOPED_TRACE(name);
        const std::optional<TPreview> prepared = prefetcher.Take(Path(name), {100, 100}, 7);
        ASSERT_TRUE(prepared.has_value());
        EXPECT_EQ(prepared->Bitmap, LoadPreview(Path(name), {100, 100}, 7).Bitmap);
    }
}

namespace {

// A picture of `size` whose pixels are all transparent red except an opaque blue oval inside a
// margin of a quarter of each side; the red is what a viewer must never show.
QImage TransparentOval(QSize size, QImage::Format format)
{
    // The background is red with zero alpha, so a loader that dropped alpha without laying the
    // picture on white would show red.
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(qRgba(255, 0, 0, 0));
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 255));
    painter.drawEllipse(QRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2));
    // The painter is ended before the image is converted or returned, so all drawing is finished
    // in it.
    painter.end();
    // Converting to Indexed8 keeps the transparency as a palette entry, which the test asserts
    // through hasAlphaChannel before saving.
    return format == QImage::Format_ARGB32 ? picture : picture.convertToFormat(format);
}

} // namespace

// Each picture is saved as PNG and loaded at qualities 1 and 7, once fitting and once shrunk: 400
// × 300 into 100 × 100 scales by 0.25 to 100 × 75. The result must lose its alpha and show white
// at the corners and edge middles and blue in the middle. The limits of 250 and 5 leave room for
// resampling to blur the colours slightly.
TEST_F(PreviewTest, TransparentPicturesAreLaidOnWhite)
{
    struct TCase {
        const char *Label;
        QImage::Format Format; // as saved: true colour with alpha, or a palette with a clear entry
        QSize Size;
        QSize Shown;
    };
    const QSize box(100, 100);
    const TCase cases[] = {
        {"alpha, fits", QImage::Format_ARGB32, {80, 60}, {80, 60}},
        {"alpha, fitted", QImage::Format_ARGB32, {400, 300}, {100, 75}},
        {"palette, fits", QImage::Format_Indexed8, {80, 60}, {80, 60}},
        {"palette, fitted", QImage::Format_Indexed8, {400, 300}, {100, 75}},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Label);
        const QImage picture = TransparentOval(item.Size, item.Format);
        ASSERT_TRUE(picture.hasAlphaChannel());
        ASSERT_TRUE(picture.save(Path("oval.png"), "PNG"));
        for (const int quality : {1, 7}) {
            SCOPED_TRACE("quality " + std::to_string(quality));
            const TPreview preview = LoadPreview(Path("oval.png"), box, quality);
            EXPECT_EQ(preview.PictureSize, item.Size);
            ASSERT_EQ(preview.Bitmap.size(), item.Shown);
            EXPECT_FALSE(preview.Bitmap.hasAlphaChannel());
            // Corners and edge middles lie outside the oval: white, not the hidden red.
            const int right = item.Shown.width() - 1;
            const int bottom = item.Shown.height() - 1;
            const QPoint outside[] = {{0, 0},         {right, 0},     {0, bottom},
                                      {right, bottom}, {right / 2, 0}, {0, bottom / 2}};
            for (const QPoint point : outside) {
                const QColor colour = preview.Bitmap.pixelColor(point);
                EXPECT_GE(colour.red(), 250) << point.x() << ',' << point.y();
                EXPECT_GE(colour.green(), 250) << point.x() << ',' << point.y();
                EXPECT_GE(colour.blue(), 250) << point.x() << ',' << point.y();
            }
            const QColor middle = preview.Bitmap.pixelColor(right / 2, bottom / 2);
            EXPECT_LE(middle.red(), 5);
            EXPECT_LE(middle.green(), 5);
            EXPECT_GE(middle.blue(), 250);
        }
    }
}

// A prepared transparent picture is laid on white the same way: its top-left pixel is exactly
// white, and the whole bitmap equals a direct load.
TEST_F(PreviewTest, APreparedTransparentPictureIsOnWhiteToo)
{
    ASSERT_TRUE(TransparentOval({60, 40}, QImage::Format_ARGB32).save(Path("oval.png"), "PNG"));
    TPreviewPrefetcher prefetcher;
    prefetcher.Prepare(Path("oval.png"), {100, 100}, 7);
    const std::optional<TPreview> prepared = prefetcher.Take(Path("oval.png"), {100, 100}, 7);
    ASSERT_TRUE(prepared.has_value());
    EXPECT_FALSE(prepared->Bitmap.hasAlphaChannel());
    EXPECT_EQ(prepared->Bitmap.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(prepared->Bitmap, LoadPreview(Path("oval.png"), {100, 100}, 7).Bitmap);
}
