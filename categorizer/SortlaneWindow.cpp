/*
 * The main window of a picture-sorting program. The constructor builds everything: command actions
 * and menus, then three tab pages. The first page has an explorer, a categories panel and a
 * preview side by side in a splitter, the second sorts by size, and the third holds settings.
 * Every handler runs inside Guarded. FActions is shared with the size page; its OnChange disables
 * the folder-changing commands while an action runs and emits ActionsChanged. Key presses anywhere
 * in the window reach eventFilter, because the window filters the whole application's events; it
 * passes them to the categories panel as shortcuts.
 */
#include "SortlaneWindow.h"

#include "Accessibility.h"
#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "GeneralErrorReport.h"
#include "InternetLabel.h"
#include "PictureBox.h"
#include "ProgramShell.h"
#include "QuarnDirListBox.h"
#include "QuarnFileList.h"
#include "RichLog.h"
#include "ShellRoutines.h"
#include "ShellWidgets.h"
#include "SortBySizePage.h"
#include "SortlaneSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace sortlane {

namespace {

// Row height handed to the file list through SetItemHeight.
constexpr int FileEntryHeight = 16;
// Starting splitter widths for the explorer and the preview; the categories panel between them
// starts at its setting's default instead.
constexpr int DefaultExplorerWidth = 220;
constexpr int DefaultPreviewWidth = 650;

// A spin box for the setting `row`: its key as object name, its range and its default.
QSpinBox *SpinBox(const quarn::TSettingKey &row, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    // The key becomes the object name, as CheckBox does for its box, so each settings control
    // carries the key of its row.
    box->setObjectName(QString::fromLatin1(row.Key));
    box->setRange(row.Minimum, row.Maximum);
    box->setValue(row.Default);
    return box;
}

// A check box for the setting `row`: checked when its default is nonzero, so a default of 1 starts
// it checked and 0 starts it clear.
QCheckBox *CheckBox(const quarn::TSettingKey &row, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(row.Key));
    box->setChecked(row.Default != 0);
    return box;
}

// The button only forwards clicks to the action, so a click, the menu entry and the shortcut all
// run the same handler. The tool tip is copied once, when the button is made.
QPushButton *ButtonFor(QAction *action, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setToolTip(action->toolTip());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}

// One link label of the bottom panel: the window member that receives the made label, its caption
// and the web item it opens.
struct TLinkLabel {
    quarn::TInternetLabel *TSortlaneWindow::*Label;
    const char16_t *Caption;
    quarn::TWebItem Item;
};

// BuildBottomPanel makes one label per row, in this order, and stores each through its member
// pointer.
constexpr std::array<TLinkLabel, 3> LinkLabels = {{
    {&TSortlaneWindow::lblHome, u"HOME", quarn::TWebItem::ProductPage},
    {&TSortlaneWindow::lblSupport, u"SUPPORT", quarn::TWebItem::SupportForum},
    {&TSortlaneWindow::lblMoreTools, u"GET MORE FREE TOOLS", quarn::TWebItem::MakerSite},
}};


} // namespace

