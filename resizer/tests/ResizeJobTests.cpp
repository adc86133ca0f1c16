/*
 * Tests TResizeJob against TFakeHost, which records the log lines, statuses, progress texts and
 * control states the job sets, while TMessageRecorder gathers the message boxes it raises. Each
 * test writes pictures into a temporary folder, lists them as the entries and the selection, runs
 * a batch or single job, and compares the log after the header and the files in the Output
 * subfolder. The host's OnProcessEvents and OnShowPicture hooks let a test act in the middle of a
 * job: abort it, throw from it or try to start another. The job objects are reused across runs to
 * show that each run reads the settings afresh and clears its own state.
 */
#include "FakeJobHost.h"
#include "JobFixtures.h"
#include "MessageRecorder.h"
#include "PictureSource.h"
#include "Resampler.h"
#include "ResizeJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <new>

using namespace scalewise;
using namespace scalewise::testing;
using quarn::MessageKind;
using quarn::TMessageRecorder;

namespace {

// Gives each test its own folder and a host whose log starts with two lines, so the tests can see
// whether a job adds its three-line header or leaves the log untouched.
class ResizeJobTest : public ::testing::Test {
protected:
    // A fatal check, so no test runs without a usable folder.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        Host.Folder = FDir.path();
        Host.Log = QStringList{"welcome", "site"};
    }

    QString PathOf(const QString &name) const { return FDir.filePath(name); }
    // Built with "/Output/" exactly as the job names its outputs, since the log lines are compared
    // as whole strings.
    QString OutputOf(const QString &name) const { return FDir.path() + QStringLiteral("/Output/") + name; }
    // p0.jpg ... p4.jpg, 20 x 20, all listed and selected.
    void ListFivePictures()
    {
        QStringList names;
        for (int at = 0; at < 5; ++at) {
            names << QStringLiteral("p%1.jpg").arg(at);
            // Fatal inside the loop, so a failed write stops the helper before the names are
            // listed.
            ASSERT_TRUE(WriteJpeg(PathOf(names.last()), 20, 20));
        }
        List(names);
    }
    // Entries and selection get the same names; tests that need a different selection change
    // Selected afterwards.
    void List(const QStringList &names)
    {
        Host.Entries = names;
        Host.Selected = names;
    }

    QTemporaryDir FDir;
    TFakeHost Host;
    // Gathers the message boxes raised while the test runs; its list is empty unless the job
    // complained.
    TMessageRecorder Messages;
};

} // namespace

// Mixes a real JPEG, text saved under a .jpg name and a PNG with an upper-case suffix. The text
// file fails to decode and counts as failed while the job goes on, and the PNG's output gets a
// lower-case ".jpg".
TEST_F(ResizeJobTest, BatchResizesEveryDecodablePictureAndLogsTheOthers)
{
    ASSERT_TRUE(WriteJpeg(PathOf("a.jpg"), 40, 30));
    ASSERT_TRUE(WriteBytes(PathOf("b.jpg"), "this is not a picture"));
    ASSERT_TRUE(GradientPicture(50, 20).save(PathOf("c.PNG")));
    List({"a.jpg", "b.jpg", "c.PNG"});

    TResizeJob job(Host);
    EXPECT_EQ(job.RunBatchJob(), JobEnd::Finished);

    ASSERT_GE(Host.Log.size(), 3);
    // The header is three entries: the blank-lines entry, the start line and an empty line.
    // LogAfterHeader leaves them out.
    EXPECT_EQ(Host.Log[0], QStringLiteral("\r\n\r\n")) << "the welcome text is cleared first";
    EXPECT_TRUE(Host.Log[1].endsWith(QStringLiteral(" NEW BATCH JOB STARTED")));
    EXPECT_EQ(Host.Log[2], QString());
    EXPECT_EQ(Host.LogAfterHeader(),
              (QStringList{QStringLiteral("File resized and saved as: ") + OutputOf("a.jpg"),
                           QStringLiteral("ERROR! Cannot open picture: ") + PathOf("b.jpg"),
                           QStringLiteral("File resized and saved as: ") + OutputOf("c.jpg"),
                           QStringLiteral("Pictures saved: 2, skipped: 0, failed: 1")}));
    // Every listed picture that exists becomes the current entry in turn, even when it then fails
    // to decode.
    EXPECT_EQ(Host.CurrentEntries, (QStringList{"a.jpg", "b.jpg", "c.PNG"}));
    // The duration is whole seconds with at most two decimals.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Batch job done in \\d+(\\.\\d{1,2})? sec$"))
                    .match(Host.Statuses.last()).hasMatch())
        << Host.Statuses.last().toStdString();
    EXPECT_TRUE(Host.ResizeEnabled);
    EXPECT_FALSE(Host.AbortEnabled);
    EXPECT_TRUE(Messages.Messages().empty());

    // Decrease by 2 (the default): 40 x 30 -> 20 x 15, 50 x 20 -> 25 x 10.
    EXPECT_EQ(QImage(OutputOf("a.jpg")).size(), QSize(20, 15));
    EXPECT_EQ(QImage(OutputOf("c.jpg")).size(), QSize(25, 10));
}

