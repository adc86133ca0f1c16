/*
 * Builds Pixhaul's main window, a tab control of four pages with a status label and a progress bar
 * below, and drives the search and result-page browsing. A search first asks the service once,
 * then builds result page 1 as a local HTML file in the temporary folder and shows it in the view.
 * Previous and Next rebuild other pages the same way. Every command runs inside a
 * quarn::TRunningAction on FActions, whose changes call UpdateCommands, so buttons follow the
 * running state. An application-wide event filter turns Enter in the search field into Search and
 * Backspace into Previous.
 */
#include "PixhaulWindow.h"

#include "Accessibility.h"
#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "GuardedReaction.h"
#include "InternetLabel.h"
#include "HttpDownload.h"
#include "Messages.h"
#include "ShellRoutines.h"
#include "RichLog.h"
#include "TextRoutines.h"
#include "WebAddresses.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace pixhaul {

namespace {

constexpr char16_t WindowCaption[] = u"Pixhaul utility for Lumora Wallpaper";
// The same lower bounds the settings table gives the Window section's Width and Height rows.
constexpr QSize MinimumWindowSize{500, 454};
constexpr QSize StartWindowSize{840, 450};
constexpr char16_t TempFolderName[] = u"Temp/";
constexpr char16_t DefaultSearchText[] = u"autumn";
// The spin boxes' range; the design values below equal the Search section's defaults in the
// settings table, and LoadSettings replaces them at start-up.
constexpr int MinResolution = 1;
constexpr int MaxResolution = 6000;
constexpr int DesignMinWidth = 1024;
constexpr int DesignMinHeight = 768;

// Shown both in a message box and, HTML-escaped, as a page in the view.
constexpr char16_t SearchFailedText[] = u"Search failed. Please check your internet conection/firewall.";
constexpr char16_t NoCriteriaText[] = u"Please input a search criteria.";
constexpr char16_t MissingKeyText[] = u"PLEASE INSERT A FLICKR API KEY";
constexpr char16_t NoPhotosText[] = u"Page contains no photos.";
constexpr char16_t PageFailedText[] = u"Cannot get result page.";
// Shown under the key field; btnSearchClick replaces it in red with MissingKeyText when the key
// field is empty.
constexpr char16_t SampleKeyNote[] =
    u"The key above is only a sample that may stop working at any time. "
    u"Please get your own free API key from Flickr.";

// Appended to the program's folder when that folder can be written to; otherwise
// InstalledDownloadFolder is used under the user's pictures folder.
constexpr char16_t DownloadFolderName[] = u"download";
constexpr char16_t ShortProductName[] = u"Pixhaul";
constexpr char16_t InstalledDownloadFolder[] = u"/Pixhaul/";
constexpr char16_t FirstLogLine[] = u"Log";
constexpr char16_t NoteDownloadText[] =
    u"Note : Pictures with resolution under the minimum resolution will not be downloaded.";

// Each row is sized for the longest scheme plus its terminating NUL; IsRemoteDocumentOnShow
// compares the view's scheme against these.
constexpr char16_t RemoteSchemes[][6] = {u"http", u"https"};
// What marks a location name as the address of a document from the web.
constexpr char16_t RemotePrefixes[][9] = {u"http://", u"https://"};

// Lets the view paint and the window react during the blocking steps of a search or page build;
// clicks can arrive here too, which is why each command first checks FActions.IsRunning.
void ProcessPendingEvents()
{
    QCoreApplication::processEvents();
}

QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

// Blank entries become empty lines once BuildAboutTab joins the list with newlines.
QStringList UsageText()
{
    return {
        QStringLiteral("HOW TO  USE IT"),
        QString(),
        QStringLiteral("Enter the search text and press 'Search'."),
        QStringLiteral("Click an image to enlarge it AND to download it to disk. When viewing and image, hit the "
                       "PREVIOUS button to return to the main page."),
        QStringLiteral("Click the 'Download all' button to download all images returned by your search "
                       "(attention there might be thousands of images)."),
        QStringLiteral("Click the 'Download this page' button to download only images in the current page."),
        QString(),
        QStringLiteral("Use the 'Show only pictures with resolution over' checkbox to filter out low resolution images."),
    };
}

// Used as the output field's initial text and as the default the settings load supplies for the
// output folder row.
QString DefaultOutputFolder()
{
    if (quarn::CanWriteTo(quarn::AppFolder()))
        return quarn::AppFolder() + Text(DownloadFolderName);
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + Text(InstalledDownloadFolder);
}

// The tabs are built before the view's profile is set up because BuildWallpapersTab creates
// WebBrowser; FormCreate runs last so it finds every control for the settings it loads.
TfrmFlickr::TfrmFlickr(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(Text(WindowCaption));
    setMinimumSize(MinimumWindowSize);
    resize(StartWindowSize);

    pgCrtl = new QTabWidget(this);
    pgCrtl->addTab(BuildWallpapersTab(), QStringLiteral("Wallpapers"));
    pgCrtl->addTab(BuildLogTab(), QStringLiteral("Log"));
    pgCrtl->addTab(BuildSettingsTab(), QStringLiteral("Settings"));
    pgCrtl->addTab(BuildAboutTab(), QStringLiteral("About"));
    setCentralWidget(pgCrtl);

    FStatusLabel = new QLabel(QStringLiteral("Ready..."), this);
    statusBar()->addWidget(FStatusLabel, 1);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setVisible(false);
    statusBar()->addPermanentWidget(ProgressBar);

    // The result pages are local files whose thumbnails come from the web; an off-the-record
    // profile keeps nothing on disk.
    FProfile = new QWebEngineProfile(this);
    FProfile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // The page is a child of the view, so deleting the view in FormDestroy takes the page with it
    // before the profile, which is a child of the window, goes.
    WebBrowser->setPage(new QWebEnginePage(FProfile, WebBrowser));
    // Fires after every load, local result pages included; WebBrowserDocumentComplete itself
    // ignores documents that are not from the web, so only an opened picture is saved.
    connect(WebBrowser, &QWebEngineView::loadFinished, this, [this] { Guarded(&TfrmFlickr::WebBrowserDocumentComplete); });
    // The view's own menu offers browser commands that mean nothing here; this one offers what
    // works.
    WebBrowser->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu runs inside the same quarn::Guarded wrapper as the button handlers.
    connect(WebBrowser, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        quarn::Guarded([this, position] { ShowViewMenu(position); });
    });
    // Button states are recomputed whenever FActions reports a change, such as a running action
    // beginning or ending.
    FActions.OnChange = [this] { UpdateCommands(); };

