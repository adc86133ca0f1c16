#include "ResizeJob.h"

#include "AtomicFile.h"
#include "BasicRoutines.h"
#include "FileStamp.h"
#include "Messages.h"
#include "PictureBuffers.h"
#include "PictureSource.h"
#include "RamLog.h"
#include "ResizePipeline.h"
#include "Resampler.h"

#include <QDateTime>
#include <QFileInfo>

#include <exception>
#include <thread>

namespace scalewise {

using quarn::MesajError;
using quarn::MesajWarning;

namespace {

const QString OutputFolderName = QStringLiteral("Output/");

} // namespace

QString JobTimestamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    return quarn::LogDateText(now.date()) + u' ' + quarn::LogTimeText(now.time());
}

TResizeJob::TResizeJob(TResizeJobHost &host) : FHost(host) {}

void TResizeJob::AbortJob()
{
    FAbortRequested = true;
}

void TResizeJob::ClearAbortRequest()
{
    FAbortRequested = false;
}

QString TResizeJob::InvalidFactorMessage(double factor)
{
    return QStringLiteral("Invalid \"x\" factor! (") + quarn::Real2Str(factor, 2) +
           QStringLiteral(")\r\nPlease choose a resize factor higher than 1.");
}

void TResizeJob::WriteLogHeader(const QString &title)
{
    if (FHost.LogHoldsOnlyWelcome())
        FHost.ClearLog();
    FHost.AppendLog(QStringLiteral("\r\n\r\n"));
    FHost.AppendLog(JobTimestamp() + title);
    FHost.AppendLog(QString());
}

QString TResizeJob::ElapsedSeconds() const
{
    // A monotonic clock: the count neither wraps nor jumps with the wall clock.
    return quarn::Real2Str(static_cast<double>(FStartTime.elapsed()) / 1000.0, 2);
}

namespace {

// Gives the window its controls back when a job ends by a raised error (out of memory, no thread
// to decode on); a job that ends normally restores them itself, with its status text.
class TControlsBackOnError {
public:
    explicit TControlsBackOnError(TResizeJobHost &host)
        : FHost(host)
    {
    }
    TControlsBackOnError(const TControlsBackOnError &) = delete;
    TControlsBackOnError &operator=(const TControlsBackOnError &) = delete;
    ~TControlsBackOnError()
    {
        if (std::uncaught_exceptions() > FExceptionsAtStart) {
            FHost.SetBusyCursor(false);
            FHost.SetActionsEnabled(true, false);
            FHost.ShowProgress(-1, 0);
        }
    }

private:
    TResizeJobHost &FHost;
    int FExceptionsAtStart = std::uncaught_exceptions();
};

// Frees the picture buffers the batch left idle once it ends, on every way out; declared before
// the pipeline, it runs after the workers are done.
class TIdleBuffersRelease {
public:
    TIdleBuffersRelease() = default;
    TIdleBuffersRelease(const TIdleBuffersRelease &) = delete;
    TIdleBuffersRelease &operator=(const TIdleBuffersRelease &) = delete;
    ~TIdleBuffersRelease() { quarn::ReleaseIdlePictureBuffers(); }
};

} // namespace

// Marks the job as running for its lifetime, on every way out, and forgets the outputs the
// run wrote, so that a picture resized on its own later follows the overwrite rule alone.
class TResizeJob::TRunningMark {
public:
    explicit TRunningMark(TResizeJob &job)
        : FJob(job)
    {
        FJob.FRunning = true;
        FJob.FWrittenByJob.clear();
        FJob.FCounts = TJobCounts();
    }
    TRunningMark(const TRunningMark &) = delete;
    TRunningMark &operator=(const TRunningMark &) = delete;
    ~TRunningMark()
    {
        FJob.FRunning = false;
        FJob.FWrittenByJob.clear();
    }

private:
    TResizeJob &FJob;
};