// Redoes the job's work here: decode, resample with filter 5 to 1.5 times the size (64 x 48 to 96
// x 72), and encode at quality 60. The job's file must equal that byte for byte, so the job adds
// no other step. Only the last suffix is replaced, and the filter name is appended before ".jpg".
TEST_F(ResizeJobTest, OutputIsTheResampledPictureEncodedAtTheChosenQuality)
{
    ASSERT_TRUE(WriteJpeg(PathOf("photo.final.jpeg"), 64, 48));
    List({"photo.final.jpeg"});
    Host.Settings.Mode = ResizeMode::IncreaseTimes;
    Host.Settings.Round = 1;
    Host.Settings.Zecimal = 5;
    Host.Settings.FilterIndex = 5; // Mitchell
    Host.Settings.Quality = 60;
    Host.Settings.AddFilterName = true;

    TResizeJob job(Host);
    job.RunBatchJob();

    const QImage source = DecodePictureByExtension(PathOf("photo.final.jpeg")).Image;
    // The target format must be the one the job resamples into, or the encoded bytes would differ.
    QImage expected(96, 72, QImage::Format_BGR888);
    quarn::ResampleGraphic(source, expected, quarn::FilterTable[5].Kernel, quarn::FilterTable[5].Support);
    QFile written(OutputOf("photo.final Mitchell.jpg"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), quarn::EncodeJpeg(expected, 60).Data);
}

// The GIF comes from a fixed byte table because Qt cannot write GIF, and the BMP has an alpha
// channel. SameSize forces 12 x 10 whatever the source's shape.
TEST_F(ResizeJobTest, GifAndBmpSourcesAreWrittenAsJpeg)
{
    ASSERT_TRUE(WriteBytes(PathOf("dot.gif"), TinyGif()));
    ASSERT_TRUE(GradientPicture(9, 9).convertToFormat(QImage::Format_ARGB32).save(PathOf("x.bmp")));
    List({"dot.gif", "x.bmp"});
    Host.Settings.Mode = ResizeMode::SameSize;
    Host.Settings.Width = 12;
    Host.Settings.Height = 10;

    TResizeJob job(Host);
    job.RunBatchJob();
    EXPECT_EQ(Host.LogAfterHeader().size(), 3);
    EXPECT_EQ(Host.Log.last(), QStringLiteral("Pictures saved: 2, skipped: 0, failed: 0"));
    const QImage dot(OutputOf("dot.jpg"));
    ASSERT_EQ(dot.size(), QSize(12, 10));
    // A loose red test at the centre, since JPEG output is lossy.
    EXPECT_GT(qRed(dot.pixel(5, 5)), 200);
    EXPECT_LT(qGreen(dot.pixel(5, 5)), 60);
    EXPECT_EQ(QImage(OutputOf("x.jpg")).size(), QSize(12, 10));
}

// An existing output is left alone and counted as skipped. The same job object with Overwrite
// turned on then replaces it, which shows the setting is read on each run.
TEST_F(ResizeJobTest, OverwritingOffLeavesTheExistingFileUntouched)
{
    ASSERT_TRUE(WriteJpeg(PathOf("a.jpg"), 40, 30));
    ASSERT_TRUE(QDir(FDir.path()).mkdir("Output"));
    ASSERT_TRUE(WriteBytes(OutputOf("a.jpg"), "keep me"));
    List({"a.jpg"});
    Host.Settings.Overwrite = false;

    TResizeJob job(Host);
    job.RunBatchJob();
    EXPECT_EQ(Host.LogAfterHeader(),
              (QStringList{QStringLiteral("WARNING! File already exists (not overwritten): ") + OutputOf("a.jpg"),
                           QStringLiteral("Pictures saved: 0, skipped: 1, failed: 0")}));
    QFile kept(OutputOf("a.jpg"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));

    Host.Settings.Overwrite = true;
    job.RunBatchJob();
    EXPECT_EQ(QImage(OutputOf("a.jpg")).size(), QSize(20, 15));
}