    // Every key of the program passes the window first: Enter in the search field and Backspace.
    qApp->installEventFilter(this);
    // The resolution boxes stand beside a check box and an "x", not a label, so their names are
    // given here; the other controls are named from their labels and hints.
    spnMinResWidth->setAccessibleName(QStringLiteral("Minimum width"));
    spnMinResHeight->setAccessibleName(QStringLiteral("Minimum height"));
    pgCrtl->tabBar()->setAccessibleName(QStringLiteral("Pages"));
    // Runs after the accessible names above are set, so those names stand and the remaining
    // controls get theirs from labels and hints.
    quarn::NameControls(this);
    FormCreate();
}

TfrmFlickr::~TfrmFlickr()
{
    // The filter goes first so no key event reaches a window that is being torn down.
    qApp->removeEventFilter(this);
    quarn::Guarded([this] { FormDestroy(); });
}

QWidget *TfrmFlickr::BuildWallpapersTab()
{
    tabMain = new QWidget;
    auto *layout = new QVBoxLayout(tabMain);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("  Search:")));
    edtSearch = new QLineEdit(Text(DefaultSearchText));
    // The object names given to controls match the keys of the settings table's rows.
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setToolTip(QStringLiteral("Search for images"));
    bar->addWidget(edtSearch, 1);
    btnSearch = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Search"));
    // The theme icon is used where the desktop has one; otherwise the style's icon set above
    // stays.
    btnSearch->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"), btnSearch->icon()));
    btnSearch->setToolTip(QStringLiteral("Search"));
    bar->addWidget(btnSearch);
    btnPrevious = new QPushButton(QStringLiteral("<< Previous"));
    btnPrevious->setToolTip(QStringLiteral("Previous page"));
    btnNext = new QPushButton(QStringLiteral("Next >>"));
    btnNext->setToolTip(QStringLiteral("Next page"));
    btnDownAll = new QPushButton(QStringLiteral("&Download all"));
    btnDownAll->setToolTip(QStringLiteral("Download ALL images. To download a picture just click on it"));
    btnDownloadPage = new QPushButton(QStringLiteral("&Download this page"));
    btnDownloadPage->setToolTip(QStringLiteral("Download all images in this page. To download a picture just click on it"));
    btnStop = new QPushButton(QStringLiteral("Sto&p download"));
    btnStop->setToolTip(QStringLiteral("Stop from downloading any more pictures"));
    // These start disabled; UpdateCommands enables them once the state allows it.
    for (QPushButton *button : {btnPrevious, btnNext, btnDownAll, btnDownloadPage, btnStop}) {
        button->setEnabled(false);
        bar->addWidget(button);
    }
    layout->addLayout(bar);

    WebBrowser = new QWebEngineView;
    layout->addWidget(WebBrowser, 1);

    auto *filter = new QHBoxLayout;
    chkResFilter = new QCheckBox(QStringLiteral("Show only pictures with resolution over:"));
    chkResFilter->setObjectName(QStringLiteral("chkResFilter"));
    chkResFilter->setToolTip(QStringLiteral("This filters out the low resolution images."));
    filter->addWidget(chkResFilter);
    spnMinResWidth = new QSpinBox;
    spnMinResWidth->setToolTip(QStringLiteral("Width"));
    lblResolutionX = new QLabel(QStringLiteral("x"));
    spnMinResHeight = new QSpinBox;
    spnMinResHeight->setToolTip(QStringLiteral("Height"));
    spnMinResWidth->setObjectName(QStringLiteral("spnMinResWidth"));
    spnMinResHeight->setObjectName(QStringLiteral("spnMinResHeight"));
    // The range is set before the values because a QSpinBox starts at 0 to 99 and would clamp 1024
    // to 99.
    for (QSpinBox *spin : {spnMinResWidth, spnMinResHeight})
        spin->setRange(MinResolution, MaxResolution);
    spnMinResWidth->setValue(DesignMinWidth);
    spnMinResHeight->setValue(DesignMinHeight);
    filter->addWidget(spnMinResWidth);
    filter->addWidget(lblResolutionX);
    filter->addWidget(spnMinResHeight);
    // Shown only while the filter is off; chkResFilterClick switches it.
    Label2 = new QLabel(QStringLiteral("Low resolution images are highlighted in red"));
    Label2->setStyleSheet(QStringLiteral("color: grey"));
    filter->addSpacing(12);
    filter->addWidget(Label2);
    filter->addStretch(1);
    layout->addLayout(filter);

    // Each click handler runs through Guarded, which wraps the member call in quarn::Guarded.
    connect(btnSearch, &QPushButton::clicked, this, [this] { Guarded(&TfrmFlickr::btnSearchClick); });
    connect(btnNext, &QPushButton::clicked, this, [this] { Guarded(&TfrmFlickr::btnNextClick); });
    connect(btnPrevious, &QPushButton::clicked, this, [this] { Guarded(&TfrmFlickr::btnPreviousClick); });
    connect(btnDownloadPage, &QPushButton::clicked, this, [this] { Guarded(&TfrmFlickr::btnDownloadPageClick); });
    connect(btnDownAll, &QPushButton::clicked, this, [this] { Guarded(&TfrmFlickr::btnDownAllClick); });
    connect(btnStop, &QPushButton::clicked, this, [this] { Guarded(&TfrmFlickr::btnStopClick); });
    connect(chkResFilter, &QCheckBox::toggled, this, [this] { chkResFilterClick(); });
    // Sets the initial state: the check box starts unchecked, so the spin boxes start disabled and
    // Label2 shows.
    chkResFilterClick();
    return tabMain;
}

