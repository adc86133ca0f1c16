/*
 * Tests the resizer's picture pipeline, which prepares pictures ahead on workers. The tests cover
 * how many pictures are kept in flight and how many resample threads each one gets. A prepared
 * picture is handed out only once, only for the same settings, and only while its file is
 * unchanged, and its bytes equal those made on the job's own thread. The last test runs each batch
 * scenario twice through TResizeJob on a fake host, with one picture in flight and then with
 * three. It records the log, statuses, messages, progress, previews and output folder of each run
 * and requires the two runs to match.
 */
#include "FakeJobHost.h"
#include "JobFixtures.h"
#include "MessageRecorder.h"
#include "ResizeJob.h"
#include "ResizePipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace scalewise;
using namespace scalewise::testing;
using quarn::testing::ReadBytes;
using quarn::TMessageRecorder;

namespace {

// Settings shared by the tests. With DecreaseTimes and Round 2, each side is halved, as the tests
// expect: 10x10 gives 5x5 and 40x40 gives 20x20.
TResizeSettings HalvingSettings()
{
    TResizeSettings settings;
    settings.Mode = ResizeMode::DecreaseTimes;
    settings.Round = 2;
    settings.Zecimal = 0;
    settings.Quality = 80;
    return settings;
}

// Reads the bytes as JPEG. Empty or undecodable bytes give a null image, whose size matches none
// of the sizes the tests expect.
QSize SizeOfJpeg(const QByteArray &bytes)
{
    return QImage::fromData(bytes, "JPEG").size();
}

} // namespace

TEST(PipelinePlan, KeepsThreadsWithinTheCoresAndFewPicturesInFlight)
{
    // Each Expected pair reads as pictures in flight, then resample threads per picture. With none
    // requested, the count in flight is the core count capped at 4, and a zero core count counts
    // as one. Each picture then gets the cores divided by that count, but at least one: 6 cores
    // give 4 in flight at 6/4 = 1 thread, and 8 cores give 4 at 2.
    const struct {
        unsigned Cores;
        int Requested;
        TPipelinePlan Expected;
    } cases[] = {
        {0, 0, {1, 1}},  // unknown: one core
        {1, 0, {1, 1}},
        {2, 0, {2, 1}},
        {3, 0, {3, 1}},
        {4, 0, {4, 1}},
        {6, 0, {4, 1}},
        {8, 0, {4, 2}},
        {16, 0, {4, 4}},
        {2, 3, {3, 1}},  // more in flight than cores: still one thread each
        {8, 1, {1, 8}},
        {8, 2, {2, 4}},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(::testing::Message() << item.Cores << " cores, " << item.Requested << " requested");
        EXPECT_EQ(PlanPipeline(item.Cores, item.Requested), item.Expected);
    }
    // Only the unrequested plan is bound by the core count; the {2, 3} case above shows a request
    // may exceed it. Zero cores is left out because its {1, 1} plan uses more than zero cores.
    for (unsigned cores = 1; cores <= 64; ++cores) {
        const TPipelinePlan plan = PlanPipeline(cores);
        EXPECT_LE(plan.PicturesInFlight * plan.ResampleThreads, static_cast<int>(cores)) << cores;
        EXPECT_GE(plan.PicturesInFlight, 1);
        EXPECT_LE(plan.PicturesInFlight, 4);
    }
}