QString TResizeJob::SummaryLine(const TJobCounts &counts, int total)
{
    QString line = QStringLiteral("Pictures saved: %1, skipped: %2, failed: %3")
                       .arg(counts.Saved)
                       .arg(counts.Skipped)
                       .arg(counts.Failed);
    const int notProcessed = total - counts.Saved - counts.Skipped - counts.Failed;
    if (notProcessed > 0)
        line += QStringLiteral(", not processed: %1").arg(notProcessed);
    return line;
}

void TResizeJob::Count(const TPictureResult &result)
{
    switch (result.Outcome) {
    case PictureOutcome::Saved:
        ++FCounts.Saved;
        break;
    case PictureOutcome::Skipped:
        ++FCounts.Skipped;
        break;
    case PictureOutcome::Failed:
        ++FCounts.Failed;
        break;
    case PictureOutcome::Stop:
        break;
    }
}

void TResizeJob::LogPictureResult(const TPictureResult &result)
{
    Count(result);
    if (result.Outcome != PictureOutcome::Saved)
        return;
    if (!result.TakenOutputPath.isEmpty())
        FHost.AppendLog(QStringLiteral("WARNING! Output name already used by this job, saved under another name: ") +
                        result.TakenOutputPath);
    FHost.AppendLog(QStringLiteral("File resized and saved as: ") + result.OutputPath);
}

JobEnd TResizeJob::RunBatchJob()
{
    if (FRunning)
        return JobEnd::NotStarted;
    const TRunningMark running(*this);
    const TControlsBackOnError controlsBack(FHost);
    FHost.SetActionsEnabled(false, true);
    FAbortRequested = false;
    FHost.SetPreviewFitMode();
    FHost.SetStatus(QStringLiteral("Working..."));

    if (FHost.ListCount() == 0) {
        MesajWarning(QStringLiteral("No pictures to process"));
        FHost.SetActionsEnabled(true, false);
        return JobEnd::NotStarted;
    }
    if (FHost.SelectedNames().isEmpty())
        MesajWarning(QStringLiteral("Please select the file(s) you want to resize!"));

    const QString folder = quarn::Trail(FHost.FolderText());
    const QString outputFolder = folder + OutputFolderName;
    // A failure is not reported here: each save then fails with its own message.
    quarn::ForceFolder(outputFolder);
    quarn::RemoveLeftoverTemporaryFiles(outputFolder);

    WriteLogHeader(QStringLiteral(" NEW BATCH JOB STARTED"));
    FHost.SetBusyCursor(true);
    const QStringList names = FHost.SelectedNames();
    const int total = static_cast<int>(names.size());
    FStartTime.start();

    QStringList paths;
    for (const QString &name : names)
        paths << folder + name;
    const TPipelinePlan plan = PlanPipeline(std::thread::hardware_concurrency(), FPicturesInFlight);
    // Pictures worked on here rather than on a worker keep to one worker's share of the cores.
    const quarn::TResampleThreadScope resampleThreads(plan.ResampleThreads);
    const TIdleBuffersRelease idleBuffersRelease;
    TPicturePipeline pipeline(plan, outputFolder);
    for (qsizetype at = 0; at < names.size(); ++at) {
        const QString &name = names[at];
        FHost.ShowProgress(static_cast<int>(at), total);
        if (QFileInfo::exists(paths[at]))
            FHost.SetCurrentEntry(name);
        FHost.ProcessEvents();
        if (FAbortRequested) {
            FHost.SetStatus(QStringLiteral("Process aborted."));
            FHost.AppendLog(QStringLiteral("Process aborted."));
            break;
        }
        const TResizeSettings settings = FHost.CurrentSettings();
        pipeline.PrepareFrom(paths, at, settings);
        std::optional<TPreparedPicture> prepared = pipeline.Take(paths[at], settings);
        // The pictures after this one are prepared on the workers while this one is finished.
        pipeline.PrepareFrom(paths, at + 1, settings);
        if (!prepared)
            prepared = ClassifyPicture(DecodePictureByExtension(paths[at]), settings);
        const TPictureResult result = FinishPicture(paths[at], outputFolder, settings, *prepared);
        prepared.reset();
        LogPictureResult(result);
        if (result.Outcome == PictureOutcome::Stop)
            break;
    }
    // The pictures still in flight after an abort or a stop are waited for and dropped.
    pipeline.Clear();

    FHost.AppendLog(SummaryLine(FCounts, total));
    FHost.ShowProgress(-1, total);
    FHost.SetActionsEnabled(true, false);
    FHost.SetBusyCursor(false);
    FHost.SetStatus(QStringLiteral("Batch job done in ") + ElapsedSeconds() + QStringLiteral(" sec"));
    return JobEnd::Finished;
}