// The order of the steps matters. Actions exist before the menus and the bottom panel that use
// them. The name page makes Directory and FileListBox before the size page reads them. The
// settings page comes last, which is why spnCatBtnHeight may still be null when read.
TSortlaneWindow::TSortlaneWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QString::fromUtf16(ProductName));
    setObjectName(QStringLiteral("frmMain"));
    // The shell is made first: chkSounds is taken from it here, and the settings page later places
    // its groups.
    Shell = new quarn::TProgramShell(this, quarn::TShellProgram::Sortlane);
    chkSounds = Shell->chkSounds;
    BuildActions();
    // Ctrl+Z, the undo of filings (SortlaneUndo.cpp).
    BuildUndoAction();
    BuildMenus();

    tabPages = new QTabWidget(this);
    tabPages->addTab(BuildSortByNamePage(), QStringLiteral("Sort by name"));
    tabPages->addTab(BuildSortBySizePage(), QStringLiteral("Sort by size"));
    // Kept so the focus order can start from this page once all pages exist.
    QWidget *settingsPage = BuildSettingsPage();
    tabPages->addTab(settingsPage, QStringLiteral("Settings"));
    // On a small screen or at a large scale the window may be smaller than its pages need; the
    // pages then scroll, so every control stays reachable.
    auto *scroller = new QScrollArea(this);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(tabPages);
    setCentralWidget(scroller);

    lblStatus = new QLabel(this);
    statusBar()->addWidget(lblStatus, 1);
    Shell->SetStatusLabel(lblStatus);
    // Runs at each start and end of an action: commands are enabled only while nothing runs, and
    // ActionsChanged lets the size page update its Start button.
    FActions.OnChange = [this] {
        SetCommandsEnabled(!FActions.IsRunning());
        emit ActionsChanged();
    };
    // SaveSettings is handed to the shell as its save-once step; the destructor calls RunSaveOnce
    // too.
    Shell->SetSaveOnce([this] { SaveSettings(); });
    // The rename fields stand under their labels, not after them, so their names are given here.
    edtNewName->setAccessibleName(QStringLiteral("New name"));
    edtNewExt->setAccessibleName(QStringLiteral("Extension"));
    tabPages->tabBar()->setAccessibleName(QStringLiteral("Pages"));
    quarn::NameControls(this);
    // The program shell made its groups before the window's other controls, so Tab would reach
    // them first; on the settings page Tab follows the page's layout after the tabs instead.
    quarn::FocusInLayoutOrder(tabPages->tabBar(), settingsPage);
    setAcceptDrops(true);

    quarn::SetDoubleBuffered(this, true);
    // An application-wide filter, so key presses in any child control reach eventFilter; the
    // destructor removes it.
    qApp->installEventFilter(this);
    // The designed place, until the settings give another; never larger than the screen.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen an empty rectangle is passed, and DesignedWindowBounds decides the
    // bounds alone.
    const QRect bounds = DesignedWindowBounds(screen != nullptr ? screen->availableGeometry() : QRect());
    resize(bounds.size());
    move(bounds.topLeft());
}

// The filter is removed first, so no event reaches the window while it is being destroyed; the
// settings are then saved through the shell's save-once step.
TSortlaneWindow::~TSortlaneWindow()
{
    qApp->removeEventFilter(this);
    Guarded([this] { Shell->RunSaveOnce(); });
}

// Called from FActions.OnChange with `enabled` false when an action starts and true when all have
// ended.
void TSortlaneWindow::SetCommandsEnabled(bool enabled)
{
    // While an action runs, nothing may change the folder or its files under it.
    // actUndo moves filed pictures back (SortlaneUndo.cpp).
    for (QAction *action : {actNext, actPrev, actRefresh, actUndo})
        action->setEnabled(enabled);
    // Each widget is cast to QWidget so the braces form one list of a single type.
    for (QWidget *control : {static_cast<QWidget *>(btnRename), static_cast<QWidget *>(btnDesktop),
                             static_cast<QWidget *>(btnMyDocs)})
        control->setEnabled(enabled);
    // The categories panel switches its own commands the same way.
    FCategoriesSide->SetCommandsEnabled(enabled);
}

