/*
 * Builds Scalewise's main window: the folder header, the file list, the resizer page with its
 * quality, mode and preview controls, a settings page and a log page, and connects each control to
 * a handler run through Guarded. The window also serves the resize job FJob, which gets it by
 * reference. The job reads the settings through CurrentSettings, the folder, the list and its
 * selection, and reports back through AppendLog, SetStatus, ShowProgress, ShowPicture and
 * SetActionsEnabled. FActions records whether a job is running, and handlers that would change the
 * folder, start a second job, or clear a pending abort or re-enable Resize check it first. The
 * constructor ends with FormCreate, which loads the stored settings into the controls built before
 * it.
 */
#include "ScalewiseWindow.h"

#include "PictureBox.h"
#include "PictureSource.h"
#include "ResizeControls.h"
#include "ScalewiseSettings.h"

#include "Accessibility.h"
#include "BasicRoutines.h"
#include "GuardedReaction.h"
#include "InternetLabel.h"
#include "Messages.h"
#include "ProgramShell.h"
#include "QuarnFileList.h"
#include "Resampler.h"
#include "SelectFolderDialog.h"
#include "ShellRoutines.h"
#include "ShellWidgets.h"
#include "WebAddresses.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace scalewise {

using quarn::Guarded;

namespace {

constexpr char16_t ProductName[] = u"Scalewise";

QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Makes a push button that mirrors an action: clicking it triggers the action, and every change of
// the action's enabled state is copied to the button.
QPushButton *ButtonFor(QAction *action, QWidget *parent)
{
    // The action's '&' marks are dropped, so the button shows no mnemonic of its own.
    auto *button = new QPushButton(action->text().remove(u'&'), parent);
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

// A spin box named after its settings row, with the row's range and default.
QSpinBox *SpinBox(const quarn::TSettingKey &row, QWidget *parent)
{
    // The box is named after the row's key and starts with the row's range and default, so it
    // matches a fresh TResizeSettings.
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(row.Key));
    box->setRange(row.Minimum, row.Maximum);
    box->setValue(row.Default);
    return box;
}

QCheckBox *CheckBox(const TControlText &text, bool checked, QWidget *parent)
{
    // Caption and hint come as UTF-8, while the object name is read as Latin-1.
    auto *box = new QCheckBox(QString::fromUtf8(text.Caption), parent);
    box->setObjectName(QString::fromLatin1(text.Control));
    box->setToolTip(QString::fromUtf8(text.Hint));
    box->setChecked(checked);
    return box;
}

QString Hint(const TControlText &text)
{
    return QString::fromUtf8(text.Hint);
}


} // namespace

QStringList WelcomeText()
{
    // The site line is added only when a web address is known. LogHoldsOnlyWelcome compares the
    // log against this same text, joined by newlines.
    const QString site = quarn::WebAddress(quarn::TWebItem::MakerSite, Text(ProductName));
    QStringList lines{QStringLiteral("Please visit our web site from more downloads.")};
    if (!site.isEmpty())
        lines << site;
    return lines;
}

