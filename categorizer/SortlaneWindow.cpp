#include "SortlaneWindow.h"

#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "GeneralErrorReport.h"
#include "InternetLabel.h"
#include "PreviewBox.h"
#include "QuarnDirListBox.h"
#include "QuarnFileList.h"
#include "ShellRoutines.h"
#include "ShellWidgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace sortlane {

namespace {

const QString ProductHomePage = QStringLiteral("https://www.quarnsoft.example/sortlane/");
const QString SupportPage = QStringLiteral("https://www.quarnsoft.example/forum/");
const QString MakerHomePage = QStringLiteral("https://www.quarnsoft.example/");

// The viewer a new installation offers; an empty field leaves the choice to the desktop.
const QString DefaultViewer = QStringLiteral("/usr/bin/eog");

constexpr int DefaultQuality = 7;
constexpr int DefaultCategoryButtonHeight = 15;
constexpr int FileEntryHeight = 16;
constexpr int DefaultThresholdWidth = 1024;
constexpr int DefaultThresholdHeight = 768;
constexpr int MaximumThresholdSide = 100000;
// A button cannot be drawn with a negative height; there is no other bound.
constexpr int MaximumCategoryButtonHeight = 32767;
constexpr int DefaultCategoriesWidth = 140;
constexpr int PanelMinimumWidth = 20;

QSpinBox *SpinBox(int minimum, int maximum, int value, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

QPushButton *ButtonFor(QAction *action, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setToolTip(action->toolTip());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}

struct TLinkLabel {
    const char16_t *Caption;
    const QString *Target;
};

} // namespace

TSortlaneWindow::TSortlaneWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Sortlane"));
    BuildActions();
    BuildMenus();

    tabPages = new QTabWidget(this);
    tabPages->addTab(BuildSortByNamePage(), QStringLiteral("Sort by name"));
    tabPages->addTab(BuildSortBySizePage(), QStringLiteral("Sort by size"));
    tabPages->addTab(BuildSettingsPage(), QStringLiteral("Settings"));
    setCentralWidget(tabPages);

    lblStatus = new QLabel(this);
    statusBar()->addWidget(lblStatus, 1);

    quarn::SetDoubleBuffered(this, true);
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { Guarded([this] { SaveSettings(); }); });
    resize(1011, 764);
}

TSortlaneWindow::~TSortlaneWindow()
{
    qApp->removeEventFilter(this);
    SaveSettings();
    if (FCrossCursor)
        QApplication::restoreOverrideCursor();
}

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
        action->setCheckable(row.Checkable);
        action->setChecked(row.Checkable);
        addAction(action);
        FWindowActions.push_back(action);
        *row.Target = action;
    }
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    connect(actNext, &QAction::triggered, this, [this] { Guarded([this] { actNextExecute(); }); });
    connect(actPrev, &QAction::triggered, this, [this] { Guarded([this] { actPrevExecute(); }); });
    connect(actRefresh, &QAction::triggered, this, [this] { Guarded([this] { actRefreshExecute(); }); });
    connect(actRename, &QAction::toggled, this, [this](bool on) { grpChangeName->setVisible(on); });
    connect(mnuViewExplorer, &QAction::toggled, this, [this](bool on) { FExplorerPanel->setVisible(on); });
    connect(mnuViewCateg, &QAction::toggled, this, [this](bool on) { FCategoriesSide->setVisible(on); });
    connect(mnuShowBtnPnl, &QAction::toggled, this, [this](bool on) { FBottomPanel->setVisible(on); });
}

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
    help->addAction(QStringLiteral("About"), this, [] {
        quarn::MesajInfo(QStringLiteral("Sortlane ") + quarn::AppVersionShort());
    });
    help->addSeparator();
    help->addAction(QStringLiteral("Company web page"), this, [] { quarn::ShellOpen(MakerHomePage); });
}