// Builds the window's eight main commands from one table, gives each its shortcut, and records
// them as window commands.
void TSortlaneWindow::BuildActions()
{
    struct TActionRow {
        QAction **Target;
        const char16_t *Caption;
        const char16_t *Hint;
        QKeyCombination Key;
        bool Checkable;
    };
    const std::array<TActionRow, 8> rows = {{
        {&actExit, u"Exit", u"", QKeyCombination(Qt::CTRL, Qt::Key_F4), false},
        {&actNext, u"Next image", u"", QKeyCombination(Qt::Key_PageDown), false},
        {&actPrev, u"Prev image", u"", QKeyCombination(Qt::Key_PageUp), false},
        {&actRename, u"Toggle 'Rename file' panel", u"Show the 'Rename file' panel",
         QKeyCombination(Qt::Key_F9), true},
        {&actRefresh, u"Refresh file list", u"Refresh file list", QKeyCombination(Qt::Key_F5), false},
        {&mnuViewExplorer, u"Toggle 'Explorer' panel", u"", QKeyCombination(Qt::Key_F10), true},
        {&mnuViewCateg, u"Toggle 'Categories' panel", u"", QKeyCombination(Qt::Key_F11), true},
        {&mnuShowBtnPnl, u"Toggle bottom panel", u"", QKeyCombination(Qt::Key_F12), true},
    }};
    for (const TActionRow &row : rows) {
        auto *action = new QAction(QString::fromUtf16(row.Caption), this);
        action->setShortcut(QKeySequence(row.Key));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(QString::fromUtf16(row.Hint));
        // Checkable rows start checked, because the panels they toggle start visible. setChecked
        // on a non-checkable action leaves it unchecked.
        action->setCheckable(row.Checkable);
        action->setChecked(row.Checkable);
        addAction(action);
        // The same list that BuildUndoAction adds to; a category shortcut equal to one of these
        // gives way to the window command.
        FWindowActions.push_back(action);
        *row.Target = action;
    }
    // Each command's handler runs inside Guarded, as do all the other handlers of the window.
    connect(actExit, &QAction::triggered, this, [this] { Guarded([this] { Shell->ExitProgram(); }); });
    connect(actNext, &QAction::triggered, this, [this] { Guarded([this] { actNextExecute(); }); });
    connect(actPrev, &QAction::triggered, this, [this] { Guarded([this] { actPrevExecute(); }); });
    connect(actRefresh, &QAction::triggered, this, [this] { Guarded([this] { actRefreshExecute(); }); });
    // A check command is checked or unchecked before its handler runs.
    connect(actRename, &QAction::triggered, this, [this] { Guarded([this] { actRenameExecute(); }); });
    connect(mnuViewExplorer, &QAction::triggered, this, [this] { Guarded([this] { mnuViewExplorerClick(); }); });
    connect(mnuViewCateg, &QAction::triggered, this, [this] { Guarded([this] { mnuViewCategClick(); }); });
    connect(mnuShowBtnPnl, &QAction::triggered, this, [this] { Guarded([this] { mnuShowBtnPnlClick(); }); });
}

// About and the company page are made here by the menu, with no shortcut, and are not recorded as
// window commands.
void TSortlaneWindow::BuildMenus()
{
    QMenu *files = menuBar()->addMenu(QStringLiteral("&Files"));
    files->addAction(actPrev);
    files->addAction(actNext);
    files->addSeparator();
    files->addAction(actRefresh);
    files->addSeparator();
    files->addAction(actExit);
    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(actRename);
    view->addAction(mnuViewExplorer);
    view->addAction(mnuViewCateg);
    view->addAction(mnuShowBtnPnl);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    actAbout = help->addAction(QStringLiteral("About"));
    connect(actAbout, &QAction::triggered, this, [this] { Guarded([this] { Shell->ShowAboutBox(); }); });
    help->addSeparator();
    actCompanyPage = help->addAction(QStringLiteral("Company web page"));
    connect(actCompanyPage, &QAction::triggered, this,
            [this] { Guarded([this] { Shell->OpenWebItem(quarn::TWebItem::MakerSite); }); });
}

// The action is already toggled when this runs, so the rename panel just follows its check state.
void TSortlaneWindow::actRenameExecute()
{
    grpChangeName->setVisible(actRename->isChecked());
}

// setChecked does not emit triggered, so actRenameExecute does not run and the panel is hidden
// here directly. Unchecking keeps the View menu's check in step with it.
void TSortlaneWindow::btnXClick()
{
    actRename->setChecked(false);
    grpChangeName->hide();
}

void TSortlaneWindow::mnuViewExplorerClick()
{
    // The explorer is the splitter's first child, with the splitter handle on its right: shown
    // again, it is back at the far left.
    FExplorerPanel->setVisible(mnuViewExplorer->isChecked());
}

void TSortlaneWindow::mnuViewCategClick()
{
    // The categories panel is the splitter's second child: shown again, it stands right after
    // the explorer's handle. Its width is kept while it is hidden.
    if (FCategoriesSide->isVisible())
        FCategoriesWidth = FCategoriesSide->width();
    FCategoriesSide->setVisible(mnuViewCateg->isChecked());
}

void TSortlaneWindow::mnuShowBtnPnlClick()
{
    FBottomPanel->setVisible(mnuShowBtnPnl->isChecked());
}