// FJob gets the window itself, so the job must not use it before the constructor body has built
// the controls.
TScalewiseWindow::TScalewiseWindow(QWidget *parent) : QMainWindow(parent), FJob(*this)
{
    setWindowTitle(Text(ProductName));
    setObjectName(QStringLiteral("frmMain"));
    // The shell exists before BuildActions and the page builders, because BuildSettingsPage places
    // the shell's groups and layout.
    Shell = new quarn::TProgramShell(this, quarn::TShellProgram::Scalewise);
    BuildActions();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(BuildHeader());
    auto *splitter = new QSplitter(central);
    splitter->addWidget(BuildFilePanel());
    tabPages = new QTabWidget(splitter);
    // There are five pages in a fixed order; Last_used_tab stores an index into them, with a range
    // of 0 to 4.
    tabPages->addTab(BuildResizerPage(), QStringLiteral("Image resizer"));
    tabPages->addTab(new QLabel(QStringLiteral("Not available yet."), tabPages), QStringLiteral("Thumb generator"));
    tabPages->addTab(BuildSettingsPage(), QStringLiteral("Settings"));
    // An empty, unnamed page keeps its place among the five, so the log page stays the fifth.
    tabPages->addTab(new QWidget(tabPages), QString());
    memLog = new QPlainTextEdit(tabPages);
    memLog->setObjectName(QStringLiteral("Memo"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tabPages->addTab(memLog, QStringLiteral("Log"));
    // Two pages are hidden, not removed, so the other pages keep their indexes.
    tabPages->setTabVisible(ThumbnailPage, false);
    tabPages->setTabVisible(HiddenPage, false);
    splitter->addWidget(tabPages);
    // The page side of the splitter takes the extra width; the file panel keeps its own.
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    // On a small screen or at a large scale the window may be smaller than its controls need;
    // the area then scrolls, so every control stays reachable.
    auto *scroller = new QScrollArea(this);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(central);
    setCentralWidget(scroller);

    lblStatus = new QLabel(this);
    statusBar()->addWidget(lblStatus, 1);
    lblProgress = new QLabel(this);
    lblProgress->setVisible(false);
    statusBar()->addPermanentWidget(lblProgress);
    Shell->SetStatusLabel(lblStatus);
    // Refresh is enabled only while no job runs.
    FActions.OnChange = [this] {
        const bool idle = !FActions.IsRunning();
        actRefresh->setEnabled(idle);
    };
    // The factor and size boxes stand beside signs ("." and "x"), not words, so their names
    // are given here; the other controls are named from their labels and hints.
    spnRound->setAccessibleName(QStringLiteral("Times, whole part"));
    spnZecimal->setAccessibleName(QStringLiteral("Times, tenths"));
    spnWidth->setAccessibleName(QStringLiteral("Output width"));
    spnHeight->setAccessibleName(QStringLiteral("Output height"));
    spnWH->setAccessibleName(QStringLiteral("Output side length"));
    spnAutoUpdate->setAccessibleName(QStringLiteral("Auto search for updates every (days)"));
    tabPages->tabBar()->setAccessibleName(QStringLiteral("Pages"));
    // Runs after the explicit names above are set, so they stand, and names the remaining
    // controls.
    quarn::NameControls(this);
    // The program shell made its groups before the window's other controls, so Tab would reach
    // them first; on the settings page Tab follows the page's layout after the tabs instead.
    quarn::FocusInLayoutOrder(tabPages->tabBar(), tabPages->widget(SettingsPage));
    setAcceptDrops(true);
    // Called last: settings loading needs every control built above.
    FormCreate();
}

TScalewiseWindow::~TScalewiseWindow()
{
    // Together with closeEvent, this is one of the two places that run the save registered in
    // FormCreate.
    Guarded([this] { Shell->RunSaveOnce(); });
}

void TScalewiseWindow::BuildActions()
{
    actResize = new QAction(QStringLiteral("Resize selected"), this);
    actResize->setShortcut(Qt::Key_F9);
    // The window shortcut makes F9 work from any control in the window, whichever has focus.
    actResize->setShortcutContext(Qt::WindowShortcut);
    actResize->setToolTip(QStringLiteral("Start the resizing process. \nOnly the pictures selected will be processed."));
    connect(actResize, &QAction::triggered, this, &TScalewiseWindow::actResizeExecute);

    actAbort = new QAction(QStringLiteral("Abort"), this);
    actAbort->setShortcut(Qt::Key_F11);
    actAbort->setToolTip(QStringLiteral("Stop the batch resize process"));
    // Abort starts disabled; the job turns it on through SetActionsEnabled.
    actAbort->setEnabled(false);
    connect(actAbort, &QAction::triggered, this, &TScalewiseWindow::actAbortExecute);

    actRefresh = new QAction(QStringLiteral("Refresh files"), this);
    actRefresh->setShortcut(Qt::Key_F5);
    connect(actRefresh, &QAction::triggered, this, [this] { Guarded([this] { RefreshFiles(); }); });
    actExit = new QAction(QStringLiteral("Exit"), this);
    actExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(actExit, &QAction::triggered, this, [this] { Guarded([this] { Shell->ExitProgram(); }); });

    QMenu *operations = menuBar()->addMenu(QStringLiteral("Operations"));
    operations->addAction(actResize);
    operations->addAction(actAbort);
    operations->addAction(actRefresh);
    operations->addSeparator();
    operations->addAction(actExit);

    // Makes a menu action that opens one of the program's web pages through the shell.
    const auto webAction = [this](const QString &caption, quarn::TWebItem item) {
        auto *action = new QAction(caption, this);
        connect(action, &QAction::triggered, this, [this, item] { Guarded([this, item] { Shell->OpenWebItem(item); }); });
        return action;
    };
    actAbout = new QAction(QStringLiteral("About"), this);
    connect(actAbout, &QAction::triggered, this, [this] { Guarded([this] { Shell->ShowAboutBox(); }); });
    actOnlineManual = webAction(QStringLiteral("Online manual"), quarn::TWebItem::OnlineManual);
    actOnlineManual->setShortcut(Qt::Key_F1);
    actOnlineManual->setToolTip(QStringLiteral("Read the online manual"));
    actOnlineSupport = new QAction(QStringLiteral("Online support"), this);
    actOnlineSupport->setToolTip(QStringLiteral("Submit a ticket to our help desk"));
    connect(actOnlineSupport, &QAction::triggered, this, [this] {
        Guarded([this] {
            Shell->OpenWebItem(quarn::TWebItem::SupportForum);
            // The forum is opened before the message, so the browser is already starting while the
            // message shows.
            quarn::MesajInfo(QStringLiteral("Please create your own account on our forum and post your queries. "
                                            "Please allow few hours to our support staff to answer your questions."));
        });
    });
    actCheckUpdates = new QAction(QStringLiteral("Check for updates"), this);
    connect(actCheckUpdates, &QAction::triggered, this, [this] { Guarded([this] { CheckForUpdates(true); }); });
    actProgramPage = webAction(QStringLiteral("Program web page"), quarn::TWebItem::ProductPage);
    actSimilarSoftware = webAction(QStringLiteral("Similar software"), quarn::TWebItem::MakerSite);

    QMenu *info = menuBar()->addMenu(QStringLiteral("Info"));
    // The Info menu lists these six actions in this order.
    for (QAction *action : {actAbout, actOnlineManual, actOnlineSupport, actCheckUpdates, actProgramPage, actSimilarSoftware})
        info->addAction(action);
}

QWidget *TScalewiseWindow::BuildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString hint = QStringLiteral("Locate the folder that contains the pictures you want to process");
    layout->addWidget(new QLabel(QStringLiteral("Process images in this folder:"), header));
    edtPath = new QLineEdit(header);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    edtPath->setToolTip(hint);
    // Folder-name completion from the file system, folders only.
    auto *folders = new QFileSystemModel(edtPath);
    // Only folders, hidden ones included, are offered; "." and ".." are left out.
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // An empty root path lets completion start from the top of the file system.
    folders->setRootPath(QString());
    auto *completer = new QCompleter(folders, edtPath);
    edtPath->setCompleter(completer);
    connect(edtPath, &QLineEdit::textChanged, this,
            [this](const QString &text) { Guarded([&] { edtPathChange(text); }); });
    connect(edtPath, &QLineEdit::editingFinished, this, [this] { Guarded([this] { edtPathEditingFinished(); }); });
    layout->addWidget(edtPath, 1);
    auto *browse = new QPushButton(QStringLiteral("Browse"), header);
    browse->setToolTip(hint);
    connect(browse, &QPushButton::clicked, this, [this] { Guarded([this] { btnBrowseClick(); }); });
    layout->addWidget(browse);
    cmbFileType = new QComboBox(header);
    cmbFileType->setToolTip(QStringLiteral("Select which type of pictures you want to process"));
    // Items follow FileTypeList's order, so the combo index maps straight back in
    // cmbFileTypeChange.
    for (const TFileTypeEntry &entry : FileTypeList)
        cmbFileType->addItem(QString::fromUtf8(entry.Caption));
    connect(cmbFileType, &QComboBox::currentIndexChanged, this,
            [this](int index) { Guarded([&] { cmbFileTypeChange(index); }); });
    layout->addWidget(cmbFileType);
    lblWww = new quarn::TInternetLabel(QStringLiteral("www"), header);
    lblWww->SetLinkHint(true);
    lblWww->SetLink(quarn::WebAddress(quarn::TWebItem::ProductPage, Text(ProductName)));
    layout->addWidget(lblWww);
    return header;
}

QWidget *TScalewiseWindow::BuildFilePanel()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Files to be resized:"), panel));
    lstFiles = new quarn::TQuarnFileList(panel);
    lstFiles->setToolTip(QStringLiteral("All files in this list will be resized. The output will be placed into the \"Output\" folder."));
    lstFiles->SetMultiSelect(true);
    lstFiles->SetShowGlyphs(true);
    lstFiles->SetAttributes(lstFiles->Attributes() | quarn::TFileAttribute::Hidden);
    // The starting mask matches the combo's first item, which is current when the combo is filled.
    lstFiles->SetMask(PictureMask(FileTypeList[0].Type));
    // Scalewise's form: every mouse release over the list tells the window, also on the entry
    // that is current already.
    lstFiles->SetForm(quarn::TFileListForm::NotifyEveryRelease);
    // Selection changes and double-clicks go to the window's handlers through Guarded.
    lstFiles->OnSelectChaged = [this](quarn::TQuarnFileList *, int) { Guarded([this] { lstFilesSelectionChange(); }); };
    lstFiles->OnDblClick = [this](quarn::TQuarnFileList *) { Guarded([this] { lstFilesDoubleClick(); }); };
    layout->addWidget(lstFiles, 1);
    layout->addWidget(ButtonFor(actRefresh, panel));
    auto *selectAll = new QPushButton(QStringLiteral("Select all"), panel);
    // F4 selects every entry in the list.
    selectAll->setShortcut(Qt::Key_F4);
    connect(selectAll, &QPushButton::clicked, lstFiles, [this] { lstFiles->selectAll(); });
    auto *invert = new QPushButton(QStringLiteral("Invert selection"), panel);
    connect(invert, &QPushButton::clicked, lstFiles, [this] { lstFiles->InvertSelection(); });
    layout->addWidget(selectAll);
    layout->addWidget(invert);
    return panel;
}

