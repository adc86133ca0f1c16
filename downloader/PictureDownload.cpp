/*
 * Runs picture downloads for a TDownloadHost. DownloadAll reads the page count from a count answer
 * and calls DownloadPages once per page; DownloadPages walks the result pages, reads each photo
 * element and hands it to SavePhoto, which filters it, fits a path and calls DownloadFile.
 * DownloadFile reuses one THttpFileTransfer whose progress callback runs HttpWork, so the host's
 * events, and with them a Stop click that sets DownloadAborted, run during each transfer.
 * FLastTransfer passes the last transfer outcome from DownloadFile to its callers, and FTally
 * counts pictures across calls until ResetTally.
 */
#include "PictureDownload.h"

#include "PictureNames.h"

#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "HttpDownload.h"
#include "Messages.h"

#include <QFileInfo>

#include <vector>

namespace pixhaul {

namespace {

using quarn::TLogKind;

// The one message for every result page that cannot be had.
constexpr char16_t CannotGetPageText[] = u"Cannot get result page.";

QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The photo elements of a result page, in order.
std::vector<pugi::xml_node> PhotoNodes(const TResultList &list)
{
    // The elements are gathered first so the loop can go by index and stop between any two photos.
    std::vector<pugi::xml_node> nodes;
    for (const pugi::xml_node &child : list.Photos.children())
        if (child.type() == pugi::node_element)
            nodes.push_back(child);
    return nodes;
}

// Hides the progress bar on every way out of a DownloadPages call.
class TProgressScope {
public:
    explicit TProgressScope(TDownloadHost &host) : FHost(host) { FHost.SetProgressVisible(true); }
    ~TProgressScope() { FHost.SetProgressVisible(false); }
    TProgressScope(const TProgressScope &) = delete;
    TProgressScope &operator=(const TProgressScope &) = delete;

private:
    TDownloadHost &FHost;
};

bool IsRegularFile(const QString &path)
{
    // False for a missing path as well as for a folder.
    return QFileInfo(path).isFile();
}

bool IsFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

} // namespace

QString TallySummary(const TDownloadTally &tally)
{
    // Counts in this order, e.g. "Pictures saved: 3, already there: 1, filtered out: 0, failed:
    // 2".
    return QStringLiteral("Pictures saved: %1, already there: %2, filtered out: %3, failed: %4")
        .arg(tally.Saved)
        .arg(tally.Existing)
        .arg(tally.Filtered)
        .arg(tally.Failed);
}

TPictureDownloader::TPictureDownloader(TDownloadHost &host) : FHost(host) {}

TPictureDownloader::~TPictureDownloader() = default;

void TPictureDownloader::SetLimits(const quarn::THttpLimits &pages, const quarn::THttpLimits &pictures)
{
    FPageLimits = pages;
    FPictureLimits = pictures;
    // The next transfer makes a client with the new limits.
    FTransfer.reset();
}

TRunOutcome TPictureDownloader::OutputFolderGone(const QString &OutputFolder)
{
    // The run does not make the folder again: a folder that vanished is often a drive or share
    // that went away, and a new folder at its mount point would fill another disk. Going on would
    // only fail every picture that is left.
    const QString text = QStringLiteral("The output folder ") + OutputFolder
        + QStringLiteral(" is gone; the download was stopped.");
    // Told twice: a log line that lasts and a message the user must see.
    FHost.WriteLog(TLogKind::Error, text);
    quarn::MesajError(text);
    return TRunOutcome::Failed;
}

bool TPictureDownloader::HttpWork()
{
    // Events run before the flag is read, so a Stop click handled in this call already stops the
    // transfer it is reporting on.
    FHost.ProcessEvents();
    return !DownloadAborted;
}

bool TPictureDownloader::DownloadFile(const QString &URL, const QString &FileName, bool Overwrite)
{
    if (!FTransfer) {
        // Made on first use with the picture limits as they stand then; the callback captures
        // this, and the transfer is owned by this, so it never outlives the downloader.
        FTransfer = std::make_unique<quarn::THttpFileTransfer>(FPictureLimits);
        FTransfer->SetProgress([this](qint64, qint64) { return HttpWork(); });
    }
    const quarn::TTransferResult result = FTransfer->Fetch(URL, FileName, Overwrite);
    // Kept so that callers seeing false can tell an existing file from a failure or a stop.
    FLastTransfer = result.Outcome;
    switch (result.Outcome) {
    case quarn::TTransferOutcome::Saved:
        FHost.WriteLog(TLogKind::Verb, QStringLiteral("Success: ") + FileName);
        return true;
    case quarn::TTransferOutcome::Exists:
        FHost.WriteLog(TLogKind::Warn, QStringLiteral("File exists: ") + FileName);
        return false;
    // A stop writes no log line but still sets the status line below; Saved and Exists leave the
    // status alone.
    case quarn::TTransferOutcome::Stopped:
        break;
    case quarn::TTransferOutcome::Failed:
        // The status line is overwritten by the next picture; the log keeps which one failed.
        FHost.WriteLog(TLogKind::Error, QStringLiteral("Cannot download file ") + FileName + QStringLiteral(": ") + result.Error);
        break;
    }
    FHost.SetStatus(QStringLiteral("Cannot download file ") + FileName);
    return false;
}

bool TPictureDownloader::SavePhoto(const TPhotoDetail &detail, const QString &OutputFolder)
{
    FHost.WriteLog(TLogKind::Verb, QStringLiteral("Downloading: ") + detail.title + u' ' + detail.id + QStringLiteral(".jpg"));
    // Filtered and existing pictures return false, so they do not use up the 100 of a
    // DownloadPages call; with 10 already there, 10 more are taken from the next page.
    if (IsFilteredOut(detail, FHost.CurrentFilter())) {
        FHost.WriteLog(TLogKind::Info, QStringLiteral("Image ignored because of resolution filter."));
        ++FTally.Filtered;
        return false;
    }
    // Empty when even the id does not fit within the folder's name and path byte limits.
    const QString path = FittedPicturePath(OutputFolder, detail, MaxFileNameBytes(OutputFolder), MaxPathBytes());
    const bool overwrite = FHost.OverwriteExisting();
    if (path.isEmpty()) {
        // Not even the id fits below this folder: no transfer is wasted on a name that cannot
        // be created.
        const QString wanted = OutputFolder + PictureFileName(detail);
        FHost.WriteLog(TLogKind::Error, QStringLiteral("Cannot download file ") + wanted + QStringLiteral(": the path is too long"));
        FHost.SetStatus(QStringLiteral("Cannot download file ") + wanted);
        ++FTally.Failed;
        return true;
    }
    // Checked before any transfer; the transfer itself still reports Exists for a file that
    // appears meanwhile.
    if (!overwrite && QFileInfo::exists(path)) {
        FHost.WriteLog(TLogKind::Warn, QStringLiteral("File exists: ") + path);
        ++FTally.Existing;
        return false;
    }
    // A stopped transfer adds to no count but still returns true.
    if (DownloadFile(detail.URL, path, overwrite))
        ++FTally.Saved;
    else if (FLastTransfer == quarn::TTransferOutcome::Exists)
        ++FTally.Existing;
    else if (FLastTransfer == quarn::TTransferOutcome::Failed)
        ++FTally.Failed;
    return true;
}

TRunOutcome TPictureDownloader::DownloadPages(const QString &SearchText, int Page, bool AllPages,
                                              const QString &OutputFolder)
{
    // A folder that cannot be made ends the call before the stop flag is cleared and before the
    // progress bar shows.
    if (quarn::MakeFolderMsg(OutputFolder) == quarn::TMakeFolderResult::Failed)
        return TRunOutcome::Failed;
    DownloadAborted = false;
    FHost.WriteLog(TLogKind::Verb, QStringLiteral("Output folder: ") + OutputFolder);
    const TProgressScope progressScope(FHost);

    std::optional<TResultList> list = GetResultPage(SearchText, FHost.ApiKey(), Page, FPageLimits);
    if (!list) {
        quarn::MesajError(Text(CannotGetPageText));
        return TRunOutcome::Failed;
    }
    const int total = list->Total;
    FHost.SetProgressMaximum(AllPages ? total : PhotosPerPage);
    // Photos on earlier pages count as shown: starting at page 3 gives 200.
    int shown = (Page - 1) * PhotosPerPage;
    int saved = 0;
    int current = Page;
    for (;;) {
        const std::vector<pugi::xml_node> photos = PhotoNodes(*list);
        for (size_t index = 0; index < photos.size() && !DownloadAborted; ++index) {
            if (AllPages) {
                // Counts against the total of the search: page 3 with 5 saved gives 206.
                FHost.SetProgressPosition((Page - 1) * PhotosPerPage + saved + 1);
                FHost.SetStatus(QStringLiteral("Downloading image: %1 of %2").arg(shown).arg(total));
            } else {
                // A single call shows progress towards its own 100.
                FHost.SetProgressPosition(saved);
                FHost.SetStatus(QStringLiteral("Downloading image: %1 of %2").arg(saved).arg(PhotosPerPage));
            }
            // Checked before every photo, so a folder that vanishes ends the run at the next
            // picture.
            if (!IsFolder(OutputFolder))
                return OutputFolderGone(OutputFolder);
            FHost.LogSeparator();
            QString url;
            // url lives outside the try so the catch can name it; it is still empty when
            // ReadPhotoDetail itself raises.
            try {
                const TPhotoDetail detail = ReadPhotoDetail(photos[index]);
                url = detail.URL;
                if (SavePhoto(detail, OutputFolder)) {
                    ++shown;
                    // The 100th counted picture ends the call even in the middle of a page; a stop
                    // during that last transfer still reports Stopped.
                    if (++saved >= PhotosPerPage)
                        return DownloadAborted ? TRunOutcome::Stopped : TRunOutcome::Done;
                }
            } catch (const std::exception &error) {
                FHost.SetStatus(QStringLiteral("Cannot access ") + url);
                FHost.WriteLog(TLogKind::Error, QStringLiteral("Cannot access ") + url + QStringLiteral(": ") + QString::fromUtf8(error.what()));
                ++FTally.Failed;
            }
        }
        if (DownloadAborted)
            return TRunOutcome::Stopped;
        // The page count comes from the latest answer, so a count that changes between pages is
        // followed.
        if (++current > list->Pages)
            return TRunOutcome::Done;
        list = GetResultPage(SearchText, FHost.ApiKey(), current, FPageLimits);
        if (!list) {
            // A page that cannot be had ends the run; it is not passed over in silence.
            quarn::MesajError(Text(CannotGetPageText));
            return TRunOutcome::Failed;
        }
    }
}

TRunOutcome TPictureDownloader::DownloadAll(const QString &SearchText, const QString &OutputFolder)
{
    DownloadAborted = false;
    QByteArray body;
    std::optional<TResultList> count;
    // Only Pages of the count answer is used; the events run once before the answer is read.
    if (quarn::DownloadToString(CountRequestUrl(FHost.ApiKey(), SearchText), body, FPageLimits)) {
        FHost.ProcessEvents();
        count = ParseResultList(body);
    }
    if (!count) {
        quarn::MesajError(Text(CannotGetPageText));
        return TRunOutcome::Failed;
    }
    for (int page = 1; page <= count->Pages; ++page) {
        // Must come before the call, since DownloadPages clears the flag; a Stop taken in
        // ProcessEvents below is seen here.
        if (DownloadAborted)
            return TRunOutcome::Stopped;
        // Each page would make a missing folder; one that went away after the first page ends
        // the run instead, as it does within a page.
        if (page > 1 && !IsFolder(OutputFolder))
            return OutputFolderGone(OutputFolder);
        const TRunOutcome outcome = DownloadPages(SearchText, page, true, OutputFolder);
        // Stopped or Failed from any page ends the whole run with that outcome.
        if (outcome != TRunOutcome::Done)
            return outcome;
        FHost.ProcessEvents();
    }
    return DownloadAborted ? TRunOutcome::Stopped : TRunOutcome::Done;
}

TClickSaveResult TPictureDownloader::ClickSave(const QString &URL, const QString &OutputFolder)
{
    const QString name = ClickSaveFileName(URL);
    // With no name nothing is fetched and the stop flag is left as it is.
    if (name.isEmpty())
        return {TClickSaveOutcome::NoName, QString()};
    const QString path = OutputFolder + name;
    DownloadAborted = false;
    // An existing file returns before any transfer.
    if (IsRegularFile(path))
        return {TClickSaveOutcome::Existed, path};
    // Saved needs both a true result and a regular file at the path afterwards.
    if (DownloadFile(URL, path, false) && IsRegularFile(path))
        return {TClickSaveOutcome::Saved, path};
    // A file that appeared during the transfer is the picture saved under that name.
    if (FLastTransfer == quarn::TTransferOutcome::Exists && IsRegularFile(path))
        return {TClickSaveOutcome::Existed, path};
    // Also the outcome of a stopped transfer.
    return {TClickSaveOutcome::Failed, path};
}

} // namespace pixhaul
