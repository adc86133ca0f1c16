// The download commands of Pixhaul's window: Download this page, Download all, Stop and the
// click-save of a picture opened in the view, and the window's side of a download run.

#include "PixhaulWindow.h"

#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "Messages.h"
#include "PictureNames.h"
#include "RichLog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QWebEngineView>

namespace pixhaul {

namespace {

constexpr char16_t InvalidOutputText[] = u"Please insert a valid path in \"Output folder\" field";
constexpr char16_t CanceledText[] = u"Operation canceled";
constexpr char16_t FailedRunText[] = u"Download failed.";

QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

QString TfrmFlickr::GetOutputFolder()
{
    const QString folder = edtOutput->text();
    quarn::FolderExistsMsg(folder);
    return quarn::Trail(folder);
}

QString TfrmFlickr::RunOutputFolder()
{
    const QString folder = edtOutput->text();
    // A relative folder would land the pictures wherever the program was started from.
    if (!folder.isEmpty() && !quarn::IsFullPathMsg(folder))
        return QString();
    if (!quarn::FolderExists(folder)) {
        pgCrtl->setCurrentWidget(tabSettings);
        quarn::MesajWarning(Text(InvalidOutputText));
        return QString();
    }
    return quarn::Trail(folder);
}

void TfrmFlickr::btnDownloadPageClick()
{
    RunDownload(QStringLiteral("Getting ready to download..."), false, [this](const QString &folder) {
        return FDownloader.DownloadPages(edtSearch->text(), CurPage, false, folder);
    });
}

void TfrmFlickr::btnDownAllClick()
{
    RunDownload(QStringLiteral("Downloading..."), true, [this](const QString &folder) {
        return FDownloader.DownloadAll(edtSearch->text(), folder);
    });
}

void TfrmFlickr::RunDownload(const QString &startText, bool allPages,
                             const std::function<TRunOutcome(const QString &folder)> &run)
{
    if (FActions.IsRunning())
        return;
    // The folder is taken once: a folder typed during the run applies to the next run.
    const QString folder = RunOutputFolder();
    if (folder.isEmpty())
        return;
    const quarn::TRunningAction action(FActions, [this] { btnStopClick(); });
    FDownloader.DownloadAborted = false;
    FDownloader.ResetTally();
    FStopAllowed = true;
    UpdateCommands();
    SetStatus(startText);
    FStatusLabel->repaint();
    TRunOutcome outcome = TRunOutcome::Failed;
    try {
        outcome = run(folder);
    } catch (...) {
        EndDownloadRun(TRunOutcome::Failed, allPages);
        throw;
    }
    EndDownloadRun(outcome, allPages);
}

void TfrmFlickr::EndDownloadRun(TRunOutcome outcome, bool allPages)
{
    StopDownload();
    SetStatus(Text(CanceledText));
    // A failed run says so, and a stopped run of every page did not download all pictures.
    if (outcome == TRunOutcome::Failed)
        SetStatus(Text(FailedRunText));
    else if (!allPages)
        SetStatus(QStringLiteral("Done downloading."));
    else if (outcome == TRunOutcome::Done)
        SetStatus(QStringLiteral("All pictures downloaded."));
    Log->AddBold(TallySummary(FDownloader.Tally()));
}

void TfrmFlickr::btnStopClick()
{
    StopDownload();
    SetStatus(Text(CanceledText));
}

void TfrmFlickr::StopDownload()
{
    ProgressBar->setValue(0);
    FDownloader.DownloadAborted = true;
    FStopAllowed = false;
    // The download buttons come back once the run has unwound (the guard's end).
    UpdateCommands();
}

void TfrmFlickr::WebBrowserDocumentComplete()
{
    if (!IsRemoteDocumentOnShow())
        return;
    // One transfer at a time: a picture opened during a run is saved when the run is over.
    if (FActions.IsRunning()) {
        FClickSavePending = true;
        return;
    }
    const quarn::TRunningAction action(FActions, [this] { btnStopClick(); });
    FPreviousAllowed = true;
    FNextAllowed = false;
    FStopAllowed = true;
    UpdateCommands();
    SetStatus(QStringLiteral("Saving file..."));
    FStatusLabel->repaint();

    const QString url = WebBrowser->url().toString(QUrl::FullyEncoded);
    const QString text = edtOutput->text();
    // A relative folder would be made wherever the program was started from.
    if (!text.isEmpty() && !quarn::IsFullPathMsg(text)) {
        SetStatus(QStringLiteral("Cannot download file ") + text);
        return;
    }
    if (!quarn::FolderExists(text))
        quarn::ForceFolder(text);
    const QString folder = GetOutputFolder();
    if (!quarn::FolderExists(text)) {
        SetStatus(QStringLiteral("Cannot download file ") + folder + ClickSaveFileName(url));
        return;
    }
    const TClickSaveResult result = FDownloader.ClickSave(url, folder);
    switch (result.Outcome) {
    case TClickSaveOutcome::Saved:
    case TClickSaveOutcome::Existed:
        SetStatus(QStringLiteral("Image saved as: ") + result.Path);
        break;
    case TClickSaveOutcome::NoName:
        // An address that names no file cannot be saved; the folder is not a saved picture.
        SetStatus(QStringLiteral("Cannot download file ") + folder);
        Log->AddError(QStringLiteral("Cannot download file ") + url + QStringLiteral(": the address names no file"));
        break;
    case TClickSaveOutcome::Failed:
        // The transfer has set the status and written the reason into the log.
        break;
    }
}

TResolutionFilter TfrmFlickr::CurrentFilter()
{
    return {chkResFilter->isChecked(), spnMinResWidth->value(), spnMinResHeight->value()};
}

bool TfrmFlickr::OverwriteExisting()
{
    return chkOverwrite->isChecked();
}

QString TfrmFlickr::ApiKey()
{
    return edtFlikrAPI->text();
}

void TfrmFlickr::SetProgressMaximum(int maximum)
{
    ProgressBar->setRange(0, maximum);
}

void TfrmFlickr::SetProgressPosition(int position)
{
    ProgressBar->setValue(position);
}

void TfrmFlickr::SetProgressVisible(bool visible)
{
    ProgressBar->setVisible(visible);
}

void TfrmFlickr::WriteLog(quarn::TLogKind kind, const QString &text)
{
    Log->AddKind(kind, text);
}

void TfrmFlickr::LogSeparator()
{
    Log->Add(QStringLiteral(" "));
}

void TfrmFlickr::ProcessEvents()
{
    QCoreApplication::processEvents();
}

} // namespace pixhaul