TEST(PicturePipeline, GivesThePictureAskedForWithTheSettingsAskedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteJpeg(dir.filePath("a.jpg"), 10, 10));
    ASSERT_TRUE(WriteJpeg(dir.filePath("b.jpg"), 20, 20));
    const QStringList paths{dir.filePath("a.jpg"), dir.filePath("b.jpg")};
    const TResizeSettings settings = HalvingSettings();
    TResizeSettings other = settings;
    other.Quality = 50;

    // Two pictures in flight with one resample thread each, writing under the Output folder.
    TPicturePipeline pipeline({2, 1}, dir.filePath("Output/"));
    pipeline.PrepareFrom(paths, 0, settings);
    // Take is called without Wait, so it must return a's result even if a's worker is still
    // running.
    const std::optional<TPreparedPicture> a = pipeline.Take(paths[0], settings);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Decoded.Image.size(), QSize(10, 10));
    ASSERT_TRUE(a->OutputBytes);
    EXPECT_EQ(SizeOfJpeg(*a->OutputBytes), QSize(5, 5));
    EXPECT_FALSE(pipeline.Take(paths[0], settings)) << "given out once";
    // b was prepared with quality 80, so asking for it with quality 50 finds no match.
    EXPECT_FALSE(pipeline.Take(paths[1], other)) << "prepared for other settings";
    // A path never passed to PrepareFrom has nothing prepared.
    EXPECT_FALSE(pipeline.Take(dir.filePath("missing.jpg"), settings));
    pipeline.PrepareFrom(paths, 1, other); // left under way: the destructor waits for it
}

// The bytes made on a worker are those the job's own thread would make, whatever the number of
// resample threads.
TEST(PicturePipeline, PreparedBytesAreThoseMadeOnTheSpot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("p.png");
    ASSERT_TRUE(GradientPicture(333, 211).save(path));
    TResizeSettings settings = HalvingSettings();
    settings.Zecimal = 5;
    settings.FilterIndex = 6;
    // The bytes must not depend on the thread count, so one thread and three threads are both
    // checked against the same on-the-spot result.
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        const TPreparedPicture prepared = PreparePicture(path, settings, {dir.filePath("Output/"), threads});
        ASSERT_EQ(prepared.Verdict, PreparedVerdict::Resizable);
        ASSERT_TRUE(prepared.OutputBytes);
        // The on-the-spot route decodes by extension, classifies to get the target size, then
        // resizes and encodes on this thread. Its bytes must equal the worker's bytes exactly.
        const TPreparedPicture checked = ClassifyPicture(DecodePictureByExtension(path), settings);
        const TEncodedOutput onTheSpot = ResizeAndEncode(checked.Decoded.Image, checked.Target, settings, path);
        ASSERT_TRUE(onTheSpot.Succeeded());
        EXPECT_EQ(*prepared.OutputBytes, onTheSpot.Data);
    }
}

// With overwriting off, a picture whose output is already there is only decoded and checked.
TEST(PicturePipeline, AnExistingOutputSparesTheResizingOnlyWhenOverwritingIsOff)
{
    // Only overwrite off with an output present leaves OutputBytes empty. The verdict stays
    // Resizable in all three cases, so the skip itself is decided later by the job, not here.
    const struct {
        bool Overwrite;
        bool OutputExists;
        bool BytesMade;
    } cases[] = {
        {false, true, false},
        {false, false, true},
        {true, true, true},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(::testing::Message() << "overwrite " << item.Overwrite << ", exists " << item.OutputExists);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Output is created first so that the earlier output can be written into it.
        ASSERT_TRUE(QDir(dir.path()).mkpath("Output"));
        ASSERT_TRUE(WriteJpeg(dir.filePath("p.jpg"), 30, 30));
        if (item.OutputExists) {
            ASSERT_TRUE(WriteBytes(dir.filePath("Output/p.jpg"), "earlier output"));
        }
        TResizeSettings settings = HalvingSettings();
        settings.Overwrite = item.Overwrite;
        const TPreparedPicture prepared =
            PreparePicture(dir.filePath("p.jpg"), settings, {dir.filePath("Output/"), 1});
        EXPECT_EQ(prepared.Verdict, PreparedVerdict::Resizable);
        EXPECT_EQ(prepared.OutputBytes.has_value(), item.BytesMade);
    }
}