QWidget *TScalewiseWindow::BuildResizerPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tabResizer"));
    auto *layout = new QGridLayout(page);

    auto *quality = new QHBoxLayout;
    auto *qualityLabel = new QLabel(QStringLiteral("Quality for the output images:"), page);
    qualityLabel->setToolTip(Hint(ControlText("lblQualityCaption")));
    quality->addWidget(qualityLabel);
    trkQuality = new QSlider(Qt::Horizontal, page);
    trkQuality->setObjectName(QStringLiteral("trkQuality"));
    // The slider's range comes from the trkQuality row, so it holds the same limits the settings
    // file is read with.
    trkQuality->setRange(MinimumQuality, MaximumQuality);
    trkQuality->setTickInterval(QualityTickInterval);
    trkQuality->setTickPosition(QSlider::TicksBelow);
    // The built-in default applies until LoadSettings sets the stored value; FormCreate then
    // updates the indicator and label.
    trkQuality->setValue(DefaultResizeSettings().Quality);
    connect(trkQuality, &QSlider::valueChanged, this, [this] { Guarded([this] { OnQualityChanged(); }); });
    quality->addWidget(trkQuality, 1);
    lblQuality = new QLabel(QStringLiteral("JPEG quality"), page);
    quality->addWidget(lblQuality);
    layout->addLayout(quality, 0, 0, 1, 3);

    auto *sizeRow = new QHBoxLayout;
    auto *sizeLabel = new QLabel(QString::fromUtf8(ControlText("lblFileSize").Caption), page);
    sizeLabel->setToolTip(Hint(ControlText("lblFileSize")));
    sizeRow->addWidget(sizeLabel);
    prgFileSize = new QProgressBar(page);
    prgFileSize->setRange(0, FileSizeIndicatorMaximum);
    prgFileSize->setTextVisible(false);
    prgFileSize->setToolTip(sizeLabel->toolTip());
    sizeRow->addWidget(prgFileSize, 1);
    layout->addLayout(sizeRow, 1, 0, 1, 3);

    layout->addWidget(BuildModesGroup(page), 2, 0, 1, 3);
    layout->addWidget(ButtonFor(actResize, page), 3, 0);
    layout->addWidget(ButtonFor(actAbort, page), 3, 1);

    auto *preview = new QWidget(page);
    preview->setObjectName(QStringLiteral("pnlPreview"));
    auto *previewLayout = new QHBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    // The preview fits the picture into its area, on the window's background colour.
    imgPreview = new quarn::TPictureBox(quarn::TFitRule::FitInto, palette().color(QPalette::Window), preview);
    imgPreview->setMinimumSize(160, 120);
    imgPreview->setToolTip(QStringLiteral("Preview of current selected picture"));
    previewLayout->addWidget(imgPreview, 1);
    auto *buttons = new QVBoxLayout;
    btnShowResult = new QPushButton(QStringLiteral("Show result"), preview);
    btnShowResult->setToolTip(QStringLiteral("Navigate to the output folder."));
    connect(btnShowResult, &QPushButton::clicked, this, [this] { Guarded([this] { btnShowResultClick(); }); });
    buttons->addWidget(btnShowResult);
    buttons->addWidget(ButtonFor(actOnlineManual, preview));
    buttons->addWidget(ButtonFor(actOnlineSupport, preview));
    buttons->addStretch(1);
    previewLayout->addLayout(buttons);
    layout->addWidget(preview, 4, 0, 1, 3);
    layout->setRowStretch(4, 1);
    return page;
}