// The output path differs from the source path as text, yet the job still refuses it, so it
// compares the files the paths lead to.
TEST_F(ResizeJobTest, AnOutputThatIsThePictureItselfIsNeverWritten)
{
    // "Output" links back to the folder itself, so every output name leads to its own source.
    ASSERT_TRUE(WriteJpeg(PathOf("a.jpg"), 40, 30));
    ASSERT_TRUE(QFile::link(FDir.path(), PathOf("Output")));
    List({"a.jpg"});
    TResizeJob job(Host);
    job.RunBatchJob();
    EXPECT_EQ(Host.LogAfterHeader(),
              (QStringList{QStringLiteral("WARNING! The output file is the picture itself (not overwritten): ") +
                               OutputOf("a.jpg"),
                           QStringLiteral("Pictures saved: 0, skipped: 1, failed: 0")}));
    EXPECT_EQ(QImage(PathOf("a.jpg")).size(), QSize(40, 30));
}

// The exception leaves RunBatchJob, yet the controls are handed back: Resize on, Abort off, not
// busy, progress hidden and IsRunning false, and a later job can still start.
TEST_F(ResizeJobTest, AJobEndedByARaisedErrorGivesTheControlsBack)
{
    ListFivePictures();
    Host.OnProcessEvents = [](int round) {
        if (round == 2)
            throw std::bad_alloc();
    };
    TResizeJob job(Host);
    EXPECT_THROW(job.RunBatchJob(), std::bad_alloc);
    EXPECT_TRUE(Host.ResizeEnabled);
    EXPECT_FALSE(Host.AbortEnabled);
    EXPECT_FALSE(Host.Busy);
    EXPECT_EQ(Host.Progress.last(), QStringLiteral("-1/0")) << "the progress indicator is hidden";
    EXPECT_FALSE(job.IsRunning());
    Host.OnProcessEvents = nullptr;
    EXPECT_EQ(job.RunBatchJob(), JobEnd::Finished) << "the next job starts";
}

// Factor 1.0 with the default shrinking mode is refused with one message for the whole batch, not
// one per picture. Focus goes to the factor box, the job still counts as Finished, and all five
// pictures count as not processed.
TEST_F(ResizeJobTest, FactorOneIsRefusedOnceAndNothingIsWritten)
{
    ListFivePictures();
    Host.Settings.Round = 1;
    Host.Settings.Zecimal = 0;

    TResizeJob job(Host);
    EXPECT_EQ(job.RunBatchJob(), JobEnd::Finished);
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Kind, MessageKind::Error);
    EXPECT_EQ(Messages.Messages()[0].Text,
              QStringLiteral("Invalid \"x\" factor! (1)\r\nPlease choose a resize factor higher than 1."));
    EXPECT_TRUE(Host.FactorFocused);
    // The refusal itself writes no log line; the summary shows that nothing was done.
    EXPECT_EQ(Host.LogAfterHeader(),
              QStringList{QStringLiteral("Pictures saved: 0, skipped: 0, failed: 0, not processed: 5")});
    EXPECT_TRUE(QDir(FDir.path() + "/Output").isEmpty());
    EXPECT_TRUE(Host.Statuses.last().startsWith(QStringLiteral("Batch job done in ")));
}

// There is one event round before each picture, numbered from 1, so round 4 comes just before p3.
// Aborting there leaves three saved and two not processed, and p3 is never written.
TEST_F(ResizeJobTest, AbortTakesEffectBeforeTheNextPicture)
{
    ListFivePictures();
    TResizeJob job(Host);
    // "Abort" pressed while the third picture is being resized reaches the job when it next
    // processes events, before the fourth.
    Host.OnProcessEvents = [&](int round) {
        // Abort stays enabled through every event round of a running batch.
        EXPECT_TRUE(Host.AbortEnabled);
        if (round == 4)
            job.AbortJob();
    };
    job.RunBatchJob();

    const QStringList log = Host.LogAfterHeader();
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log[2], QStringLiteral("File resized and saved as: ") + OutputOf("p2.jpg"));
    EXPECT_EQ(log[3], QStringLiteral("Process aborted."));
    EXPECT_EQ(log[4], QStringLiteral("Pictures saved: 3, skipped: 0, failed: 0, not processed: 2"));
    EXPECT_FALSE(QFileInfo::exists(OutputOf("p3.jpg")));
    EXPECT_TRUE(Host.Statuses.contains(QStringLiteral("Process aborted.")));
    EXPECT_TRUE(Host.Statuses.last().startsWith(QStringLiteral("Batch job done in ")));
    EXPECT_FALSE(Host.AbortEnabled);
    // "0/5" to "3/5" are shown before the pictures that were reached; "-1/5" hides the indicator.
    EXPECT_EQ(Host.Progress, (QStringList{"0/5", "1/5", "2/5", "3/5", "-1/5"}));

    // The next job starts with the request cleared.
    Host.OnProcessEvents = nullptr;
    // The abort request does not carry over: all five pictures are processed, with p0 to p2
    // written again.
    job.RunBatchJob();
    EXPECT_EQ(Host.Log[Host.Log.size() - 2], QStringLiteral("File resized and saved as: ") + OutputOf("p4.jpg"));
    EXPECT_EQ(Host.Log.last(), QStringLiteral("Pictures saved: 5, skipped: 0, failed: 0"));
}

