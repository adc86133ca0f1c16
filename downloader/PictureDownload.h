#pragma once

// Saving the pictures of a search: one result page's worth of new pictures, every result page,
// or the single picture on show. The run reads its settings from a host (the window) at each
// picture, reports to the host's status line, progress bar and log, and lets the host's events
// run during transfers, where a stop request is taken. Nothing here needs a window.

#include "PhotoSearch.h"
#include "ResultPages.h"

#include "HttpTransfer.h"
#include "RamLog.h"

#include <QString>

#include <memory>

namespace pixhaul {

// What a download run needs from the window that runs it.
class TDownloadHost {
public:
    virtual ~TDownloadHost() = default;
    // The settings as they stand at the moment of asking; they may change during a run.
    virtual TResolutionFilter CurrentFilter() = 0;
    virtual bool OverwriteExisting() = 0;
    virtual QString ApiKey() = 0;
    virtual void SetStatus(const QString &text) = 0;
    virtual void SetProgressMaximum(int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void SetProgressVisible(bool visible) = 0;
    virtual void WriteLog(quarn::TLogKind kind, const QString &text) = 0;
    // A line of one blank that carries no time, indent or kind.
    virtual void LogSeparator() = 0;
    // Repaints and lets pending events run; a click on Stop is handled here.
    virtual void ProcessEvents() = 0;
};

// What one run did, picture by picture.
struct TDownloadTally {
    int Saved = 0;
    int Existing = 0;
    int Filtered = 0;
    int Failed = 0;
};

// How a run or one DownloadPages call ended.
enum class TRunOutcome {
    Done,    // every page it was to work through
    Stopped, // a stop request ended it
    Failed   // a result page or the output folder could not be had, or the output folder went
             // away during the run; the user was told
};

enum class TClickSaveOutcome {
    Saved,   // fetched and written
    Existed, // a file of that name was there already; nothing was fetched
    Failed,  // the transfer failed or was stopped; no file was written
    NoName   // the address names no file
};

struct TClickSaveResult {
    TClickSaveOutcome Outcome = TClickSaveOutcome::Failed;
    QString Path;
};

// The one-line summary written in bold at the end of a run.
QString TallySummary(const TDownloadTally &tally);

class TPictureDownloader {
public:
    explicit TPictureDownloader(TDownloadHost &host);
    ~TPictureDownloader();
    TPictureDownloader(const TPictureDownloader &) = delete;
    TPictureDownloader &operator=(const TPictureDownloader &) = delete;

    // The stop request: set by Stop, cleared at the start of every run and click-save, read
    // between pictures, between result pages and inside transfers.
    bool DownloadAborted = false;

    // Saves up to 100 new pictures starting at result page `Page` (from 1) into
    // `OutputFolder` (with trail), going on to the following result pages while pictures are
    // left out or already there. `AllPages` only changes the progress display.
    TRunOutcome DownloadPages(const QString &SearchText, int Page, bool AllPages, const QString &OutputFolder);

    // Works through every result page of the search.
    TRunOutcome DownloadAll(const QString &SearchText, const QString &OutputFolder);

    // Fetches `URL` into `FileName`; true when the picture was saved. A failure or a stop sets
    // the status "Cannot download file " + FileName. With `Overwrite` off an existing file,
    // also one that appeared during the transfer, is kept.
    bool DownloadFile(const QString &URL, const QString &FileName, bool Overwrite);

    // Saves the picture at `URL` into `OutputFolder` (with trail) under its click-save name,
    // unless a file of that name is there already.
    TClickSaveResult ClickSave(const QString &URL, const QString &OutputFolder);

    // The limits of the result page requests and of the picture transfers, RestLimits and
    // PictureLimits unless set here. Set between runs.
    void SetLimits(const quarn::THttpLimits &pages, const quarn::THttpLimits &pictures);

    // The tally since the last ResetTally.
    const TDownloadTally &Tally() const { return FTally; }
    void ResetTally() { FTally = {}; }

private:
    // The transfer's progress reaction: lets the window's events run, and stops the
    // transfer when a stop was asked for.
    bool HttpWork();
    // Saves one photo of a result page; true when it counts towards the 100 of a call.
    bool SavePhoto(const TPhotoDetail &detail, const QString &OutputFolder);
    // Tells the user that the output folder has gone away during a run, which ends the run.
    TRunOutcome OutputFolderGone(const QString &OutputFolder);

    TDownloadHost &FHost;
    quarn::TTransferOutcome FLastTransfer = quarn::TTransferOutcome::Failed;
    // One transfer for all pictures, so the pictures of a run share one connection.
    std::unique_ptr<quarn::THttpFileTransfer> FTransfer;
    TDownloadTally FTally;
    quarn::THttpLimits FPageLimits = quarn::RestLimits();
    quarn::THttpLimits FPictureLimits = quarn::PictureLimits();
};

} // namespace pixhaul