QWidget *TScalewiseWindow::BuildModesGroup(QWidget *parent)
{
    auto *modes = new QGroupBox(QStringLiteral("I want to:"), parent);
    auto *modesLayout = new QGridLayout(modes);
    auto *modeGroup = new QButtonGroup(this);
    // radModes[at] matches ResizeModes[at], which the static_assert ties to the enumeration;
    // OnModeChanged and CurrentSettings rely on this.
    for (size_t at = 0; at < ResizeModes.size(); ++at) {
        radModes[at] = new QRadioButton(QString::fromLatin1(ResizeModes[at].Caption), modes);
        // Each button's object name is its mode's settings key.
        radModes[at]->setObjectName(QString::fromLatin1(ResizeModes[at].SettingKey));
        radModes[at]->setToolTip(QString::fromUtf8(ResizeModes[at].Hint));
        modeGroup->addButton(radModes[at]);
        modesLayout->addWidget(radModes[at], static_cast<int>(at), 0);
        // clicked fires only on user clicks, not on setChecked while settings load, which is why
        // FormCreate calls OnModeChanged itself.
        connect(radModes[at], &QRadioButton::clicked, this, [this] { Guarded([this] { OnModeChanged(); }); });
    }
    // The first button is checked so the group never starts without a mode.
    radModes[0]->setChecked(true);

    grpX = new QGroupBox(QStringLiteral("x:"), modes);
    grpX->setObjectName(QStringLiteral("grpX"));
    auto *factor = new QHBoxLayout(grpX);
    spnRound = SpinBox(ScalewiseSetting("Settings", "spnRound"), grpX);
    spnZecimal = SpinBox(ScalewiseSetting("Settings", "spnZecimal"), grpX);
    // SpinBox set the stored range 0 to 9; the box is widened by one step at each end so the
    // roll-over can carry.
    spnZecimal->setRange(ZecimalBoxMinimum, ZecimalBoxMaximum);
    for (QSpinBox *box : {spnRound, spnZecimal})
        box->setToolTip(Hint(ControlText("spnRound")));
    // Each change of the tenths box, including -1 and 10, goes to the roll-over handler.
    connect(spnZecimal, &QSpinBox::valueChanged, this, [this] { Guarded([this] { OnTenthsChanged(); }); });
    factor->addWidget(spnRound);
    factor->addWidget(new QLabel(QStringLiteral("."), grpX));
    factor->addWidget(spnZecimal);
    // The factor group spans rows 0 and 1, beside the two factor modes' buttons.
    modesLayout->addWidget(grpX, 0, 1, 2, 1);

    grpImgSize = new QGroupBox(QStringLiteral("Output image size:"), modes);
    grpImgSize->setObjectName(QStringLiteral("grpImgSize"));
    grpImgSize->setToolTip(QStringLiteral("Size (in pixels)"));
    auto *size = new QHBoxLayout(grpImgSize);
    spnWidth = SpinBox(ScalewiseSetting("Settings", "spnWidth"), grpImgSize);
    spnHeight = SpinBox(HeightBox, grpImgSize);
    size->addWidget(spnWidth);
    size->addWidget(new QLabel(QStringLiteral(" x "), grpImgSize));
    size->addWidget(spnHeight);
    btnFourThirds = new QPushButton(QStringLiteral("Set 4/3"), grpImgSize);
    btnFourThirds->setToolTip(Hint(ControlText("btnSetFourThirds")));
    connect(btnFourThirds, &QPushButton::clicked, this, [this] { Guarded([this] { OnSetFourThirds(); }); });
    size->addWidget(btnFourThirds);
    // Row 2 is the same-size button's row.
    modesLayout->addWidget(grpImgSize, 2, 1);

    // A click on the warning opens the manual, as "Online manual" does.
    lblDistorted = new QLabel(QStringLiteral("<a href=\"manual\" style=\"color: red; text-decoration: none\">"
                                             "IMAGE MAY GET DISTORTED</a>"), modes);
    lblDistorted->setToolTip(Hint(ControlText("lblDistorted")));
    // The warning's link triggers the manual action, so both open the same page.
    connect(lblDistorted, &QLabel::linkActivated, actOnlineManual, &QAction::trigger);
    // Row 5 lies below all five mode buttons.
    modesLayout->addWidget(lblDistorted, 5, 0, 1, 2);

    spnWH = SpinBox(ScalewiseSetting("Settings", "spnWH"), modes);
    spnWH->setToolTip(Hint(ControlText("spnWH")));
    // Starts on row 3; OnModeChanged moves it to its mode's row.
    modesLayout->addWidget(spnWH, 3, 1);
    return modes;
}