// An empty list stops before the header and leaves the log as it was. Listed but unselected
// pictures do start a job, which writes its header and an all-zero summary.
TEST_F(ResizeJobTest, EmptyListAndEmptySelection)
{
    TResizeJob job(Host);
    EXPECT_EQ(job.RunBatchJob(), JobEnd::NotStarted);
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Text, QStringLiteral("No pictures to process"));
    EXPECT_EQ(Host.Log, (QStringList{"welcome", "site"})) << "no header when the job does not start";
    EXPECT_TRUE(Host.ResizeEnabled);
    EXPECT_FALSE(Host.AbortEnabled);

    Messages.Clear();
    Host.Entries = {"a.jpg"};
    Host.Selected.clear();
    EXPECT_EQ(job.RunBatchJob(), JobEnd::Finished);
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Text, QStringLiteral("Please select the file(s) you want to resize!"));
    EXPECT_TRUE(Host.Log[1].endsWith(QStringLiteral(" NEW BATCH JOB STARTED")));
    EXPECT_EQ(Host.LogAfterHeader(), QStringList{QStringLiteral("Pictures saved: 0, skipped: 0, failed: 0")});
    EXPECT_TRUE(Host.Statuses.last().startsWith(QStringLiteral("Batch job done in ")));
}

// The second run appends another header and the same body. The bodies are compared from after each
// three-line header, so the start lines are not compared with each other.
TEST_F(ResizeJobTest, SecondJobAppendsAfterBlankLines)
{
    ASSERT_TRUE(WriteJpeg(PathOf("a.jpg"), 10, 10));
    List({"a.jpg"});
    TResizeJob job(Host);
    job.RunBatchJob();
    const qsizetype firstLength = Host.Log.size();
    job.RunBatchJob();
    ASSERT_EQ(Host.Log.size(), firstLength * 2);
    EXPECT_EQ(Host.Log[firstLength], QStringLiteral("\r\n\r\n"));
    EXPECT_EQ(Host.Log.mid(firstLength + 3), Host.Log.mid(3, firstLength - 3));
}

// A 3 x 3 picture divided by 10 gives 0 x 0 and is skipped. A 40 x 40 picture gives 4 x 4. The
// .tif holds a real JPEG but its suffix is refused, and the missing PNG fails too: 1 saved, 1
// skipped, 2 failed.
TEST_F(ResizeJobTest, PicturesThatCannotBeResizedAreLoggedAndTheJobGoesOn)
{
    ASSERT_TRUE(WriteJpeg(PathOf("a.jpg"), 3, 3));
    ASSERT_TRUE(WriteJpeg(PathOf("b.jpg"), 40, 40));
    ASSERT_TRUE(WriteJpeg(PathOf("c.tif"), 40, 40));
    List({"a.jpg", "b.jpg", "c.tif", "gone.png"});
    Host.Settings.Round = 10; // 3 x 3 / 10 -> 0 x 0

    TResizeJob job(Host);
    job.RunBatchJob();
    EXPECT_EQ(Host.LogAfterHeader(),
              (QStringList{QStringLiteral("WARNING! Target size too small (0 x 0): ") + PathOf("a.jpg"),
                           QStringLiteral("File resized and saved as: ") + OutputOf("b.jpg"),
                           QStringLiteral("ERROR! Cannot open picture: ") + PathOf("c.tif"),
                           QStringLiteral("ERROR! Cannot open picture: ") + PathOf("gone.png"),
                           QStringLiteral("Pictures saved: 1, skipped: 1, failed: 2")}));
    EXPECT_EQ(QImage(OutputOf("b.jpg")).size(), QSize(4, 4));
    EXPECT_FALSE(QFileInfo::exists(OutputOf("a.jpg")));
    // A name that is no longer in the folder does not become the current entry.
    EXPECT_FALSE(Host.CurrentEntries.contains(QStringLiteral("gone.png")));
}