JobEnd TResizeJob::RunSingleJob()
{
    if (FRunning)
        return JobEnd::NotStarted;
    const TRunningMark running(*this);
    const TControlsBackOnError controlsBack(FHost);
    FHost.SetActionsEnabled(false, false);
    FAbortRequested = false;
    FHost.SetPreviewFitMode();
    FHost.SetStatus(QStringLiteral("Working..."));

    if (FHost.SelectedNames().isEmpty())
        MesajWarning(QStringLiteral("Please select the file(s) you want to resize!"));

    const QString outputFolder = quarn::Trail(FHost.FolderText()) + OutputFolderName;
    quarn::ForceFolder(outputFolder);

    const QString picturePath = FHost.CurrentEntryPath();
    if (!quarn::FileExistsMsg(picturePath)) {
        FHost.SetActionsEnabled(true, false);
        return JobEnd::NotStarted;
    }

    WriteLogHeader(QStringLiteral(" RESIZING SINGLE IMAGE"));
    FHost.SetBusyCursor(true);
    FStartTime.start();
    LogPictureResult(ResizeOnePicture(picturePath, outputFolder));

    FHost.AppendLog(SummaryLine(FCounts, 1));
    FHost.SetActionsEnabled(true, false);
    FHost.SetBusyCursor(false);
    FHost.SetStatus(QStringLiteral("Job done in ") + ElapsedSeconds() + QStringLiteral(" sec"));
    return JobEnd::Finished;
}

TPictureResult TResizeJob::ResizeOnePicture(const QString &picturePath, const QString &outputFolder)
{
    return ResizeOnePicture(picturePath, outputFolder, DecodePictureByExtension(picturePath));
}

TPictureResult TResizeJob::ResizeOnePicture(const QString &picturePath, const QString &outputFolder,
                                            const TDecodedPicture &decoded)
{
    const TResizeSettings settings = FHost.CurrentSettings();
    return FinishPicture(picturePath, outputFolder, settings, ClassifyPicture(decoded, settings));
}

namespace {

// The log line of a picture that its checks leave alone; empty for the verdicts handled
// otherwise.
QString SkippedPictureLine(const TPreparedPicture &prepared, const QString &picturePath)
{
    switch (prepared.Verdict) {
    case PreparedVerdict::Huge:
        return QStringLiteral("WARNING! Huge image: ") + picturePath;
    // No mode at all can only come from a hand-edited settings file; the picture is left
    // alone and named in the log.
    case PreparedVerdict::NoMode:
        return QStringLiteral("WARNING! No resize mode is chosen: ") + picturePath;
    case PreparedVerdict::TargetRefused:
        return TargetSizeRefusal(prepared.Target, picturePath);
    case PreparedVerdict::CannotOpen:
    case PreparedVerdict::InvalidFactor:
    case PreparedVerdict::Resizable:
        break;
    }
    return {};
}

} // namespace