QWidget *TSortlaneWindow::BuildSortByNamePage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    // Children cannot collapse, so dragging a handle never shrinks a panel to nothing; only the
    // View commands hide one.
    FPageSplitter = new QSplitter(Qt::Horizontal, page);
    FPageSplitter->setChildrenCollapsible(false);
    FExplorerPanel = BuildExplorerPanel();
    // Must exist before BuildBottomPanel, which asks it for its edit group.
    FCategoriesSide = new TCategoryPanel(this);
    pnlCategories = FCategoriesSide->pnlCategories;
    TCategoryPanelLinks links;
    // The button height is read when a category is made; the settings page is built later.
    links.ButtonHeight = [this] { return spnCatBtnHeight != nullptr ? spnCatBtnHeight->value() : 0; };
    // Lets the panel refuse a category shortcut that a window command already uses.
    links.IsWindowShortCut = [this](TShortCut shortCut) { return IsWindowShortCut(shortCut); };
    FCategoriesSide->SetLinks(std::move(links));
    // The lambda captures `category` by reference; this is only sound because Guarded runs the
    // call at once, inside the signal.
    connect(FCategoriesSide, &TCategoryPanel::FileRequested, this,
            [this](QAction *category) { Guarded([&] { MoveToCategory(category); }); });
    connect(FCategoriesSide, &TCategoryPanel::StatusChanged, this, &TSortlaneWindow::SetStatus);
    FPageSplitter->addWidget(FExplorerPanel);
    FPageSplitter->addWidget(FCategoriesSide);
    FPageSplitter->addWidget(BuildPreviewPanel());
    // Only the preview, at index 2, stretches, so extra width goes to the picture.
    FPageSplitter->setStretchFactor(2, 1);
    FCategoriesWidth = SortlaneSetting("pnlCategoriesLeft").Default;
    FPageSplitter->setSizes({DefaultExplorerWidth, FCategoriesWidth, DefaultPreviewWidth});
    // The width is recorded only while the panel is visible, so its hidden width never replaces
    // the kept one.
    connect(FPageSplitter, &QSplitter::splitterMoved, this, [this] {
        if (FCategoriesSide->isVisible())
            FCategoriesWidth = FCategoriesSide->width();
    });
    layout->addWidget(FPageSplitter, 1);
    // Built after FCategoriesSide exists, since it takes that panel's edit group.
    FBottomPanel = BuildBottomPanel();
    layout->addWidget(FBottomPanel);
    return page;
}