// Worked from a 30 x 20 source: width 0 gives 0 x 0. Height -5 gives -5 × 30 / 20 = -7.5, shown as
// -8. Width 70000 gives 70000 × 20 / 30 = 46666.7, shown as 46667, which is too large for JPEG's
// 16-bit sides. The last two log lines are checked because the log grows with each run.
TEST_F(ResizeJobTest, ZeroNegativeAndHugeTargetSidesAreRefused)
{
    ASSERT_TRUE(WriteJpeg(PathOf("a.jpg"), 30, 20));
    List({"a.jpg"});
    TResizeJob job(Host);
    const struct {
        ResizeMode Mode;
        int WH;
        const char *Expected;
    } cases[] = {
        {ResizeMode::SameWidth, 0, "WARNING! Target size too small (0 x 0): "},
        {ResizeMode::SameHeight, -5, "WARNING! Target size too small (-8 x -5): "},
        {ResizeMode::SameWidth, 70000, "WARNING! Target size too large for a JPEG file (70000 x 46667): "},
    };
    for (const auto &c : cases) {
        Host.Settings.Mode = c.Mode;
        Host.Settings.WH = c.WH;
        job.RunBatchJob();
        EXPECT_EQ(Host.Log[Host.Log.size() - 2], QString::fromUtf8(c.Expected) + PathOf("a.jpg"));
        EXPECT_EQ(Host.Log.last(), QStringLiteral("Pictures saved: 0, skipped: 1, failed: 0"));
    }
    // Clearing the optional mode makes every picture a skip with its own warning.
    Host.Settings.Mode.reset();
    job.RunBatchJob();
    EXPECT_EQ(Host.Log[Host.Log.size() - 2], QStringLiteral("WARNING! No resize mode is chosen: ") + PathOf("a.jpg"));
    EXPECT_FALSE(QFileInfo::exists(OutputOf("a.jpg")));

    // One pixel from a larger side is a defined result.
    Host.Settings.Mode = ResizeMode::SameWidth;
    Host.Settings.WH = 1;
    job.RunBatchJob();
    // From 30 x 20, a width of 1 gives a height of 20 / 30 ≈ 0.67, which becomes 1, so the picture
    // is written at 1 x 1.
    EXPECT_EQ(QImage(OutputOf("a.jpg")).size(), QSize(1, 1));
}

// The square has both sides above the limit and is skipped as huge. The wide picture has only one
// side above it and is resized by 10.
TEST_F(ResizeJobTest, HugeGuardNeedsBothSidesAboveTheLimit)
{
    // Mostly flat pictures keep the fixture files small.
    const auto writeFlat = [&](const QString &name, int width, int height) {
        // Flat grey at quality 50 compresses well even at 10001 x 10001.
        QImage flat(width, height, QImage::Format_BGR888);
        flat.fill(Qt::gray);
        return WriteBytes(PathOf(name), quarn::EncodeJpeg(flat, 50).Data);
    };
    ASSERT_TRUE(writeFlat("square.jpg", 10001, 10001));
    ASSERT_TRUE(writeFlat("wide.jpg", 12000, 10));
    List({"square.jpg", "wide.jpg"});
    Host.Settings.Round = 10;

    TResizeJob job(Host);
    job.RunBatchJob();
    EXPECT_EQ(Host.LogAfterHeader(),
              (QStringList{QStringLiteral("WARNING! Huge image: ") + PathOf("square.jpg"),
                           QStringLiteral("File resized and saved as: ") + OutputOf("wide.jpg"),
                           QStringLiteral("Pictures saved: 1, skipped: 1, failed: 0")}));
}

// A folder in the output's place makes the save fail. The same text is shown as an error and
// logged, and the picture counts as failed. The Files filter leaves the blocking folder out, so
// any leftover file, hidden ones included, would show.
TEST_F(ResizeJobTest, SaveFailureIsReportedAndLogged)
{
    ASSERT_TRUE(WriteJpeg(PathOf("a.jpg"), 20, 20));
    // A folder where the output file should go makes the save fail.
    ASSERT_TRUE(QDir(FDir.path()).mkpath("Output/a.jpg"));
    List({"a.jpg"});
    TResizeJob job(Host);
    job.RunBatchJob();
    const QString message = QStringLiteral("Cannot save file as: ") + OutputOf("a.jpg");
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Kind, MessageKind::Error);
    EXPECT_EQ(Messages.Messages()[0].Text, message);
    EXPECT_EQ(Host.LogAfterHeader(), (QStringList{message, QStringLiteral("Pictures saved: 0, skipped: 0, failed: 1")}));
    EXPECT_TRUE(QFileInfo(OutputOf("a.jpg")).isDir());
    EXPECT_EQ(QDir(FDir.path() + "/Output").entryList(QDir::Files | QDir::Hidden).size(), 0)
        << "no temporary file is left behind";
}

// The single job resizes Host.Current, writes its own header and status, and never processes
// events, so Abort is never enabled.
TEST_F(ResizeJobTest, SingleJobResizesTheCurrentEntry)
{
    ASSERT_TRUE(WriteJpeg(PathOf("a.jpg"), 40, 40));
    List({"a.jpg"});
    Host.Current = "a.jpg";
    TResizeJob job(Host);
    EXPECT_EQ(job.RunSingleJob(), JobEnd::Finished);
    EXPECT_TRUE(Host.Log[1].endsWith(QStringLiteral(" RESIZING SINGLE IMAGE")));
    EXPECT_EQ(Host.LogAfterHeader(), (QStringList{QStringLiteral("File resized and saved as: ") + OutputOf("a.jpg"),
                                                  QStringLiteral("Pictures saved: 1, skipped: 0, failed: 0")}));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Job done in \\d+(\\.\\d{1,2})? sec$"))
                    .match(Host.Statuses.last()).hasMatch());
    EXPECT_EQ(Host.EventRounds, 0) << "the single job does not process events";
    EXPECT_FALSE(Host.AbortEnabled);
}