// A picture prepared ahead is used only while its file is still the one that was read: one that
// appears, is replaced or vanishes in the meantime is left to the caller, who reads it again.
TEST(PicturePipeline, NothingIsGivenWhenTheFileChangedMeanwhile)
{
    // Each Change runs after preparation has finished. Only the unchanged file may be handed out,
    // and it must be the 10x10 picture that was read.
    const struct {
        const char *Name;
        bool Exists;
        std::function<void(const QString &path)> Change;
        bool Given;
    } cases[] = {
        {"unchanged", true, [](const QString &) {}, true},
        {"appears", false, [](const QString &path) { ASSERT_TRUE(WriteJpeg(path, 30, 30)); }, false},
        {"replaced", true,
         [](const QString &path) {
             // The replacement is written beside the file and renamed over it, so the path ends up
             // naming a different, 40x40 file.
             ASSERT_TRUE(WriteJpeg(path + QStringLiteral(".new"), 40, 40));
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(path + QStringLiteral(".new"), path));
         },
         false},
        {"vanishes", true, [](const QString &path) { ASSERT_TRUE(QFile::remove(path)); }, false},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("p.jpg"));
        if (item.Exists) {
            ASSERT_TRUE(WriteJpeg(path, 10, 10));
        }
        const TResizeSettings settings = HalvingSettings();
        TPicturePipeline pipeline({1, 1}, dir.filePath("Output/"));
        pipeline.PrepareFrom({path}, 0, settings);
        // Waiting first makes every change happen after the worker has read the file.
        pipeline.Wait();
        item.Change(path);
        const std::optional<TPreparedPicture> prepared = pipeline.Take(path, settings);
        EXPECT_EQ(prepared.has_value(), item.Given);
        if (prepared) {
            EXPECT_EQ(prepared->Decoded.Image.size(), QSize(10, 10));
        }
    }
}

namespace {

// What a batch showed and left behind, with the folder's own path replaced so that runs in
// different folders compare.
struct TBatchRecord {
    // RunBatch drops the log's first three lines.
    QStringList Log;      // without the time-stamp header
    // The last status holds the elapsed time, which differs from run to run.
    QStringList Statuses; // without the elapsed-time status
    QStringList Messages;
    QStringList Progress;
    QStringList Previews;
    QStringList CurrentEntries;
    // Keyed by file name in sorted order, so the key lists of two runs compare directly.
    QMap<QString, QByteArray> Outputs; // name in the output folder -> bytes
};

// One batch's folder, host and job, for a case to set up.
struct TBatchRun {
    QTemporaryDir Dir;
    TFakeHost Host;
    // The job is given Host, so Host must be declared, and therefore constructed, before Job.
    TResizeJob Job{Host};

