#pragma once

// Scalewise's resize jobs: the batch job over the selected pictures and the single-picture job.
// The job talks to whoever drives it (the window or the command line) through TResizeJobHost
// and to the user through the toolkit's message routines.

#include "PictureSource.h"
#include "ResizeSettings.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

namespace scalewise {

struct TPreparedPicture;

class TResizeJobHost {
public:
    virtual ~TResizeJobHost() = default;

    // Read when a job starts and again before each picture, so changes made while a batch
    // runs take effect from the next picture on.
    virtual TResizeSettings CurrentSettings() const = 0;
    virtual QString FolderText() const = 0;
    virtual int ListCount() const = 0;
    // Names of the selected entries, in list order.
    virtual QStringList SelectedNames() const = 0;
    // Full path of the list's current entry, empty when there is none.
    virtual QString CurrentEntryPath() const = 0;
    virtual void SetCurrentEntry(const QString &name) = 0;

    // Lets the rest of the program react (the Abort action among others).
    virtual void ProcessEvents() = 0;

    virtual bool LogHoldsOnlyWelcome() const = 0;
    virtual void ClearLog() = 0;
    virtual void AppendLog(const QString &line) = 0;
    virtual void SetStatus(const QString &text) = 0;

    virtual void SetActionsEnabled(bool resizeSelected, bool abort) = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void SetPreviewFitMode() = 0;
    // `redrawNow` asks for an immediate repaint; otherwise the picture shows at the next one.
    virtual void ShowPicture(const QImage &picture, bool redrawNow) = 0;
    virtual void FocusFactorBox() = 0;
    // The batch's progress beside the status text: `done` of `total` pictures handled, shown
    // before each picture; `done` -1 hides it when the job ends. Hosts without an indicator
    // ignore it.
    virtual void ShowProgress([[maybe_unused]] int done, [[maybe_unused]] int total) {}
};

enum class PictureOutcome { Saved, Skipped, Failed, Stop };

struct TPictureResult {
    PictureOutcome Outcome = PictureOutcome::Failed;
    QString OutputPath; // set when saved
    // The output name that an earlier picture of the same job had already written, when this
    // picture was saved under another name; empty otherwise.
    QString TakenOutputPath;
};

// How many pictures of a job ended how; the pictures a job never reached (after an abort or
// a refused factor) are counted by none.
struct TJobCounts {
    int Saved = 0;
    int Skipped = 0;
    int Failed = 0;
};

// How a job ended, for the command line's exit code. NotStarted also answers a job asked to
// start while another one runs.
enum class JobEnd { NotStarted, Finished };

class TResizeJob {
public:
    explicit TResizeJob(TResizeJobHost &host);

    // Both return NotStarted at once, without touching the host, while a job runs (a job
    // processes window events, through which a second start could arrive).
    JobEnd RunBatchJob();
    JobEnd RunSingleJob();
    bool IsRunning() const { return FRunning; }
    void AbortJob();
    void ClearAbortRequest();
    bool AbortRequested() const { return FAbortRequested; }
    // How many pictures a batch prepares at once on worker threads; 0, the default, plans the
    // count from the cores (see PlanPipeline). The outcome never depends on it.
    void SetPicturesInFlight(int count) { FPicturesInFlight = count; }

    TPictureResult ResizeOnePicture(const QString &picturePath, const QString &outputFolder);
    // The same with the picture already decoded.
    TPictureResult ResizeOnePicture(const QString &picturePath, const QString &outputFolder,
                                    const TDecodedPicture &decoded);

    // The "x" factor refusal, shown once per refused picture.
    static QString InvalidFactorMessage(double factor);

    // The log line that ends a job, just before its elapsed-time status: "Pictures saved: 3,
    // skipped: 1, failed: 0", followed by ", not processed: 2" when pictures were left out.
    static QString SummaryLine(const TJobCounts &counts, int total);

private:
    class TRunningMark;

    // The part of a picture's work that touches the host, the output folder or the job: the
    // log lines, the preview, the messages, the output name and the write, in that order.
    TPictureResult FinishPicture(const QString &picturePath, const QString &outputFolder,
                                 const TResizeSettings &settings, const TPreparedPicture &prepared);
    // The output name a picture of this job takes; sets result.TakenOutputPath when an earlier
    // picture wrote the first choice.
    QString ChooseOutputPath(const QString &picturePath, const QString &outputFolder,
                             const TResizeSettings &settings, TPictureResult &result) const;
    void WriteLogHeader(const QString &title);
    void LogPictureResult(const TPictureResult &result);
    void Count(const TPictureResult &result);
    QString ElapsedSeconds() const;

    TResizeJobHost &FHost;
    bool FAbortRequested = false;
    bool FRunning = false;
    int FPicturesInFlight = 0;
    QElapsedTimer FStartTime;
    // The output files written by the running job: a later picture never replaces one.
    QSet<QString> FWrittenByJob;
    TJobCounts FCounts;
};

// The date and time at the head of a job, in the system's short date and long time format.
QString JobTimestamp();

} // namespace scalewise