// A missing current file stops the job before the header, with the quoted path in the message. An
// empty current name gives its own message.
TEST_F(ResizeJobTest, SingleJobOnADeletedFileShowsTheMessageAndNoHeader)
{
    List({"gone.jpg"});
    Host.Current = "gone.jpg";
    TResizeJob job(Host);
    EXPECT_EQ(job.RunSingleJob(), JobEnd::NotStarted);
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Text,
              QStringLiteral("File \"") + PathOf("gone.jpg") + QStringLiteral("\" does not exist"));
    EXPECT_EQ(Host.Log, (QStringList{"welcome", "site"}));
    EXPECT_TRUE(Host.ResizeEnabled);

    Messages.Clear();
    Host.Current.clear();
    job.RunSingleJob();
    ASSERT_FALSE(Messages.Messages().empty());
    EXPECT_EQ(Messages.Messages().back().Text, QStringLiteral("No file specified!"));
}

// Progress is shown before each picture, the broken one included, and each event round already
// sees it. "-1/3" hides it afterwards.
TEST_F(ResizeJobTest, ProgressIsShownBeforeEachPictureAndHiddenAtTheEnd)
{
    ASSERT_TRUE(WriteJpeg(PathOf("a.jpg"), 20, 20));
    ASSERT_TRUE(WriteBytes(PathOf("b.jpg"), "broken"));
    ASSERT_TRUE(WriteJpeg(PathOf("c.jpg"), 20, 20));
    List({"a.jpg", "b.jpg", "c.jpg"});
    QStringList progressAtEvents;
    Host.OnProcessEvents = [&](int) { progressAtEvents << Host.Progress.last(); };
    TResizeJob job(Host);
    job.RunBatchJob();
    EXPECT_EQ(Host.Progress, (QStringList{"0/3", "1/3", "2/3", "-1/3"}));
    EXPECT_EQ(progressAtEvents, (QStringList{"0/3", "1/3", "2/3"})) << "shown before the window reacts";
}

// Within one job an output written by that job is never replaced; the later pictures keep
// their own extension in the output name.
TEST_F(ResizeJobTest, PicturesWithOneBaseNameAllKeepTheirOutputs)
{
    // All three map to "photo.jpg" first. The second and third find that name already written by
    // this job, log a warning naming it, and keep their own suffix: "photo.png.jpg" and
    // "photo.bmp.jpg".
    ASSERT_TRUE(WriteJpeg(PathOf("photo.jpg"), 40, 30));
    ASSERT_TRUE(GradientPicture(60, 20).save(PathOf("photo.png")));
    ASSERT_TRUE(GradientPicture(20, 60).save(PathOf("photo.bmp")));
    List({"photo.jpg", "photo.png", "photo.bmp"});
    const QString renamed = QStringLiteral("WARNING! Output name already used by this job, saved under another name: ");
    const QStringList expected = {
        QStringLiteral("File resized and saved as: ") + OutputOf("photo.jpg"),
        renamed + OutputOf("photo.jpg"),
        QStringLiteral("File resized and saved as: ") + OutputOf("photo.png.jpg"),
        renamed + OutputOf("photo.jpg"),
        QStringLiteral("File resized and saved as: ") + OutputOf("photo.bmp.jpg"),
        QStringLiteral("Pictures saved: 3, skipped: 0, failed: 0"),
    };

    TResizeJob job(Host);
    job.RunBatchJob();
    EXPECT_EQ(Host.LogAfterHeader(), expected);
    EXPECT_EQ(QImage(OutputOf("photo.jpg")).size(), QSize(20, 15));
    EXPECT_EQ(QImage(OutputOf("photo.png.jpg")).size(), QSize(30, 10));
    EXPECT_EQ(QImage(OutputOf("photo.bmp.jpg")).size(), QSize(10, 30));

    // The same batch again replaces the earlier run's outputs under the same names.
    Host.Log = QStringList{"welcome", "site"};
    // A new run starts with no names used, so it writes the same three names again and replaces
    // the earlier files; the folder still holds three files.
    job.RunBatchJob();
    EXPECT_EQ(Host.LogAfterHeader(), expected);
    EXPECT_EQ(QDir(FDir.path() + "/Output").entryList(QDir::Files).size(), 3);
    EXPECT_EQ(QImage(OutputOf("photo.jpg")).size(), QSize(20, 15));

    // Without overwriting, the earlier run's files are kept, each picture being refused.
    Host.Log = QStringList{"welcome", "site"};
    // With overwriting off, each picture is refused at "photo.jpg". None of them is renamed,
    // because only names the job actually wrote count as used.
    Host.Settings.Overwrite = false;
    ASSERT_TRUE(WriteBytes(OutputOf("photo.jpg"), "earlier run"));
    job.RunBatchJob();
    const QString exists = QStringLiteral("WARNING! File already exists (not overwritten): ");
    EXPECT_EQ(Host.LogAfterHeader(),
              (QStringList{exists + OutputOf("photo.jpg"), exists + OutputOf("photo.jpg"), exists + OutputOf("photo.jpg"),
                           QStringLiteral("Pictures saved: 0, skipped: 3, failed: 0")}));
    EXPECT_EQ(quarn::testing::ReadBytes(OutputOf("photo.jpg")), QByteArray("earlier run"));
}