    QString PathOf(const QString &name) const { return Dir.filePath(name); }
    void WritePictures(const QStringList &names, int width, int height)
    {
        for (const QString &name : names)
            ASSERT_TRUE(WriteJpeg(PathOf(name), width, height));
    }
    // Every listed picture is also selected, so the batch takes all of them.
    void List(const QStringList &names)
    {
        Host.Entries = names;
        Host.Selected = names;
    }
};

// Each line is taken by value, so replace rewrites the copy and the input list is left unchanged.
QStringList WithoutFolder(const QStringList &lines, const QString &folder)
{
    QStringList result;
    for (QString line : lines)
        result << line.replace(folder, QStringLiteral("<folder>"));
    return result;
}

// Builds a fresh folder, fake host and job for each call, so the two runs of a case share nothing.
// The host gets the halving settings and the requested number in flight before the case's own
// set-up, so a case may override either.
TBatchRecord RunBatch(int picturesInFlight, const std::function<void(TBatchRun &run)> &setUp)
{
    TBatchRun run;
    EXPECT_TRUE(run.Dir.isValid());
    run.Host.Folder = run.Dir.path();
    run.Host.Settings = HalvingSettings();
    run.Job.SetPicturesInFlight(picturesInFlight);
    setUp(run);
    // The recorder is created before the job runs and read after it.
    TMessageRecorder messages;
    // Every case must end as Finished, including the aborted and stopped ones.
    EXPECT_EQ(run.Job.RunBatchJob(), JobEnd::Finished);

    TBatchRecord record;
    const QString folder = run.Dir.path();
    record.Log = WithoutFolder(run.Host.Log.mid(3), folder);
    // The final status must be the completion line before it is dropped from the comparison.
    EXPECT_TRUE(run.Host.Statuses.last().startsWith(QStringLiteral("Batch job done in ")));
    record.Statuses = WithoutFolder(run.Host.Statuses.mid(0, run.Host.Statuses.size() - 1), folder);
    for (const TMessageRecorder::TMessage &message : messages.Messages())
        record.Messages << QString::number(static_cast<int>(message.Kind)) + u' ' + message.Text;
    record.Messages = WithoutFolder(record.Messages, folder);
    record.Progress = run.Host.Progress;
    record.Previews = run.Host.Previews;
    record.CurrentEntries = run.Host.CurrentEntries;
    const QDir outputs(folder + QStringLiteral("/Output"));
    // Hidden and system files are listed too, so no file written into Output escapes the
    // comparison.
    for (const QString &name : outputs.entryList(QDir::Files | QDir::Hidden | QDir::System))
        record.Outputs[name] = ReadBytes(outputs.filePath(name));
    return record;
}

struct TBatchCase {
    const char *Name;
    std::function<void(TBatchRun &run)> SetUp;
    // Compared against the last log line of the one-at-a-time run.
    const char *Summary; // the log's last line
    // What the one-by-one run must show besides; empty when the summary says enough.
    std::function<void(const TBatchRecord &record)> Check;
};

std::vector<TBatchCase> BatchCases()
{
    const QStringList five{"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"};
    return {
        {"mixed kinds",
         [](TBatchRun &run) {
             ASSERT_TRUE(WriteJpeg(run.PathOf("a.jpg"), 40, 30));
             ASSERT_TRUE(GradientPicture(31, 17).save(run.PathOf("b.png")));
             ASSERT_TRUE(GradientPicture(25, 44).save(run.PathOf("c.bmp")));
             ASSERT_TRUE(WriteBytes(run.PathOf("d.gif"), TinyGif()));
             // Same width at 12: the 25x44 BMP becomes 12 wide and 44 * 12 / 25 = 21.12, so 21
             // high. Every output is named by its base name with .jpg.
             run.Host.Settings.Mode = ResizeMode::SameWidth;
             run.Host.Settings.WH = 12;
             run.List({"a.jpg", "b.png", "c.bmp", "d.gif"});
         },
         "Pictures saved: 4, skipped: 0, failed: 0",
         [](const TBatchRecord &record) {
             EXPECT_EQ(record.Outputs.keys(), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
             EXPECT_EQ(SizeOfJpeg(record.Outputs.value("c.jpg")), QSize(12, 21));
         }},
        {"a picture that fails to decode",
         [](TBatchRun &run) {
             run.WritePictures({"a.jpg", "c.jpg"}, 20, 20);
             // Text under picture extensions fails to decode. The two failures are counted and the
             // batch continues with c.jpg.
             ASSERT_TRUE(WriteBytes(run.PathOf("b.jpg"), "this is not a picture"));
             ASSERT_TRUE(WriteBytes(run.PathOf("d.png"), "nor is this"));
             run.List({"a.jpg", "b.jpg", "c.jpg", "d.png"});
         },
         "Pictures saved: 2, skipped: 0, failed: 2",
         [](const TBatchRecord &record) {
             EXPECT_TRUE(record.Log.contains("ERROR! Cannot open picture: <folder>/b.jpg"));
         }},
        {"abort after the second picture",
         [five](TBatchRun &run) {
             run.WritePictures(five, 20, 20);
             run.List(five);
             // The host calls this on each event round. Aborting on round 3 leaves p0 and p1
             // written and the other three reported as not processed.
             run.Host.OnProcessEvents = [&run](int round) {
                 if (round == 3)
                     run.Job.AbortJob();
             };
         },
         "Pictures saved: 2, skipped: 0, failed: 0, not processed: 3",
         [](const TBatchRecord &record) {
             EXPECT_EQ(record.Outputs.keys(), (QStringList{"p0.jpg", "p1.jpg"}));
             EXPECT_EQ(record.Log[2], QStringLiteral("Process aborted."));
         }},
        {"overwrite off with outputs already there",
         [five](TBatchRun &run) {
             run.WritePictures(five, 20, 20);
             run.List(five);
             ASSERT_TRUE(QDir(run.Dir.path()).mkpath("Output"));
             ASSERT_TRUE(WriteBytes(run.PathOf("Output/p1.jpg"), "earlier p1"));
             ASSERT_TRUE(WriteBytes(run.PathOf("Output/p3.jpg"), "earlier p3"));
             // The existing p1 and p3 outputs are kept unchanged and counted as skipped, and the
             // other three are saved.
             run.Host.Settings.Overwrite = false;
         },
         "Pictures saved: 3, skipped: 2, failed: 0",
         [](const TBatchRecord &record) {
             EXPECT_EQ(record.Outputs.value("p1.jpg"), QByteArray("earlier p1"));
             EXPECT_EQ(record.Outputs.value("p3.jpg"), QByteArray("earlier p3"));
         }},
        {"sources that map to one output name",
         [](TBatchRun &run) {
             ASSERT_TRUE(WriteJpeg(run.PathOf("x.jpg"), 20, 20));
             ASSERT_TRUE(GradientPicture(30, 30).save(run.PathOf("x.png")));
             ASSERT_TRUE(GradientPicture(40, 40).save(run.PathOf("x.bmp")));
             // x.jpg takes x.jpg, so the later sources get their full names plus .jpg: x.png.jpg
             // at 30 / 2 = 15 and x.bmp.jpg at 40 / 2 = 20.
             run.List({"x.jpg", "x.png", "x.bmp"});
         },
         "Pictures saved: 3, skipped: 0, failed: 0",
         [](const TBatchRecord &record) {
             EXPECT_EQ(SizeOfJpeg(record.Outputs.value("x.jpg")), QSize(10, 10));
             EXPECT_EQ(SizeOfJpeg(record.Outputs.value("x.png.jpg")), QSize(15, 15));
             EXPECT_EQ(SizeOfJpeg(record.Outputs.value("x.bmp.jpg")), QSize(20, 20));
         }},
        // x.jpg's output is there from an earlier run, so both x pictures are skipped; y.png,
        // sent to another name by y.jpg's output of this run, is resized after all even where
        // its worker found that output and left the resizing to the job.
        {"one output name with overwrite off",
         [](TBatchRun &run) {
             ASSERT_TRUE(WriteJpeg(run.PathOf("x.jpg"), 20, 20));
             ASSERT_TRUE(GradientPicture(30, 30).save(run.PathOf("x.png")));
             ASSERT_TRUE(WriteJpeg(run.PathOf("y.jpg"), 20, 20));
             ASSERT_TRUE(GradientPicture(36, 36).save(run.PathOf("y.png")));
             ASSERT_TRUE(QDir(run.Dir.path()).mkpath("Output"));
             ASSERT_TRUE(WriteBytes(run.PathOf("Output/x.jpg"), "earlier x"));
             run.Host.Settings.Overwrite = false;
             run.List({"x.jpg", "x.png", "y.jpg", "y.png"});
         },
         "Pictures saved: 2, skipped: 2, failed: 0",
         [](const TBatchRecord &record) {
             EXPECT_EQ(record.Outputs.value("x.jpg"), QByteArray("earlier x"));
             // y.png is 36x36, so halving gives 18x18.
             EXPECT_EQ(SizeOfJpeg(record.Outputs.value("y.png.jpg")), QSize(18, 18));
         }},
        {"settings changed from the third picture on",
         [five](TBatchRun &run) {
             run.WritePictures(five, 40, 40);
             run.List(five);
             // From round 3, p2 to p4 use Round 4, which takes 40 down to 10. Pictures prepared
             // ahead under the old settings must therefore not be used for them.
             run.Host.OnProcessEvents = [&run](int round) {
                 if (round == 3) {
                     run.Host.Settings.Round = 4;
                     run.Host.Settings.Quality = 40;
                     run.Host.Settings.FilterIndex = 0;
                 }
             };
         },
         "Pictures saved: 5, skipped: 0, failed: 0",
         [](const TBatchRecord &record) {
             const QSize expected[] = {{20, 20}, {20, 20}, {10, 10}, {10, 10}, {10, 10}};
             for (int at = 0; at < 5; ++at)
                 EXPECT_EQ(SizeOfJpeg(record.Outputs.value(QStringLiteral("p%1.jpg").arg(at))), expected[at]) << at;
         }},
        {"a source deleted just before its turn",
         [five](TBatchRun &run) {
             run.WritePictures(five, 20, 20);
             run.List(five);
             run.Host.OnProcessEvents = [&run](int round) {
                 if (round == 3) {
                     // p2 disappears after it may already have been prepared. It must be reported
                     // as failing to open, not saved from the earlier read.
                     ASSERT_TRUE(QFile::remove(run.PathOf("p2.jpg")));
                 }
             };
         },
         "Pictures saved: 4, skipped: 0, failed: 1",
         [](const TBatchRecord &record) {
             EXPECT_TRUE(record.Log.contains("ERROR! Cannot open picture: <folder>/p2.jpg"));
             EXPECT_FALSE(record.Outputs.contains("p2.jpg"));
         }},
        {"a source replaced just before its turn",
         [five](TBatchRun &run) {
             run.WritePictures(five, 20, 20);
             run.List(five);
             run.Host.OnProcessEvents = [&run](int round) {
                 if (round != 3)
                     return;
                 // The new p2 is 44x44, so its output of 22x22 shows that the 20x20 picture
                 // prepared ahead was not used.
                 ASSERT_TRUE(WriteJpeg(run.PathOf("new.jpg"), 44, 44));
                 ASSERT_TRUE(QFile::remove(run.PathOf("p2.jpg")));
                 ASSERT_TRUE(QFile::rename(run.PathOf("new.jpg"), run.PathOf("p2.jpg")));
             };
         },
         "Pictures saved: 5, skipped: 0, failed: 0",
         [](const TBatchRecord &record) {
             EXPECT_EQ(SizeOfJpeg(record.Outputs.value("p2.jpg")), QSize(22, 22));
         }},
        {"an invalid factor stops the batch",
         [five](TBatchRun &run) {
             run.WritePictures(five, 20, 20);
             run.List(five);
             run.Host.OnProcessEvents = [&run](int round) {
                 if (round == 2) {
                     // Round 1 is rejected: the one shown message stops the batch after p0,
                     // leaving four not processed.
                     run.Host.Settings.Round = 1;
                 }
             };
         },
         "Pictures saved: 1, skipped: 0, failed: 0, not processed: 4",
         [](const TBatchRecord &record) {
             EXPECT_EQ(record.Messages.size(), 1);
             EXPECT_EQ(record.Outputs.keys(), QStringList{"p0.jpg"});
         }},
    };
}

} // namespace

// A batch shows, logs and writes exactly the same with several pictures in flight as with one.
TEST(PipelinedBatch, MatchesTheBatchWithOnePictureInFlight)
{
    // Each case is run once with one picture in flight and once with three; the first run is
    // checked against the summary and the case's own check.
    for (const TBatchCase &item : BatchCases()) {
        SCOPED_TRACE(item.Name);
        const TBatchRecord alone = RunBatch(1, item.SetUp);
        const TBatchRecord several = RunBatch(3, item.SetUp);
        ASSERT_FALSE(alone.Log.isEmpty());
        EXPECT_EQ(alone.Log.last(), QString::fromLatin1(item.Summary));
        if (item.Check)
            item.Check(alone);
        // The run with three in flight is judged only by equality with the one-at-a-time run,
        // which was checked above.
        EXPECT_EQ(several.Log, alone.Log);
        EXPECT_EQ(several.Statuses, alone.Statuses);
        EXPECT_EQ(several.Messages, alone.Messages);
        EXPECT_EQ(several.Progress, alone.Progress);
        EXPECT_EQ(several.Previews, alone.Previews);
        EXPECT_EQ(several.CurrentEntries, alone.CurrentEntries);
        // The key check shows which names differ. The map comparison below then catches outputs
        // with the same names but different bytes.
        EXPECT_EQ(several.Outputs.keys(), alone.Outputs.keys());
        EXPECT_TRUE(several.Outputs == alone.Outputs) << "output bytes differ";
    }
}