QWidget *TScalewiseWindow::BuildSettingsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QGridLayout(page);

    auto *updates = new QHBoxLayout;
    updates->addWidget(new QLabel(QStringLiteral("Auto search for updates evey"), page));
    spnAutoUpdate = SpinBox(ScalewiseSetting("Updates", "spnAutoUpdate"), page);
    updates->addWidget(spnAutoUpdate);
    updates->addWidget(new QLabel(QStringLiteral("days"), page));
    updates->addStretch(1);
    // The update interval row goes inside the shell's system group, not the page's own grid.
    Shell->SystemLayout()->addLayout(updates);
    layout->addWidget(Shell->grpSystem, 0, 0);
    layout->addWidget(Shell->grpHelp, 1, 0);
    layout->addWidget(Shell->grpInterface, 0, 1);

    auto *image = new QGroupBox(QStringLiteral("Image"), page);
    auto *imageLayout = new QVBoxLayout(image);
    const TResizeSettings defaults = DefaultResizeSettings();
    chkProtect = CheckBox(ControlText("chkProtect"), defaults.Protect, image);
    chkPreview = CheckBox(ControlText("chkPreview"), defaults.ShowPreview, image);
    imageLayout->addWidget(chkProtect);
    imageLayout->addWidget(chkPreview);
    auto *filterLabel = new QLabel(QStringLiteral("Resampling quality:"), image);
    filterLabel->setToolTip(Hint(ControlText("cmbResampleQ")));
    imageLayout->addWidget(filterLabel);
    cmbResampleQ = new QComboBox(image);
    cmbResampleQ->setObjectName(QStringLiteral("cmbResampleQ"));
    cmbResampleQ->setToolTip(Hint(ControlText("cmbResampleQ")));
    // Items follow FilterTable's order, so the combo index is the filter index saved under
    // cmbResampleQ.
    for (const quarn::ResamplingFilter &filter : quarn::FilterTable)
        cmbResampleQ->addItem(QString::fromLatin1(filter.Name));
    // The default filter is current until LoadSettings sets the stored one.
    cmbResampleQ->setCurrentIndex(DefaultFilterIndex);
    imageLayout->addWidget(cmbResampleQ);
    chkAddFltName = CheckBox(ControlText("chkAddFltName"), defaults.AddFilterName, image);
    imageLayout->addWidget(chkAddFltName);
    layout->addWidget(image, 1, 1);
    chkOverwrite = CheckBox(ControlText("chkOverwrite"), defaults.Overwrite, page);
    layout->addWidget(chkOverwrite, 2, 0, 1, 2);
    chkKeepMetadata = CheckBox(ControlText("chkKeepMetadata"), defaults.KeepMetadata, page);
    layout->addWidget(chkKeepMetadata, 3, 0, 1, 2);
    layout->setRowStretch(4, 1);
    return page;
}