QWidget *TSortlaneWindow::BuildSortByNamePage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    FPageSplitter = new QSplitter(Qt::Horizontal, page);
    FPageSplitter->setChildrenCollapsible(false);
    FExplorerPanel = BuildExplorerPanel();
    FCategoriesSide = BuildCategoriesPanel();
    FPageSplitter->addWidget(FExplorerPanel);
    FPageSplitter->addWidget(FCategoriesSide);
    FPageSplitter->addWidget(BuildPreviewPanel());
    FPageSplitter->setStretchFactor(2, 1);
    FPageSplitter->setSizes({220, DefaultCategoriesWidth, 650});
    layout->addWidget(FPageSplitter, 1);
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
    layout->addWidget(Directory, 2);

    edtPath = new QLineEdit(panel);
    edtPath->setToolTip(QStringLiteral("Current path"));
    connect(edtPath, &QLineEdit::textChanged, this,
            [this](const QString &text) { Guarded([&] { edtPathChange(text); }); });
    layout->addWidget(edtPath);

    FileListBox = new quarn::TQuarnFileList(panel);
    FileListBox->SetMask(QString::fromUtf16(FileTypeEntries[0].Mask));
    FileListBox->SetShowGlyphs(true);
    FileListBox->SetItemHeight(FileEntryHeight);
    FileListBox->SetDelShowConfirm(true);
    FileListBox->OnClick = [this](quarn::TQuarnFileList *) { Guarded([this] { FileListBoxClick(); }); };
    FileListBox->OnChange = [this](quarn::TQuarnFileList *) { Guarded([this] { FileListBoxChange(); }); };
    layout->addWidget(FileListBox, 3);

    grpChangeName = new QGroupBox(QStringLiteral("Change file name"), panel);
    auto *rename = new QGridLayout(grpChangeName);
    edtNewName = new QLineEdit(grpChangeName);
    edtNewExt = new QLineEdit(grpChangeName);
    edtNewExt->setMaximumWidth(60);
    btnRename = new QPushButton(QStringLiteral("Rename"), grpChangeName);
    connect(btnRename, &QPushButton::clicked, this, [this] { Guarded([this] { btnRenameClick(); }); });
    auto *close = new QPushButton(QStringLiteral("X"), grpChangeName);
    close->setToolTip(QStringLiteral("Close this panel"));
    close->setMaximumWidth(24);
    connect(close, &QPushButton::clicked, this, [this] { actRename->setChecked(false); });
    rename->addWidget(new QLabel(QStringLiteral("New name:"), grpChangeName), 0, 0);
    rename->addWidget(new QLabel(QStringLiteral("Ext:"), grpChangeName), 0, 1);
    rename->addWidget(close, 0, 2);
    rename->addWidget(edtNewName, 1, 0);
    rename->addWidget(edtNewExt, 1, 1);
    rename->addWidget(btnRename, 2, 0, 1, 3);
    layout->addWidget(grpChangeName);
    return panel;
}

QWidget *TSortlaneWindow::BuildPreviewPanel()
{
    auto *panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    QPalette black = panel->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::magenta);
    panel->setPalette(black);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Img = new TPreviewBox(panel);
    Img->OnDblClick = [this] { Guarded([this] { LoadToViewer(); }); };
    layout->addWidget(Img, 1);
    // The info line lies over the top left of the preview, so the picture has the whole panel.
    // It takes the preview's width without asking for it, and lets mouse clicks through.
    lblInfo = new QLabel(QStringLiteral("Sortlane"), Img);
    lblInfo->setPalette(black);
    lblInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblInfo->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *overlay = new QVBoxLayout(Img);
    overlay->setContentsMargins(0, 0, 0, 0);
    overlay->addWidget(lblInfo, 0, Qt::AlignTop);
    overlay->addStretch(1);
    return panel;
}