// Three names are tried in turn. "photo.png.jpg" is taken by the second picture's own output, so
// the third picture gets " (2)" after any filter name and before ".jpg". The warning names the
// first name it tried.
TEST_F(ResizeJobTest, AnOutputNameTakenTwiceGetsTheNextFreeNumber)
{
    // "photo.png.jpg" writes "photo.png.jpg" itself, so "photo.png" needs a third name.
    ASSERT_TRUE(WriteJpeg(PathOf("photo.jpg"), 40, 30));
    ASSERT_TRUE(WriteJpeg(PathOf("photo.png.jpg"), 20, 20));
    ASSERT_TRUE(GradientPicture(60, 20).save(PathOf("photo.png")));
    List({"photo.jpg", "photo.png.jpg", "photo.png"});
    const struct {
        bool AddFilterName;
        const char *First, *Second, *Third;
    } cases[] = {
        {false, "photo.jpg", "photo.png.jpg", "photo.png (2).jpg"},
        {true, "photo B-Spline.jpg", "photo.png B-Spline.jpg", "photo.png B-Spline (2).jpg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Third);
        Host.Log = QStringList{"welcome", "site"};
        Host.Settings.AddFilterName = c.AddFilterName;
        // A new job for each case, so the names used in the first case do not carry into the
        // second.
        TResizeJob job(Host);
        job.RunBatchJob();
        EXPECT_EQ(Host.LogAfterHeader(),
                  (QStringList{QStringLiteral("File resized and saved as: ") + OutputOf(c.First),
                               QStringLiteral("File resized and saved as: ") + OutputOf(c.Second),
                               QStringLiteral("WARNING! Output name already used by this job, saved under another name: ") +
                                   OutputOf(c.First),
                               QStringLiteral("File resized and saved as: ") + OutputOf(c.Third),
                               QStringLiteral("Pictures saved: 3, skipped: 0, failed: 0")}));
        EXPECT_EQ(QImage(OutputOf(c.First)).size(), QSize(20, 15));
        EXPECT_EQ(QImage(OutputOf(c.Second)).size(), QSize(10, 10));
        EXPECT_EQ(QImage(OutputOf(c.Third)).size(), QSize(30, 10));
    }
}

// The single job on "photo.png" maps to "photo.jpg" and replaces the batch's file without renaming
// it. The 30 x 10 size shows the output came from the PNG.
TEST_F(ResizeJobTest, APictureResizedOnItsOwnFollowsTheOverwriteRuleOnly)
{
    // The names a batch wrote bind that batch alone: the single-picture job afterwards
    // replaces the batch's output of the same name.
    ASSERT_TRUE(WriteJpeg(PathOf("photo.jpg"), 40, 30));
    ASSERT_TRUE(GradientPicture(60, 20).save(PathOf("photo.png")));
    List({"photo.jpg", "photo.png"});
    TResizeJob job(Host);
    job.RunBatchJob();
    Host.Current = "photo.png";
    job.RunSingleJob();
    EXPECT_EQ(Host.Log[Host.Log.size() - 2], QStringLiteral("File resized and saved as: ") + OutputOf("photo.jpg"));
    EXPECT_EQ(QImage(OutputOf("photo.jpg")).size(), QSize(30, 10));
}

TEST_F(ResizeJobTest, AJpegWhoseDataEndsEarlyIsSavedWithAWarning)
{
    const QByteArray good = quarn::EncodeJpeg(GradientPicture(64, 48), 80).Data;
    // The position of the scan marker, where the compressed pixel data begins.
    const qsizetype scan = good.indexOf("\xFF\xDA");
    ASSERT_GT(scan, 0);
    // Keeps the headers and half of the scan data. For example, with the scan at 600 in 2000
    // bytes, 600 + 700 = 1300 bytes are kept.
    ASSERT_TRUE(WriteBytes(PathOf("cut.jpg"), good.left(scan + (good.size() - scan) / 2)));
    ASSERT_TRUE(WriteJpeg(PathOf("whole.jpg"), 64, 48));
    List({"cut.jpg", "whole.jpg"});

    TResizeJob job(Host);
    job.RunBatchJob();
    const QStringList log = Host.LogAfterHeader();
    ASSERT_EQ(log.size(), 4) << log.join('\n').toStdString();
    // The reason sits between the parentheses. The picture is still resized at full size, 64 x 48
    // to 32 x 24, and counts as saved, not failed.
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("WARNING! Picture data is damaged or ends early (")));
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("), resized as far as it could be read: ") + PathOf("cut.jpg")));
    EXPECT_EQ(log[1], QStringLiteral("File resized and saved as: ") + OutputOf("cut.jpg"));
    EXPECT_EQ(log[2], QStringLiteral("File resized and saved as: ") + OutputOf("whole.jpg")) << "a whole JPEG gets no warning";
    EXPECT_EQ(log[3], QStringLiteral("Pictures saved: 2, skipped: 0, failed: 0"));
    EXPECT_EQ(QImage(OutputOf("cut.jpg")).size(), QSize(32, 24));

    const TDecodedPicture cut = DecodePictureByExtension(PathOf("cut.jpg"));
    EXPECT_EQ(cut.Image.size(), QSize(64, 48));
    EXPECT_FALSE(cut.WarningText.isEmpty());
    EXPECT_TRUE(DecodePictureByExtension(PathOf("whole.jpg")).WarningText.isEmpty());
}

