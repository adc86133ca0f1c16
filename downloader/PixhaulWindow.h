#pragma once

// Pixhaul's main window: the "Wallpapers" tab with the search field, the paging and download
// buttons, the result view and the resolution filter, the "Log" tab, and the "Settings" tab
// with the output folder, the overwrite option and the API key. Requests, answers, page markup
// and the download runs are the plain routines of PhotoSearch, ResultPages and PictureDownload;
// the window wires the controls to them and owns enabling, cursor, status line and messages.

#include "PictureDownload.h"
#include "PixhaulSettings.h"
#include "ResultPages.h"

#include "ActionGuard.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWebEngineProfile;
class QWebEngineView;

namespace quarn {
class TInternetLabel;
class TRichLog;
} // namespace quarn

namespace pixhaul {

inline constexpr char16_t ProductName[] = u"Lumora Pixhaul";

// The output folder when no other is set: "download" beside the program when that folder can be
// written, else the user's pictures folder + "/Pixhaul/" (an installed program's folder is not
// writable).
QString DefaultOutputFolder();

// The "About" tab's usage text, line by line.
QStringList UsageText();

class TfrmFlickr final : public QMainWindow, private TDownloadHost {
    Q_OBJECT
public:
    explicit TfrmFlickr(QWidget *parent = nullptr);
    ~TfrmFlickr() override;

    // Puts `words` joined by blanks into the search field and runs Search once the event loop
    // runs (the words of the command line). Nothing happens for no words.
    void SearchOnStart(const QStringList &words);

    QString StatusText() const;
    // Whether the view shows a document from the web rather than a local page.
    bool IsRemoteDocumentOnShow() const;
    // The address of a document from the web, the title of a local one.
    QString LocationName() const;

    void btnSearchClick();
    void btnNextClick();
    void btnPreviousClick();
    void chkResFilterClick();
    void btnBrowserClick();
    void btnDownloadPageClick();
    void btnDownAllClick();
    void btnStopClick();
    // Stops a run and ends its display: progress at 0, the stop request set, Stop disabled.
    void StopDownload();
    // The completed-document reaction of the view: saves a picture from the web on show.
    void WebBrowserDocumentComplete();
    // `edtOutput`'s text with a trailing separator; tells the user when it is no folder.
    QString GetOutputFolder();
    // The stop request of downloads.
    bool DownloadAborted() const { return FDownloader.DownloadAborted; }
    // Whether a search, a paging or a download runs.
    bool IsBusy() const { return FActions.IsRunning(); }

    // Writes result page `Page` and sets Previous and Next; does not show it. False when no
    // page was written (the user has been told why).
    bool BuildResultPage(const QString &SearchText, int Page);
    // Writes and shows the message page with `Msg` (markup).
    void ShowMessagePage(const QString &Msg);

    QString AppDataFolder;
    QString AppTempFolder;
    int CurPage = 0;

    QTabWidget *pgCrtl = nullptr;
    QWidget *tabMain = nullptr;
    QWidget *tabSettings = nullptr;
    QLineEdit *edtSearch = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnPrevious = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnDownAll = nullptr;
    QPushButton *btnDownloadPage = nullptr;
    QPushButton *btnStop = nullptr;
    QWebEngineView *WebBrowser = nullptr;
    QLabel *Label2 = nullptr;
    QCheckBox *chkResFilter = nullptr;
    QSpinBox *spnMinResWidth = nullptr;
    QLabel *lblResolutionX = nullptr;
    QSpinBox *spnMinResHeight = nullptr;
    QLineEdit *edtFlikrAPI = nullptr;
    QLabel *lblSampleKey = nullptr;
    QWidget *tabLog = nullptr;
    quarn::TRichLog *Log = nullptr;
    QLineEdit *edtOutput = nullptr;
    QPushButton *btnBrowser = nullptr;
    QCheckBox *chkOverwrite = nullptr;
    QLabel *lblNoteDownload = nullptr;
    quarn::TInternetLabel *lblInternet = nullptr;
    QWidget *tabAbout = nullptr;
    quarn::TInternetLabel *lblHomePage = nullptr;
    QLabel *lblVersion = nullptr;
    QPlainTextEdit *mmoInfo = nullptr;
    QProgressBar *ProgressBar = nullptr;

signals:
    // Every text the status line shows, in order.
    void StatusChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *BuildWallpapersTab();
    QWidget *BuildLogTab();
    QWidget *BuildSettingsTab();
    QWidget *BuildAboutTab();
    // The settings file, read once at start-up and written once at shut-down.
    QString SettingsFileName() const;
    void LoadSettings();
    void SaveSettings();
    void ShowViewMenu(const QPoint &position);
    // Builds and shows result page CurPage, or a message page when it cannot be had.
    void ShowResultPage();
    // Sets the enabling of the commands from the page state and the running action.
    void UpdateCommands();
    // The output folder of a run from `edtOutput`, with trail; empty (the user has been told)
    // when the field holds no full path of an existing folder.
    QString RunOutputFolder();
    // Runs one download command: the output folder check, the running state, the start and
    // end status texts and the summary line around `run`.
    void RunDownload(const QString &startText, bool allPages,
                     const std::function<TRunOutcome(const QString &folder)> &run);
    // The end of a download run: stop display, status texts, summary line.
    void EndDownloadRun(TRunOutcome outcome, bool allPages);

    // TDownloadHost
    TResolutionFilter CurrentFilter() override;
    bool OverwriteExisting() override;
    QString ApiKey() override;
    void SetStatus(const QString &text) override;
    void SetProgressMaximum(int maximum) override;
    void SetProgressPosition(int position) override;
    void SetProgressVisible(bool visible) override;
    void WriteLog(quarn::TLogKind kind, const QString &text) override;
    void LogSeparator() override;
    void ProcessEvents() override;
    void FormCreate();
    void FormDestroy();

    void ShowFile(const QString &path);
    // Backspace outside the text fields on the "Wallpapers" tab: true when the key is taken.
    bool ApplicationEventsMessage(QObject *watched, QEvent *event);
    // Runs a handler; an error it raises is shown in an error box instead of leaving the slot.
    void Guarded(void (TfrmFlickr::*handler)());

    QWebEngineProfile *FProfile = nullptr;
    QLabel *FStatusLabel = nullptr;
    quarn::TActionGuard FActions;
    TPictureDownloader FDownloader{*this};
    // The page state behind the enabling of the commands.
    bool FHasResults = false;
    bool FPreviousAllowed = false;
    bool FNextAllowed = false;
    bool FStopAllowed = false;
    // A picture opened while a run was going on; it is saved once the run has ended.
    bool FClickSavePending = false;
};

} // namespace pixhaul