QWidget *TSortlaneWindow::BuildCategoriesPanel()
{
    auto *side = new QWidget(this);
    side->setMinimumWidth(PanelMinimumWidth);
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Move current image to"), side);
    title->setToolTip(QStringLiteral("Click a button to move current image to that category"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    FCategoriesScroll = new QScrollArea(side);
    FCategoriesScroll->setWidgetResizable(true);
    FCategoriesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnlCategories = new QWidget(FCategoriesScroll);
    pnlCategories->installEventFilter(this);
    FCategoriesScroll->setWidget(pnlCategories);
    layout->addWidget(FCategoriesScroll, 1);
    return side;
}

QWidget *TSortlaneWindow::BuildBottomPanel()
{
    auto *panel = new QWidget(this);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *navigation = new QGroupBox(QStringLiteral("Navigation"), panel);
    auto *navigationGrid = new QGridLayout(navigation);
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

    auto *edit = new QGroupBox(QStringLiteral("Edit categories"), panel);
    auto *editGrid = new QGridLayout(edit);
    btnCatAdd = new QPushButton(QStringLiteral("Add"), edit);
    connect(btnCatAdd, &QPushButton::clicked, this, [this] { Guarded([this] { btnCatAddClick(); }); });
    btnCatDel = new QPushButton(QStringLiteral("Del"), edit);
    btnCatDel->setCheckable(true);
    connect(btnCatDel, &QPushButton::clicked, this, [this] { Guarded([this] { btnCatDelClick(); }); });
    lblCatName = new QLabel(QStringLiteral("Category name:"), edit);
    edtCatName = new QLineEdit(QStringLiteral("New name"), edit);
    lblCatName->setBuddy(edtCatName);
    lblCatShort = new QLabel(QStringLiteral("Shortcut"), edit);
    HotKey = new QKeySequenceEdit(edit);
    HotKey->setToolTip(QStringLiteral("Press a combination of keys like Ctrl+A, Ctrl+F1, Shift+1, etc"));
    editGrid->addWidget(btnCatAdd, 0, 0);
    editGrid->addWidget(btnCatDel, 1, 0);
    editGrid->addWidget(lblCatName, 0, 1);
    editGrid->addWidget(edtCatName, 0, 2);
    editGrid->addWidget(lblCatShort, 1, 1);
    editGrid->addWidget(HotKey, 1, 2);
    edtCatName->hide();
    HotKey->hide();
    lblCatShort->hide();
    lblCatName->hide();
    layout->addWidget(edit);

    auto *operation = new QGroupBox(QStringLiteral("Operation"), panel);
    auto *operationLayout = new QVBoxLayout(operation);
    radCopy = new QRadioButton(QStringLiteral("Copy file to category"), operation);
    radMove = new QRadioButton(QStringLiteral("Move file to category"), operation);
    radMove->setChecked(true);
    chkOverwrite = new QCheckBox(QStringLiteral("Overwrite"), operation);
    chkOverwrite->setToolTip(QStringLiteral("Overwrite files with identical name if they already exist"));
    chkOverwrite->setChecked(true);
    operationLayout->addWidget(radCopy);
    operationLayout->addWidget(radMove);
    operationLayout->addWidget(chkOverwrite);
    layout->addWidget(operation);

    auto *links = new QVBoxLayout;
    const std::array<TLinkLabel, 3> labels = {{
        {u"HOME", &ProductHomePage},
        {u"SUPPORT", &SupportPage},
        {u"GET MORE FREE TOOLS", &MakerHomePage},
    }};
    for (const TLinkLabel &row : labels) {
        auto *label = new quarn::TInternetLabel(QString::fromUtf16(row.Caption), panel);
        label->SetLink(*row.Target);
        links->addWidget(label);
    }
    layout->addLayout(links);
    layout->addStretch(1);
    return panel;
}

QWidget *TSortlaneWindow::BuildSortBySizePage()
{
    auto *page = new QWidget(this);
    auto *layout = new QFormLayout(page);
    spnWidth = SpinBox(1, MaximumThresholdSide, DefaultThresholdWidth, page);
    spnHeight = SpinBox(1, MaximumThresholdSide, DefaultThresholdHeight, page);
    layout->addRow(QStringLiteral("Width:"), spnWidth);
    layout->addRow(QStringLiteral("Height:"), spnHeight);
    return page;
}

QWidget *TSortlaneWindow::BuildSettingsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);

    auto *interface = new QGroupBox(QStringLiteral("Interface"), page);
    auto *interfaceLayout = new QVBoxLayout(interface);
    chkSounds = new QCheckBox(QStringLiteral("Use sounds"), interface);
    interfaceLayout->addWidget(chkSounds);
    layout->addWidget(interface);

    auto *settings = new QGroupBox(QStringLiteral("Settings"), page);
    auto *form = new QFormLayout(settings);
    edtViewer = new QLineEdit(DefaultViewer, settings);
    edtViewer->setToolTip(QStringLiteral("The current image will be loaded into this image viewer/editor when you double click it.\n"
                                         "Leave this field empty to load it into the default image viewer."));
    form->addRow(QStringLiteral("Path to your preferred image viewer:"), edtViewer);
    spnRsmplQlty = SpinBox(MinimumQuality, MaximumQuality, DefaultQuality, settings);
    spnRsmplQlty->setToolTip(QStringLiteral("Resampler quality for the preview image:\n"
                                            "1 - fast but poor image quality\n"
                                            "7 - slow but high image quality"));
    form->addRow(QStringLiteral("Resampler quality for Preview Image:"), spnRsmplQlty);
    spnCatBtnHeight = SpinBox(0, MaximumCategoryButtonHeight, DefaultCategoryButtonHeight, settings);
    form->addRow(QStringLiteral("Height of category buttons:"), spnCatBtnHeight);
    layout->addWidget(settings);
    layout->addStretch(1);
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

void TSortlaneWindow::Start(const TStartTarget &target)
{
    FDataFolder = quarn::UserDataFolder(QString::fromUtf16(ProductName));
    const bool firstRun = !QFileInfo(FDataFolder + QString::fromUtf16(SettingsFileName)).exists();
    if (!firstRun && QFileInfo(FDataFolder + QString::fromUtf16(CategoryFileName)).isFile()) {
        LoadCategories();
    } else {
        for (const TCategoryRecord &category : DefaultCategorySet())
            AddCategory(category.Caption, category.ShortCut);
    }
    QCoreApplication::processEvents();
    // The folder change selects and shows the folder's first picture. Without a folder on the
    // command line, the folder browsed at the last close is taken up again.
    QString folder = target.Folder;
    if (folder.isEmpty() && !firstRun)
        folder = ReadLastPath(FDataFolder + QString::fromUtf16(SettingsFileName));
    GoToFolder(quarn::FolderExists(folder) ? folder : quarn::AppFolder());
    if (target.Picture.isEmpty())
        return;
    if (FileListBox->SelectByName(target.Picture) >= 0)
        Guarded([this] { FileListBoxClick(); });
    else if (FileListBox->Count() > 0)
        FileListBox->SelectItem(0); // a picture the list does not show: the first one stays on show
}

void TSortlaneWindow::SaveSettings()
{
    if (FSettingsSaved || FDataFolder.isEmpty())
        return;
    FSettingsSaved = true;
    // The settings file also marks that the program has run before, so the next start loads the
    // user's categories instead of making the default set again.
    const QString error = WriteLastPath(FDataFolder + QString::fromUtf16(SettingsFileName), Directory->DirectoryTrail());
    if (!error.isEmpty())
        quarn::MesajError(error);
    SaveCategories();
}

void TSortlaneWindow::closeEvent(QCloseEvent *event)
{
    Guarded([this] { SaveSettings(); });
    QMainWindow::closeEvent(event);
}

bool TSortlaneWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return DispatchCategoryShortCut(watched, event);
    case QEvent::Resize:
        if (watched == pnlCategories)
            LayOutCategoryButtons();
        return false;
    case QEvent::MouseButtonDblClick:
        if (watched == Directory->viewport()) {
            Guarded([this] { DirectoryDblClick(); });
            return false;
        }
        [[fallthrough]];
    case QEvent::MouseButtonPress:
        if (auto *button = qobject_cast<QPushButton *>(watched); button && button->parent() == pnlCategories)
            return CategoryBtnClick(button);
        return false;
    default:
        return false;
    }
}

} // namespace sortlane