// Starting either job while one runs returns NotStarted and changes neither the log, the statuses
// nor the control states. One try is made during the batch's events and one while the single job
// shows its picture, so nestedTries ends at 2.
TEST_F(ResizeJobTest, AJobNeverStartsInsideARunningJob)
{
    ListFivePictures();
    TResizeJob job(Host);
    EXPECT_FALSE(job.IsRunning());
    int nestedTries = 0;
    const auto tryNested = [&] {
        ++nestedTries;
        EXPECT_TRUE(job.IsRunning());
        const QStringList log = Host.Log;
        const QStringList statuses = Host.Statuses;
        const bool resizeEnabled = Host.ResizeEnabled;
        const bool abortEnabled = Host.AbortEnabled;
        const bool busy = Host.Busy;
        EXPECT_EQ(job.RunBatchJob(), JobEnd::NotStarted);
        EXPECT_EQ(job.RunSingleJob(), JobEnd::NotStarted);
        // The refused start leaves the running job's window as it was.
        EXPECT_EQ(Host.Log, log);
        EXPECT_EQ(Host.Statuses, statuses);
        EXPECT_EQ(Host.ResizeEnabled, resizeEnabled);
        EXPECT_EQ(Host.AbortEnabled, abortEnabled);
        EXPECT_EQ(Host.Busy, busy);
        EXPECT_TRUE(job.IsRunning());
    };

    // F9 pressed while the batch processes events.
    Host.OnProcessEvents = [&](int round) {
        if (round == 2)
            tryNested();
    };
    EXPECT_EQ(job.RunBatchJob(), JobEnd::Finished);
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(Host.Log.filter(QStringLiteral(" NEW BATCH JOB STARTED")).size(), 1);
    EXPECT_EQ(Host.Log.last(), QStringLiteral("Pictures saved: 5, skipped: 0, failed: 0"));

    // A double-click reaching the single-picture job while it shows its picture.
    Host.OnProcessEvents = nullptr;
    Host.OnShowPicture = tryNested;
    Host.Current = "p0.jpg";
    EXPECT_EQ(job.RunSingleJob(), JobEnd::Finished);
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(nestedTries, 2);
}

// The counts are saved, skipped and failed. "not processed" appears only when the total exceeds
// their sum: 7 − (2 + 0 + 1) = 4.
TEST(JobSummary, CountsAndPicturesNotReached)
{
    const struct {
        TJobCounts Counts;
        int Total;
        const char *Expected;
    } cases[] = {
        {{3, 1, 0}, 4, "Pictures saved: 3, skipped: 1, failed: 0"},
        {{0, 0, 0}, 0, "Pictures saved: 0, skipped: 0, failed: 0"},
        {{2, 0, 1}, 7, "Pictures saved: 2, skipped: 0, failed: 1, not processed: 4"},
        {{0, 0, 0}, 5, "Pictures saved: 0, skipped: 0, failed: 0, not processed: 5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TResizeJob::SummaryLine(c.Counts, c.Total), QString::fromLatin1(c.Expected));
}