QWidget *TfrmFlickr::BuildLogTab()
{
    tabLog = new QWidget;
    auto *layout = new QVBoxLayout(tabLog);
    Log = new quarn::TRichLog;
    // Each log line gets its time; the first line below is the log's heading.
    Log->SetInsertTime(true);
    Log->SetVerbosity(1);
    Log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Log->Add(Text(FirstLogLine));
    layout->addWidget(Log);
    return tabLog;
}

QWidget *TfrmFlickr::BuildSettingsTab()
{
    tabSettings = new QWidget;
    auto *layout = new QVBoxLayout(tabSettings);

    auto *download = new QGroupBox(QStringLiteral("Download"));
    auto *downloadLayout = new QVBoxLayout(download);
    auto *outputRow = new QHBoxLayout;
    auto *outputLabel = new QLabel(QStringLiteral("Output folder"));
    // Replaced at start-up by the stored output folder, or by DefaultOutputFolder again when none
    // is stored.
    edtOutput = new QLineEdit(DefaultOutputFolder());
    edtOutput->setObjectName(QStringLiteral("edtOutput"));
    // The buddy makes the label name the field and gives it the label's focus key.
    outputLabel->setBuddy(edtOutput);
    outputRow->addWidget(outputLabel);
    outputRow->addWidget(edtOutput, 1);
    btnBrowser = new QPushButton(QStringLiteral("Browse"));
    btnBrowser->setToolTip(QStringLiteral("Browse for the output folder"));
    connect(btnBrowser, &QPushButton::clicked, this, [this] { Guarded(&TfrmFlickr::btnBrowserClick); });
    outputRow->addWidget(btnBrowser);
    downloadLayout->addLayout(outputRow);
    chkOverwrite = new QCheckBox(QStringLiteral("Overwrite existing images"));
    chkOverwrite->setObjectName(QStringLiteral("chkOverwrite"));
    downloadLayout->addWidget(chkOverwrite);
    lblNoteDownload = new QLabel(Text(NoteDownloadText));
    lblNoteDownload->setWordWrap(true);
    downloadLayout->addWidget(lblNoteDownload);
    layout->addWidget(download);

    auto *group = new QGroupBox(QStringLiteral("Flickr key"));
    auto *groupLayout = new QVBoxLayout(group);
    auto *keyRow = new QHBoxLayout;
    auto *keyLabel = new QLabel(QStringLiteral("Your Flickr key:"));
    // The key field has no object name; LoadSettings and SaveSettings read and write the APIKey
    // row in their own callbacks.
    edtFlikrAPI = new QLineEdit(Text(SampleApiKey));
    edtFlikrAPI->setToolTip(QStringLiteral(
        "Your Flickr API key. You can easily get one from Flickr if you don't already have one."));
    keyLabel->setBuddy(edtFlikrAPI);
    keyRow->addWidget(keyLabel);
    keyRow->addWidget(edtFlikrAPI, 1);
    groupLayout->addLayout(keyRow);
    lblSampleKey = new QLabel(Text(SampleKeyNote));
    lblSampleKey->setAlignment(Qt::AlignCenter);
    lblSampleKey->setWordWrap(true);
    groupLayout->addWidget(lblSampleKey);
    lblInternet = new quarn::TInternetLabel(QStringLiteral("Learn More"));
    lblInternet->SetLinkHint(true);
    lblInternet->SetLink(quarn::WebAddress(quarn::TWebItem::ProductPage, Text(ShortProductName)));
    lblInternet->setAlignment(Qt::AlignCenter);
    groupLayout->addWidget(lblInternet);
    layout->addWidget(group);
    layout->addStretch(1);
    return tabSettings;
}