void TScalewiseWindow::ShowWelcomeText()
{
    memLog->setPlainText(WelcomeText().join(u'\n'));
}

void TScalewiseWindow::SetFolderText(const QString &folder)
{
    // Text set by the program gets its trailing separator at once; typed text gets it when
    // editing ends, never under the cursor.
    edtPath->setText(quarn::FolderExists(folder) ? quarn::Trail(folder) : folder);
}

QString TScalewiseWindow::LogText() const
{
    return memLog->toPlainText();
}

QString TScalewiseWindow::StatusText() const
{
    return lblStatus->text();
}

void TScalewiseWindow::edtPathChange(const QString &text)
{
    const bool exists = quarn::FolderExists(text);
    QPalette palette = edtPath->palette();
    // The box turns green for an existing folder and orange otherwise, as the user types.
    palette.setColor(QPalette::Base, exists ? QColor(165, 193, 159) : QColor(255, 120, 0));
    edtPath->setPalette(palette);
    // Paths are compared with their trailing separator, so adding the separator does not reload
    // the list; the preview is cleared before the list changes.
    if (exists && quarn::Trail(text) != lstFiles->Directory()) {
        ClearPreview();
        lstFiles->SetDirectory(quarn::Trail(text));
    }
}

void TScalewiseWindow::edtPathEditingFinished()
{
    const QString text = edtPath->text();
    // The separator is added only when it is missing, so finishing an edit twice changes nothing.
    if (quarn::FolderExists(text) && quarn::Trail(text) != text)
        edtPath->setText(quarn::Trail(text));
}

void TScalewiseWindow::btnBrowseClick()
{
    QString folder = edtPath->text();
    // The dialog starts at the box's text; when it confirms, the chosen folder goes back into the
    // box with a trailing separator.
    if (quarn::SelectAFolder(QStringLiteral("Browse for images"), folder, 1))
        SetFolderText(quarn::Trail(folder));
}

void TScalewiseWindow::cmbFileTypeChange(int index)
{
    // An index of -1, which the combo reports when it has no current item, is ignored.
    if (index >= 0 && index < int(FileTypeList.size()))
        lstFiles->SetMask(PictureMask(FileTypeList[size_t(index)].Type));
}

void TScalewiseWindow::RefreshFiles()
{
    lstFiles->Reread();
}

void TScalewiseWindow::ClearPreview()
{
    imgPreview->Clear();
}

void TScalewiseWindow::lstFilesSelectionChange()
{
    SetPreviewFitMode();
    const QString path = CurrentEntryPath();
    // A null image from the decoder means the file could not be loaded.
    const TDecodedPicture decoded = DecodePictureByExtension(path);
    if (decoded.Image.isNull()) {
        // The preview never keeps a picture other than the one selected.
        ClearPreview();
        SetStatus(QStringLiteral("Cannot load image: ") + path);
    } else {
        ShowPicture(decoded.Image, true);
        SetStatus(QStringLiteral("Current image: ") + path);
    }
    // A click during a job leaves the job's Abort and its disabled start alone.
    if (FActions.IsRunning())
        return;
    // Outside a job, selecting a picture clears a pending abort and enables Resize again.
    FJob.ClearAbortRequest();
    actResize->setEnabled(true);
}