QWidget *TSortlaneWindow::BuildExplorerPanel()
{
    auto *panel = new QWidget(this);
    panel->setMinimumWidth(PanelMinimumWidth);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("FILE EXPLORER"), panel);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    DriveComboL = new quarn::TQuarnDriveComboBox(panel);
    DriveComboL->setToolTip(QStringLiteral("Change drive. "));
    connect(DriveComboL, &quarn::TQuarnDriveComboBox::DriveChanged, this,
            [this](const QString &root) { Guarded([&] { DriveComboChange(root); }); });
    layout->addWidget(DriveComboL);

    FilterCombo = new QComboBox(panel);
    FilterCombo->setToolTip(QStringLiteral("Select file type"));
    for (const TFileTypeEntry &entry : FileTypeEntries)
        FilterCombo->addItem(QString::fromUtf16(entry.Caption));
    connect(FilterCombo, &QComboBox::currentIndexChanged, this,
            [this](int index) { Guarded([&] { FilterComboChange(index); }); });
    layout->addWidget(FilterCombo);

    Directory = new quarn::TQuarnDirListBox(panel);
    Directory->setToolTip(QStringLiteral("Browse for a folder"));
    connect(Directory, &quarn::TQuarnDirListBox::DirectoryChanged, this,
            [this] { Guarded([this] { DirectoryChange(); }); });
    // The double click is seen before the folder list opens the folder.
    Directory->viewport()->installEventFilter(this);
    // Stretch 2 against the file list's 3: of spare height, the folder list gets two parts and the
    // file list three.
    layout->addWidget(Directory, 2);

    edtPath = new QLineEdit(panel);
    edtPath->setToolTip(QStringLiteral("Current path"));
    connect(edtPath, &QLineEdit::textChanged, this,
            [this](const QString &text) { Guarded([&] { edtPathChange(text); }); });
    layout->addWidget(edtPath);

    FileListBox = new quarn::TQuarnFileList(panel);
    // The first filter entry's mask, matching the filter box, which starts at index 0.
    FileListBox->SetMask(QString::fromUtf16(FileTypeEntries[0].Mask));
    FileListBox->SetShowGlyphs(true);
    FileListBox->SetItemHeight(FileEntryHeight);
    // Starts from the setting's default; the settings page's check box updates it whenever
    // toggled.
    FileListBox->SetDelShowConfirm(SortlaneSetting("chkDelConfirm").Default != 0);
    FileListBox->OnClick = [this](quarn::TQuarnFileList *) { Guarded([this] { FileListBoxClick(); }); };
    FileListBox->OnChange = [this](quarn::TQuarnFileList *) { Guarded([this] { FileListBoxChange(); }); };
    // The browse state follows every change of the list's entries and of its current entry.
    QAbstractItemModel *entries = FileListBox->model();
    // Resets, inserted and removed rows, the current entry and the selection all go to
    // TakeUpFileList.
    connect(entries, &QAbstractItemModel::modelReset, this, [this] { TakeUpFileList(); });
    connect(entries, &QAbstractItemModel::rowsInserted, this, [this] { TakeUpFileList(); });
    connect(entries, &QAbstractItemModel::rowsRemoved, this, [this] { TakeUpFileList(); });
    connect(FileListBox->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { TakeUpFileList(); });
    connect(FileListBox->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { TakeUpFileList(); });
    layout->addWidget(FileListBox, 3);

    grpChangeName = new QGroupBox(QStringLiteral("Change file name"), panel);
    auto *rename = new QGridLayout(grpChangeName);
    edtNewName = new QLineEdit(grpChangeName);
    edtNewExt = new QLineEdit(grpChangeName);
    // The extension field is kept narrow; the name field takes the rest of the row.
    edtNewExt->setMaximumWidth(60);
    btnRename = new QPushButton(QStringLiteral("Rename"), grpChangeName);
    connect(btnRename, &QPushButton::clicked, this, [this] { Guarded([this] { btnRenameClick(); }); });
    btnX = new QPushButton(QStringLiteral("X"), grpChangeName);
    btnX->setObjectName(QStringLiteral("btnX"));
    btnX->setToolTip(QStringLiteral("Close this panel"));
    btnX->setMaximumWidth(24);
    connect(btnX, &QPushButton::clicked, this, [this] { Guarded([this] { btnXClick(); }); });
    rename->addWidget(new QLabel(QStringLiteral("New name:"), grpChangeName), 0, 0);
    rename->addWidget(new QLabel(QStringLiteral("Ext:"), grpChangeName), 0, 1);
    rename->addWidget(btnX, 0, 2);
    rename->addWidget(edtNewName, 1, 0);
    rename->addWidget(edtNewExt, 1, 1);
    // The Rename button spans all three columns of the third row.
    rename->addWidget(btnRename, 2, 0, 1, 3);
    layout->addWidget(grpChangeName);
    return panel;
}

QWidget *TSortlaneWindow::BuildPreviewPanel()
{
    auto *panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    // Black background with magenta text, shared with the info line below.
    QPalette black = panel->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::magenta);
    panel->setPalette(black);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Img = new quarn::TPictureBox(quarn::TFitRule::ShrinkToFit, Qt::black, panel);
    Img->setMinimumSize(16, 16);
    // An ignored size policy means a large picture never pushes the panel wider; the box takes
    // whatever space it is given.
    Img->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Img->setToolTip(QStringLiteral("PREVIEW"));
    // Double clicking the picture loads it into the viewer.
    Img->OnDblClick = [this] { Guarded([this] { LoadToViewer(); }); };
    layout->addWidget(Img, 1);
    // The info line lies over the top left of the preview, so the picture has the whole panel.
    // It takes the preview's width without asking for it, and lets mouse clicks through.
    lblInfo = new QLabel(QStringLiteral("Sortlane"), Img);
    lblInfo->setPalette(black);
    lblInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblInfo->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A layout on the picture box itself: the info line at the top, then a stretch, so the line
    // stays pinned to the top.
    auto *overlay = new QVBoxLayout(Img);
    overlay->setContentsMargins(0, 0, 0, 0);
    overlay->addWidget(lblInfo, 0, Qt::AlignTop);
    overlay->addStretch(1);
    return panel;
}