QWidget *TfrmFlickr::BuildAboutTab()
{
    tabAbout = new QWidget;
    auto *layout = new QVBoxLayout(tabAbout);
    // Its link and lblVersion's text are filled in by FormCreate.
    lblHomePage = new quarn::TInternetLabel(QStringLiteral("Home page"));
    QFont bold = lblHomePage->font();
    bold.setBold(true);
    lblHomePage->setFont(bold);
    lblHomePage->SetLinkHint(true);
    layout->addWidget(lblHomePage);
    lblVersion = new QLabel;
    layout->addWidget(lblVersion);
    mmoInfo = new QPlainTextEdit(UsageText().join(u'\n'));
    mmoInfo->setReadOnly(true);
    layout->addWidget(mmoInfo, 1);
    return tabAbout;
}

// FActions.AllowClose decides; while an action runs the close is refused here.
void TfrmFlickr::closeEvent(QCloseEvent *event)
{
    // A close during a run asks the run to stop; the window closes once it has unwound.
    if (!FActions.AllowClose(this)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfrmFlickr::UpdateCommands()
{
    // The running state alone gates every command except Stop, which follows FStopAllowed.
    const bool idle = !FActions.IsRunning();
    // Stop belongs to the action that allowed it.
    if (idle)
        FStopAllowed = false;
    btnSearch->setEnabled(idle);
    btnPrevious->setEnabled(idle && FPreviousAllowed);
    btnNext->setEnabled(idle && FNextAllowed);
    // Download commands need a search that found photos; FHasResults is set by btnSearchClick.
    btnDownAll->setEnabled(idle && FHasResults);
    btnDownloadPage->setEnabled(idle && FHasResults);
    btnStop->setEnabled(FStopAllowed);
    // A picture opened during a run is saved now that the run is over.
    if (idle && FClickSavePending) {
        FClickSavePending = false;
        // The zero timer runs the save after the current handler and its running-action guard have
        // returned, instead of nesting it inside them.
        QTimer::singleShot(0, this, [this] { Guarded(&TfrmFlickr::WebBrowserDocumentComplete); });
    }
}

// With no words nothing is searched; otherwise they fill the search field joined by blanks.
void TfrmFlickr::SearchOnStart(const QStringList &words)
{
    if (words.isEmpty())
        return;
    edtSearch->setText(words.join(u' '));
    // Deferred to the event loop so the search starts after construction has finished.
    QTimer::singleShot(0, this, [this] { Guarded(&TfrmFlickr::btnSearchClick); });
}

QString TfrmFlickr::StatusText() const
{
    return FStatusLabel->text();
}

// Every status change is also emitted, so listeners see the same text as the label.
void TfrmFlickr::SetStatus(const QString &text)
{
    FStatusLabel->setText(text);
    emit StatusChanged(text);
}

QString TfrmFlickr::LocationName() const
{
    // A picture from the web is named by its address; a local result or message page by its title.
    return IsRemoteDocumentOnShow() ? WebBrowser->url().toString() : WebBrowser->title();
}

bool TfrmFlickr::IsRemoteDocumentOnShow() const
{
    // The comparison ignores case, so "HTTPS" counts as remote just as "https" does.
    const QString scheme = WebBrowser->url().scheme();
    for (const char16_t *remote : RemoteSchemes)
        if (scheme.compare(Text(remote), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TfrmFlickr::ShowFile(const QString &path)
{
    WebBrowser->load(QUrl::fromLocalFile(path));
}

// Lets a member handler be passed by pointer and run inside quarn::Guarded.
void TfrmFlickr::Guarded(void (TfrmFlickr::*handler)())
{
    quarn::Guarded([this, handler] { (this->*handler)(); });
}

void TfrmFlickr::chkResFilterClick()
{
    const bool on = chkResFilter->isChecked();
    spnMinResWidth->setEnabled(on);
    spnMinResHeight->setEnabled(on);
    Label2->setVisible(!on);
}

void TfrmFlickr::btnSearchClick()
{
    if (FActions.IsRunning())
        return;
    // The page is reset to 1 before the checks, so a refused search still starts browsing from
    // page 1.
    CurPage = 1;
    SetStatus(QString());
    // A search text made only of spaces counts as empty.
    if (quarn::RemoveSpaces(edtSearch->text()).isEmpty()) {
        quarn::MesajInfo(Text(NoCriteriaText));
        return;
    }
    // An empty key sends the user to the Settings tab and turns the sample-key note into a red
    // warning.
    if (edtFlikrAPI->text().isEmpty()) {
        pgCrtl->setCurrentWidget(tabSettings);
        lblSampleKey->setText(Text(MissingKeyText));
        QPalette palette = lblSampleKey->palette();
        palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
        lblSampleKey->setPalette(palette);
        return;
    }

    // Neither page command is offered during the search; BuildResultPage sets them again from the
    // built page.
    FPreviousAllowed = false;
    FNextAllowed = false;
    // No stop handler is given and FStopAllowed stays false, so Stop stays disabled throughout a
    // search.
    const quarn::TRunningAction action(FActions);
    bool focusView = true;
    try {
        SetStatus(QStringLiteral("Searching..."));
        // The loading page is shown and painted before the blocking request so the user sees
        // progress.
        ShowFile(AppDataFolder + Text(LoadingPageName));
        WebBrowser->repaint();
        ProcessPendingEvents();
        QByteArray body;
        // This first request only tells whether the search has photos; the result page itself
        // comes from BuildResultPage's own requests.
        if (!quarn::DownloadToString(CountRequestUrl(edtFlikrAPI->text(), edtSearch->text()), body)) {
            quarn::MesajError(Text(SearchFailedText));
            // The failure stays on show in place of the loading animation.
            ShowMessagePage(HtmlEscape(Text(SearchFailedText)));
            // Focus stays where it was when the search failed, with the message box already shown.
            focusView = false;
        } else {
            ProcessPendingEvents();
            const TSearchAnswer answer = ReadSearchAnswer(body);
            switch (answer.Kind) {
            case TSearchAnswerKind::NoPhotos:
                FHasResults = false;
                ShowMessagePage(ZeroResultsMessage(HtmlEscape(edtSearch->text())));
                SetStatus(QStringLiteral("Done searching."));
                break;
            case TSearchAnswerKind::Photos:
                if (BuildResultPage(edtSearch->text(), 1)) {
                    ProcessPendingEvents();
                    ShowFile(AppTempFolder + ResultPageName(1));
                    FHasResults = true;
                    SetStatus(QStringLiteral("Done searching."));
                } else {
                    ShowMessagePage(HtmlEscape(Text(SearchFailedText)));
                }
                break;
            case TSearchAnswerKind::NotOk:
            case TSearchAnswerKind::Error:
                // Both answers carry a text, which is escaped before it goes into the message
                // page.
                ShowMessagePage(HtmlEscape(answer.Text));
                break;
            }
        }
    } catch (const std::exception &error) {
        ShowMessagePage(HtmlEscape(QString::fromStdString(error.what())));
    }
    if (focusView)
        WebBrowser->setFocus();
    SetStatus(QStringLiteral("Ready"));
}

// Builds result page Page for SearchText and writes it into the temporary folder; true only when
// the page was written, and then Previous and Next follow the page's position.
bool TfrmFlickr::BuildResultPage(const QString &SearchText, int Page)
{
    FNextAllowed = false;
    FPreviousAllowed = false;
    UpdateCommands();
    // For Page 2 the bar runs from 0 to 2 times PhotosPerPage.
    ProgressBar->setRange(0, Page * PhotosPerPage);
    ProgressBar->setVisible(true);
    // The progress bar is hidden on every way out, a raised error included.
    struct TRestore {
        QProgressBar *Bar;
        ~TRestore() { Bar->setVisible(false); }
    } restore{ProgressBar};

    // The key is read from its field at each page request, while the search text is captured by
    // value.
    const TPageSource source = [this, SearchText](int page) {
        return GetResultPage(SearchText, edtFlikrAPI->text(), page);
    };
    // The filter is read through CurrentFilter when the builder asks for it, and each progress
    // step moves the bar and lets it repaint.
    const TBuiltPage built = BuildResultPageMarkup(SearchText, Page, source, TFilterSource([this] { return CurrentFilter(); }), [this](int position) {
        ProgressBar->setValue(position);
        ProcessPendingEvents();
    });
    if (built.Outcome == TPageBuildOutcome::NoList)
        return false;
    if (built.Outcome == TPageBuildOutcome::NoPhotos) {
        quarn::MesajWarning(Text(NoPhotosText));
        return false;
    }
    // A page that cannot be written has been reported by the write; the page on show stays.
    if (!quarn::WriteStringToFile(AppTempFolder + ResultPageName(Page), PageBytes(built.Markup), true, true))
        return false;
    // For example, page 1 of 5 offers Next only and page 5 of 5 offers Previous only.
    FPreviousAllowed = Page > 1;
    FNextAllowed = Page < built.Pages;
    UpdateCommands();
    return true;
}

void TfrmFlickr::btnNextClick()
{
    if (FActions.IsRunning())
        return;
    // Like a search, this action has no stop handler.
    const quarn::TRunningAction action(FActions);
    ShowFile(AppDataFolder + Text(LoadingPageName));
    ProcessPendingEvents();
    // The page number goes up before the build, and ShowResultPage builds and shows that number.
    ++CurPage;
    ShowResultPage();
}

void TfrmFlickr::btnPreviousClick()
{
    if (FActions.IsRunning())
        return;
    const quarn::TRunningAction action(FActions);
    SetStatus(QStringLiteral("Ready"));
    // From a picture opened out of a page, Previous returns to that page itself.
    const QString location = LocationName();
    bool remote = false;
    // Any occurrence of a prefix counts, not only one at the start.
    for (const char16_t *prefix : RemotePrefixes)
        remote = remote || location.contains(Text(prefix), Qt::CaseInsensitive);
    // For example, on page 3 with a picture open, page 3 is rebuilt; with result page 3 itself on
    // show, page 2 is built; page 1 never goes lower.
    if (!remote && CurPage > 1)
        --CurPage;
    ShowFile(AppDataFolder + Text(LoadingPageName));
    ProcessPendingEvents();
    ShowResultPage();
}

// Each visit builds the page anew from the service; the written file is then loaded into the view.
void TfrmFlickr::ShowResultPage()
{
    if (BuildResultPage(edtSearch->text(), CurPage))
        ShowFile(AppTempFolder + ResultPageName(CurPage));
    else
        // The loading animation does not stay on show for a page that did not come.
        ShowMessagePage(HtmlEscape(Text(PageFailedText)));
}

// Msg is placed into the template as it is, so callers pass text that is already HTML-escaped, and
// the page is written into the temporary folder.
void TfrmFlickr::ShowMessagePage(const QString &Msg)
{
    const QByteArray templateText = quarn::ReadFileToString(AppDataFolder + Text(MessageTemplateName));
    const QString page = FillMessageTemplate(QString::fromUtf8(templateText), Msg);
    const QString path = AppTempFolder + Text(MessagePageName);
    // When the write fails the view keeps whatever it showed before.
    if (quarn::WriteStringToFile(path, PageBytes(page), true, true))
        ShowFile(path);
}

void TfrmFlickr::ShowViewMenu(const QPoint &position)
{
    QMenu menu(this);
    QAction *back = menu.addAction(QStringLiteral("Back"));
    // Back is offered exactly when the Previous button is enabled.
    back->setEnabled(btnPrevious->isEnabled());
    QAction *save = menu.addAction(QStringLiteral("Save picture"));
    // Saving is offered only for a picture from the web and only when nothing is running.
    save->setEnabled(IsRemoteDocumentOnShow() && !FActions.IsRunning());
    QAction *chosen = menu.exec(WebBrowser->mapToGlobal(position));
    // The chosen command is called directly because the menu already runs inside the guard.
    if (chosen == back)
        btnPreviousClick();
    else if (chosen == save)
        WebBrowserDocumentComplete();
}

// Installed on the application, so it sees events for every object; `watched` is the receiver of
// each event.
bool TfrmFlickr::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter acts as the Search button, so it does nothing while that button is disabled
            // (a search is running and its waits let key presses through).
            if (btnSearch->isEnabled() && !FActions.IsRunning())
                Guarded(&TfrmFlickr::btnSearchClick);
            // Enter in the search field is consumed even when no search starts.
            return true;
        }
    }
    if (ApplicationEventsMessage(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// Takes Backspace as Previous on the Wallpapers tab and keeps it from the view; returns true when
// the key is consumed.
bool TfrmFlickr::ApplicationEventsMessage(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Backspace)
        return false;
    // Keys meant for other windows, such as dialogs, are left alone.
    const QWidget *target = qobject_cast<QWidget *>(watched);
    if (target == nullptr || target->window() != this)
        return false;
    const QWidget *focus = QApplication::focusWidget();
    // Backspace keeps its editing role in these fields, including the inner editor of a spin box,
    // which isAncestorOf covers.
    for (const QWidget *field : {static_cast<QWidget *>(edtSearch), static_cast<QWidget *>(spnMinResHeight),
                                 static_cast<QWidget *>(spnMinResWidth)})
        if (focus != nullptr && (focus == field || field->isAncestorOf(focus)))
            return false;
    // On the other tabs Backspace is passed on unchanged.
    if (pgCrtl->currentWidget() != tabMain)
        return false;
    // Both halves of the key are kept from the view, so it never navigates back on its own;
    // the press alone pages back, so one keystroke is one Previous.
    if (event->type() == QEvent::KeyPress && btnPrevious->isEnabled() && !FActions.IsRunning())
        Guarded(&TfrmFlickr::btnPreviousClick);
    return true;
}

} // namespace pixhaul