void TScalewiseWindow::lstFilesDoubleClick()
{
    // A double-click runs the single-picture job; RunJob refuses it while another job runs.
    RunJob(&TResizeJob::RunSingleJob);
}

void TScalewiseWindow::OnModeChanged()
{
    std::optional<ResizeMode> mode;
    for (size_t at = 0; at < ResizeModes.size(); ++at)
        if (radModes[at]->isChecked())
            mode = ResizeModes[at].Mode;
    // With no mode checked, the controls are shown as for DecreaseTimes.
    const TModeVisibility visible = VisibilityOf(mode.value_or(ResizeMode::DecreaseTimes));
    grpX->setVisible(visible.FactorGroup);
    grpImgSize->setVisible(visible.SizeGroup);
    lblDistorted->setVisible(visible.DistortionWarning);
    spnWH->setVisible(visible.SideBox);
    // The side box stands on the line of its mode's button.
    if (visible.SideBox) {
        // spnWH was placed in the modes group, whose layout is the grid built in BuildModesGroup.
        auto *grid = static_cast<QGridLayout *>(spnWH->parentWidget()->layout());
        // Rows 3 and 4 hold the same-width and same-height buttons, in ResizeModes order.
        const int row = mode == ResizeMode::SameWidth ? 3 : 4;
        grid->addWidget(spnWH, row, 1);
    }
}

void TScalewiseWindow::OnTenthsChanged()
{
    // Setting the boxes below fires valueChanged again; the flag keeps that from rolling over a
    // second time.
    if (FAdjustingTenths)
        return;
    const TFactorBoxes boxes = RollTenthsOver({spnRound->value(), spnZecimal->value()});
    // Both boxes are set while the flag is up, so the handler runs once per user change.
    FAdjustingTenths = true;
    spnRound->setValue(boxes.Round);
    spnZecimal->setValue(boxes.Zecimal);
    FAdjustingTenths = false;
}

void TScalewiseWindow::OnSetFourThirds()
{
    // The height is kept within the height box's own range.
    spnHeight->setValue(FourThirdsHeight(spnWidth->value(), spnHeight->minimum(), spnHeight->maximum()));
}

void TScalewiseWindow::OnQualityChanged()
{
    const int quality = trkQuality->value();
    prgFileSize->setValue(FileSizeIndicator(quality));
    lblQuality->setText(QString::number(quality));
    // The quality number is shown in the status bar as well as beside the slider.
    SetStatus(QString::number(quality));
    // Moving the bar during a job does not clear the job's Abort nor re-enable its start.
    if (FActions.IsRunning())
        return;
    FJob.ClearAbortRequest();
    actResize->setEnabled(true);
}

void TScalewiseWindow::btnShowResultClick()
{
    // The output folder is "Output/" inside the chosen folder.
    const QString output = quarn::Trail(edtPath->text()) + QStringLiteral("Output/");
    // Only an existing local folder is opened; nothing is shown for one that is missing.
    if (quarn::FolderExists(output) && output.startsWith(u'/'))
        quarn::ShellOpen(output);
}

void TScalewiseWindow::actResizeExecute()
{
    // A second F9 while the batch processes events must not start a job inside the job.
    if (!actResize->isEnabled() || FActions.IsRunning())
        return;
    RunJob(&TResizeJob::RunBatchJob);
}

void TScalewiseWindow::RunJob(JobEnd (TResizeJob::*job)())
{
    // A second job never starts while one runs, whichever action asked for it.
    if (FActions.IsRunning())
        return;
    Guarded([this, job] {
        // The running action lasts until the job call returns and gives FActions a way to abort
        // the job, which AllowClose may use.
        const quarn::TRunningAction action(FActions, [this] { FJob.AbortJob(); });
        (FJob.*job)();
    });
}

void TScalewiseWindow::actAbortExecute()
{
    // This only requests an abort; the job stops when it next checks.
    FJob.AbortJob();
}

void TScalewiseWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // The folder must not change under a running job.
    if (!FActions.IsRunning() && !quarn::DroppedLocalPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TScalewiseWindow::dropEvent(QDropEvent *event)
{
    const QString path = quarn::DroppedLocalPath(event->mimeData());
    // The same checks are made again, as a job may have started since the drag entered.
    if (FActions.IsRunning() || path.isEmpty())
        return;
    event->acceptProposedAction();
    Guarded([this, &path] {
        const QFileInfo dropped(path);
        // A dropped folder becomes the folder itself; for a file, its parent folder is used and
        // the file is selected.
        if (dropped.isDir()) {
            SetFolderText(dropped.absoluteFilePath());
            return;
        }
        SetFolderText(dropped.absolutePath());
        // A file the list does not show (another type) leaves the list without a selection.
        if (lstFiles->SelectByName(dropped.fileName()) >= 0)
            lstFilesSelectionChange();
    });
}

void TScalewiseWindow::closeEvent(QCloseEvent *event)
{
    // A close during a job asks the job to abort; the window closes and saves once it stopped.
    if (!FActions.AllowClose(this)) {
        event->ignore();
        return;
    }
    // Settings are saved before the window closes.
    Guarded([this] { Shell->RunSaveOnce(); });
    QMainWindow::closeEvent(event);
}

TResizeSettings TScalewiseWindow::CurrentSettings() const
{
    // Starts from the defaults, then clears the mode so that no checked button leaves it empty;
    // every field is then read from its control.
    TResizeSettings settings = DefaultResizeSettings();
    settings.Mode.reset();
    for (size_t at = 0; at < ResizeModes.size(); ++at) {
        if (radModes[at]->isChecked())
            settings.Mode = ResizeModes[at].Mode;
    }
    settings.Round = spnRound->value();
    settings.Zecimal = spnZecimal->value();
    settings.Width = spnWidth->value();
    settings.Height = spnHeight->value();
    settings.WH = spnWH->value();
    // The combo may report -1; EffectiveFilterIndex turns that into the default filter.
    settings.FilterIndex = cmbResampleQ->currentIndex();
    settings.Quality = trkQuality->value();
    settings.ShowPreview = chkPreview->isChecked();
    settings.Protect = chkProtect->isChecked();
    settings.AddFilterName = chkAddFltName->isChecked();
    settings.Overwrite = chkOverwrite->isChecked();
    settings.KeepMetadata = chkKeepMetadata->isChecked();
    return settings;
}

QString TScalewiseWindow::FolderText() const
{
    return edtPath->text();
}

int TScalewiseWindow::ListCount() const
{
    return lstFiles->Count();
}

QStringList TScalewiseWindow::SelectedNames() const
{
    return lstFiles->SelectedItems();
}

QString TScalewiseWindow::CurrentEntryPath() const
{
    const int current = lstFiles->ItemIndex();
    // With no current entry the path is empty; otherwise it is the folder with a trailing
    // separator plus the entry's name.
    return current >= 0 ? quarn::Trail(edtPath->text()) + lstFiles->Item(current) : QString();
}

void TScalewiseWindow::SetCurrentEntry(const QString &name)
{
    // Only an exact name match moves the current entry; an unknown name is ignored.
    const int position = int(lstFiles->Items().indexOf(name));
    if (position < 0)
        return;
    // Moving the current entry must not change the user's selection.
    lstFiles->SetItemIndex(position);
}

void TScalewiseWindow::ProcessEvents()
{
    // The job calls this between pictures so clicks, Abort included, are handled; the FActions
    // checks keep those clicks from starting another job.
    QApplication::processEvents();
}

bool TScalewiseWindow::LogHoldsOnlyWelcome() const
{
    // Exact comparison: any extra line, even an empty one, makes this false.
    return memLog->toPlainText() == WelcomeText().join(u'\n');
}

void TScalewiseWindow::ClearLog()
{
    memLog->clear();
}

void TScalewiseWindow::AppendLog(const QString &line)
{
    QString text = line;
    // CR LF pairs become LF so each line of the job's text shows as one log line.
    memLog->appendPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TScalewiseWindow::SetStatus(const QString &text)
{
    lblStatus->setText(text);
}

void TScalewiseWindow::SetActionsEnabled(bool resizeSelected, bool abort)
{
    // The job sets both actions at once, for example Resize off and Abort on while it runs.
    actResize->setEnabled(resizeSelected);
    actAbort->setEnabled(abort);
}

// The parameter is unused.
void TScalewiseWindow::SetBusyCursor(bool)
{
    // The running action shows the busy cursor for as long as the job runs.
}

void TScalewiseWindow::SetPreviewFitMode()
{
    // The preview always fits the picture into its area; there is no other mode.
}

void TScalewiseWindow::ShowPicture(const QImage &picture, bool redrawNow)
{
    imgPreview->SetPicture(picture);
    // An immediate repaint shows the picture even while the job is still busy.
    if (redrawNow)
        imgPreview->repaint();
}

void TScalewiseWindow::FocusFactorBox()
{
    // The factor box gets focus only when its group is shown, that is, in a factor mode.
    if (spnRound->isVisible())
        spnRound->setFocus();
}

void TScalewiseWindow::ShowProgress(int done, int total)
{
    // The label is hidden when done is negative or total is 0; its text is still set.
    lblProgress->setVisible(done >= 0 && total > 0);
    lblProgress->setText(QStringLiteral("%1 of %2").arg(done).arg(total));
}

} // namespace scalewise