QWidget *TSortlaneWindow::BuildBottomPanel()
{
    auto *panel = new QWidget(this);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *navigation = new QGroupBox(QStringLiteral("Navigation"), panel);
    auto *navigationGrid = new QGridLayout(navigation);
    // Prev and Next only trigger actPrev and actNext, so they run exactly what PageUp and PageDown
    // run.
    btnPrev = ButtonFor(actPrev, QStringLiteral("Prev image"), navigation);
    btnNext = ButtonFor(actNext, QStringLiteral("Next image"), navigation);
    btnDesktop = new QPushButton(QStringLiteral("Jump to Desktop"), navigation);
    btnDesktop->setToolTip(QStringLiteral("Navigate to 'DESKTOP' folder"));
    connect(btnDesktop, &QPushButton::clicked, this, [this] { Guarded([this] { btnDesktopClick(); }); });
    btnMyDocs = new QPushButton(QStringLiteral("Jump to My Docs"), navigation);
    btnMyDocs->setToolTip(QStringLiteral("Navigate to 'MY DOCUMENTS' folder"));
    connect(btnMyDocs, &QPushButton::clicked, this, [this] { Guarded([this] { btnMyDocsClick(); }); });
    navigationGrid->addWidget(btnPrev, 0, 0);
    navigationGrid->addWidget(btnNext, 0, 1);
    navigationGrid->addWidget(btnDesktop, 1, 0);
    navigationGrid->addWidget(btnMyDocs, 1, 1);
    layout->addWidget(navigation);

    // The "Edit categories" group is the categories panel's; only its place is here.
    QGroupBox *edit = FCategoriesSide->BuildEditGroup(panel);
    // The window keeps its own pointers to the panel's edit controls.
    btnCatAdd = FCategoriesSide->btnCatAdd;
    btnCatDel = FCategoriesSide->btnCatDel;
    edtCatName = FCategoriesSide->edtCatName;
    HotKey = FCategoriesSide->HotKey;
    layout->addWidget(edit);

    auto *operation = new QGroupBox(QStringLiteral("Operation"), panel);
    auto *operationLayout = new QVBoxLayout(operation);
    radCopy = new QRadioButton(QStringLiteral("Copy file to category"), operation);
    radMove = new QRadioButton(QStringLiteral("Move file to category"), operation);
    // Moving is the default operation.
    radMove->setChecked(true);
    // Starts at the overwrite setting's default.
    chkOverwrite = CheckBox(SortlaneSetting("chkOverwrite"), QStringLiteral("Overwrite"), operation);
    chkOverwrite->setToolTip(QStringLiteral("Overwrite files with identical name if they already exist"));
    operationLayout->addWidget(radCopy);
    operationLayout->addWidget(radMove);
    operationLayout->addWidget(chkOverwrite);
    layout->addWidget(operation);

    auto *links = new QVBoxLayout;
    for (const TLinkLabel &row : LinkLabels) {
        auto *label = new quarn::TInternetLabel(QString::fromUtf16(row.Caption), panel);
        Shell->BindWebLabel(label, row.Item);
        links->addWidget(label);
        // Stores the label in the window member of its row, for example lblHome for the first row.
        this->*row.Label = label;
    }
    layout->addLayout(links);
    layout->addStretch(1);
    return panel;
}

QWidget *TSortlaneWindow::BuildSortBySizePage()
{
    auto *page = new TSortBySizePage(this);
    // The threshold boxes stay the window's too: the settings table and the preview's info
    // line find them there.
    spnWidth = page->spnWidth;
    spnHeight = page->spnHeight;
    // The page's log stands under the threshold controls with no label of its own.
    page->Log->setAccessibleName(QStringLiteral("Log"));
    TSortBySizeLinks links;
    // The size page's read of the current folder: the list is reread first, then the folder trail
    // and names are taken from FBrowse.
    links.RereadEntries = [this] {
        FileListBox->Reread();
        return TFolderEntries{FBrowse.FolderTrail(), FBrowse.Names()};
    };
    // No sounds when the shell gave no sounds check box.
    links.Sounds = [this] { return chkSounds != nullptr && chkSounds->isChecked(); };
    links.SetStatus = [this](const QString &text) {
        // repaint draws the status at once, so it shows during a long scan before control returns
        // to the event loop.
        SetStatus(text);
        lblStatus->repaint();
    };
    // The page shares the window's action set, so its scan counts as the window's running action
    // and disables the window's commands.
    links.Actions = &FActions;
    page->SetLinks(std::move(links));
    // The source folder follows the folder browsed, starting with the one the folder list
    // shows now.
    page->SetSourceFolder(Directory->DirectoryTrail());
    connect(&FBrowse, &TBrowseState::FolderChanged, page, &TSortBySizePage::SetSourceFolder);
    // Start is held while any action of the window runs, not only the page's own scan.
    connect(this, &TSortlaneWindow::ActionsChanged, page, &TSortBySizePage::UpdateEnabling);
    return page;
}