QString TResizeJob::ChooseOutputPath(const QString &picturePath, const QString &outputFolder,
                                     const TResizeSettings &settings, TPictureResult &result) const
{
    // Within one job an output already written is never replaced: the picture takes the first
    // name that no earlier picture of the job wrote. Files from earlier runs follow the
    // overwrite rule.
    QString outputPath = OutputPath(outputFolder, picturePath, settings);
    for (int attempt = 1; FWrittenByJob.contains(outputPath); ++attempt) {
        if (result.TakenOutputPath.isEmpty())
            result.TakenOutputPath = outputPath;
        outputPath = OutputPathCandidate(outputFolder, picturePath, settings, attempt);
    }
    return outputPath;
}

TPictureResult TResizeJob::FinishPicture(const QString &picturePath, const QString &outputFolder,
                                         const TResizeSettings &settings, const TPreparedPicture &prepared)
{
    TPictureResult result;
    if (prepared.Verdict == PreparedVerdict::CannotOpen) {
        FHost.AppendLog(QStringLiteral("ERROR! Cannot open picture: ") + picturePath);
        return result;
    }
    const TDecodedPicture &decoded = prepared.Decoded;
    // The picture is still resized as it decoded, the missing part grey as viewers show it.
    if (!decoded.WarningText.isEmpty())
        FHost.AppendLog(QStringLiteral("WARNING! Picture data is damaged or ends early (") +
                        decoded.WarningText + QStringLiteral("), resized as far as it could be read: ") +
                        picturePath);
    FHost.ShowPicture(decoded.Image, settings.ShowPreview);

    if (prepared.Verdict == PreparedVerdict::InvalidFactor) {
        MesajError(InvalidFactorMessage(ResizeFactor(settings)));
        FHost.FocusFactorBox();
        result.Outcome = PictureOutcome::Stop;
        return result;
    }
    if (const QString line = SkippedPictureLine(prepared, picturePath); !line.isEmpty()) {
        FHost.AppendLog(line);
        result.Outcome = PictureOutcome::Skipped;
        return result;
    }

    const QString outputPath = ChooseOutputPath(picturePath, outputFolder, settings, result);
    if (!settings.Overwrite && QFileInfo::exists(outputPath)) {
        FHost.AppendLog(QStringLiteral("WARNING! File already exists (not overwritten): ") + outputPath);
        result.Outcome = PictureOutcome::Skipped;
        return result;
    }

    // An output name that leads to the picture itself (a file named "Output/x.jpg" on the
    // command line, or an "Output" that links back to the folder) would replace the original.
    if (quarn::IsSameFile(outputPath, picturePath)) {
        FHost.AppendLog(QStringLiteral("WARNING! The output file is the picture itself (not overwritten): ") +
                        outputPath);
        result.Outcome = PictureOutcome::Skipped;
        return result;
    }

    // The bytes made ahead on a worker when there are some, otherwise made now.
    TEncodedOutput output;
    if (prepared.OutputBytes) {
        output.Data = *prepared.OutputBytes;
        output.MetadataWarning = prepared.MetadataWarning;
    } else
        output = ResizeAndEncode(decoded.Image, prepared.Target, settings, picturePath);
    if (!output.ResizeErrorLine.isEmpty()) {
        FHost.AppendLog(output.ResizeErrorLine);
        return result;
    }
    if (!output.EncodeError.isEmpty() || !quarn::WriteFileAtomically(outputPath, output.Data).isEmpty()) {
        const QString message = QStringLiteral("Cannot save file as: ") + outputPath;
        MesajError(message);
        FHost.AppendLog(message);
        return result;
    }
    if (!output.MetadataWarning.isEmpty())
        FHost.AppendLog(QStringLiteral("WARNING! ") + output.MetadataWarning +
                        QStringLiteral("; saved without it: ") + outputPath);
    if (FRunning)
        FWrittenByJob.insert(outputPath);
    result.Outcome = PictureOutcome::Saved;
    result.OutputPath = outputPath;
    return result;
}

} // namespace scalewise