QWidget *TSortlaneWindow::BuildSettingsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QGridLayout(page);
    // The shell's system, interface and help groups are placed on this page, in the grid's first
    // two rows.
    layout->addWidget(Shell->grpSystem, 0, 0);
    layout->addWidget(Shell->grpInterface, 0, 1);
    layout->addWidget(Shell->grpHelp, 1, 0);

    auto *settings = new QGroupBox(QStringLiteral("Settings"), page);
    settings->setObjectName(QStringLiteral("grpSettings"));
    auto *form = new QFormLayout(settings);
    // Starts with DefaultViewer; per its tool tip, an empty field means the system's default
    // viewer.
    edtViewer = new QLineEdit(QString::fromUtf16(DefaultViewer), settings);
    edtViewer->setObjectName(QStringLiteral("edtViewer"));
    edtViewer->setToolTip(QStringLiteral("The current image will be loaded into this image viewer/editor when you double click it.\n"
                                         "Leave this field empty to load it into the default image viewer."));
    form->addRow(QStringLiteral("Path to your preferred image viewer:"), edtViewer);
    spnRsmplQlty = SpinBox(SortlaneSetting("spnRsmplQlty"), settings);
    spnRsmplQlty->setToolTip(QStringLiteral("Resampler quality for the preview image:\n"
                                            "1 - fast but poor image quality\n"
                                            "7 - slow but high image quality"));
    form->addRow(QStringLiteral("Resampler quality for Preview Image:"), spnRsmplQlty);
    chkDelConfirm = CheckBox(SortlaneSetting("chkDelConfirm"), QStringLiteral("Shows confirmation box before deleting a file"), settings);
    // Takes effect on the file list at once.
    connect(chkDelConfirm, &QCheckBox::toggled, this, [this](bool on) { FileListBox->SetDelShowConfirm(on); });
    form->addRow(chkDelConfirm);
    spnCatBtnHeight = SpinBox(SortlaneSetting("spnCatBtnHeight"), settings);
    form->addRow(QStringLiteral("Height of category buttons:"), spnCatBtnHeight);
    layout->addWidget(settings, 1, 1);
    // The empty third row and column take all spare space, keeping the groups packed at the top
    // left.
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(2, 1);
    return page;
}

QString TSortlaneWindow::StatusText() const
{
    return lblStatus->text();
}

QString TSortlaneWindow::InfoText() const
{
    return lblInfo->text();
}

void TSortlaneWindow::SetStatus(const QString &text)
{
    lblStatus->setText(text);
}

void TSortlaneWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // The folder must not change under a running scan.
    if (!FActions.IsRunning() && !quarn::DroppedLocalPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TSortlaneWindow::dropEvent(QDropEvent *event)
{
    // Checked again on drop, because an action may have started after the drag entered.
    const QString path = quarn::DroppedLocalPath(event->mimeData());
    if (FActions.IsRunning() || path.isEmpty())
        return;
    event->acceptProposedAction();
    // A dropped path is taken as a path named on the command line is.
    const TStartTarget target = StartTargetFromArguments({path});
    // Nothing usable: the drop is accepted but changes nothing.
    if (target.Folder.isEmpty())
        return;
    Guarded([this, &target] {
        GoToFolder(target.Folder);
        // The folder change showed its first picture; a dropped picture is shown instead.
        if (!target.Picture.isEmpty() && FileListBox->SelectByName(target.Picture) >= 0)
            FileListBoxClick();
        FileListBox->setFocus();
    });
}

bool TSortlaneWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Category shortcuts work anywhere in this window, but not in its dialogs.
        auto *widget = qobject_cast<QWidget *>(watched);
        // True, and so eaten, only when the key press is in this window and the categories panel
        // used it as a shortcut.
        return widget != nullptr && widget->window() == this
            && FCategoriesSide->HandleKeyPress(widget, *static_cast<QKeyEvent *>(event));
    }
    case QEvent::MouseButtonDblClick:
        // Only double clicks on the folder list's viewport are handled.
        if (watched == Directory->viewport())
            Guarded([this] { DirectoryDblClick(); });
        // False lets the folder list still get the double click, after DirectoryDblClick has run.
        return false;
    default:
        return false;
    }
}

} // namespace sortlane
