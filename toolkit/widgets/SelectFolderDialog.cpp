/*
 * The folder dialog is built in two looks, Pixhaul's and Scalewise's, from one table of captions,
 * sizes and switches that each constructor passes to TSelectDirForm. The folder list drives the
 * other controls: its DirectoryChanged refills the greyed file pane and moves the drive box and
 * the path box to its folder. The drive box, the path box and the jump and create buttons lead
 * back into the list. SelectAFolder picks the build for the running program, runs the dialog
 * modally and returns the chosen folder, creating it when the options ask for that.
 */
#include "SelectFolderDialog.h"

#include "Questions.h"

#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "GuardedReaction.h"
#include "Messages.h"
#include "ProgramFlavour.h"
#include "QuarnDirListBox.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>

#include <array>
#include <memory>

namespace quarn {

// ---- The two builds ----

struct TSelectDirLook {
    // Becomes the dialog's object name.
    const char16_t *FormName;
    // The starting size given to resize; PlaceOnScreen may shrink it to fit the screen.
    QSize ClientSize;
    // Empty when the form may be made as small as its controls allow.
    QSize MinimumSize;
    // True puts the path row above the jump row and the panes; false puts it under the panes.
    bool PathRowOnTop;
    // The tooltip of the path box.
    const char16_t *PathHint;
    // Scalewise's label names the drive box, stands before it and passes its accelerator on.
    const char16_t *JumpLabel;
    bool JumpLabelNamesDriveBox;
    // The caption of the button that jumps to the documents folder.
    const char16_t *DocumentsCaption;
    // Drives both SetShowHidden and SetShowSystem of the folder list.
    bool ListsHiddenFolders;
    // The splitter handle's width in pixels.
    int SplitterWidth;
    // The file pane's starting width. The folder pane gets the rest of ClientSize's width: 564 -
    // 205 = 359 for Pixhaul, 659 - 260 = 399 for Scalewise.
    int FileListWidth;
    const char16_t *CreateCaption;
    const char16_t *NewFolderText;
    // Empty where the build shows no hint.
    const char16_t *NewFolderHint;
    // The tooltip of OK. Scalewise's is empty, so Named sets none.
    const char16_t *OKHint;
    // Whether the path row and the create row start out visible.
    bool StartsWithAllowCreate;
    // Whether typing a path also creates its missing levels (through ForceFolder) while creation
    // is allowed.
    bool PathBoxCreatesFolders;
};

namespace {

// Pixhaul's window is at least 574 × 400 pixels with its frame (5 pixels on each side and a
// 24-pixel title bar), which leaves 564 × 366 for the client area.
constexpr TSelectDirLook PixhaulLook = {
    u"QuarnSelectDir",
    QSize(564, 652),
    QSize(564, 366),
    false,
    u"You can enter a full path to navigate there.",
    u"Quick jump:",
    false,
    u"My Documents",
    true,
    3,
    205,
    u"Create folder:",
    u"My new folder",
    u"Name for the new folder to be created",
    u"Use selected folder",
    false,
    false,
};

// Empty MinimumSize skips setMinimumSize; the path row sits on top, and the path box creates
// folders.
constexpr TSelectDirLook ScalewiseLook = {
    u"SelectDirDlg",
    QSize(659, 436),
    QSize(),
    true,
    u"Enter a full path to navigate there. If the path does not exist, it will be created.",
    u"&Drives:",
    true,
    u"My Docs",
    false,
    4,
    260,
    u"Create folder",
    u"New folder",
    u"",
    u"",
    true,
    true,
};

// Turns the zero-terminated UTF-16 texts of the looks into QStrings.
QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Sets the object name, and a tooltip only for a non-empty hint, then returns the control so that
// creating and naming fit in one assignment.
template <class TControl>
TControl *Named(TControl *control, const char *name, const QString &hint = {})
{
    control->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        control->setToolTip(hint);
    return control;
}

} // namespace

TSelectDirForm::TSelectDirForm(const TSelectDirLook &look, QWidget *parent)
    : QDialog(parent), FLook(look)
{
    setObjectName(Text(FLook.FormName));
    setWindowTitle(QStringLiteral("Select folder"));

    // The folder list comes first: the other rows show its folder.
    DirList = Named(new TQuarnDirListBox(this), "DirList");
    DirList->SetShowHidden(FLook.ListsHiddenFolders);
    DirList->SetShowSystem(FLook.ListsHiddenFolders);

    // The rows are built first and added afterwards, because their order depends on PathRowOnTop;
    // the panes take stretch 1 and so get all extra height.
    auto *layout = new QVBoxLayout(this);
    QWidget *panes = BuildFolderPanes();
    FPathRow = BuildPathRow();
    QWidget *jumpRow = BuildJumpRow();
    if (FLook.PathRowOnTop) {
        layout->addWidget(FPathRow);
        layout->addWidget(jumpRow);
        layout->addWidget(panes, 1);
    } else {
        layout->addWidget(jumpRow);
        layout->addWidget(panes, 1);
        layout->addWidget(FPathRow);
    }
    // FCreateRow must exist before FormCreate, whose SetAllowCreate shows or hides it together
    // with FPathRow.
    FCreateRow = BuildCreateRow();
    layout->addWidget(FCreateRow);
    layout->addWidget(BuildButtonRow());

    resize(FLook.ClientSize);
    if (!FLook.MinimumSize.isEmpty())
        setMinimumSize(FLook.MinimumSize);

    // Every reaction runs guarded: an error is shown, never thrown into Qt's event dispatch.
    connect(DirList, &TQuarnDirListBox::DirectoryChanged, this, [this](const QString &directory) {
        // The two steps have a guard each, so an error while refilling the file pane still lets
        // the drive box and path box follow the list.
        Guarded([&] { FileListFill(directory); });
        Guarded([&] { DirListChange(directory); });
    });
    connect(DriveList, &TQuarnDriveComboBox::DriveChanged, this,
            [this](const QString &root) { Guarded([&] { DriveListChange(root); }); });
    connect(edtDirectory, &QLineEdit::textChanged, this,
            [this](const QString &text) { Guarded([&] { edtDirectoryChange(text); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn2Click(); }); });
    connect(btnCreate, &QPushButton::clicked, this, [this] { Guarded([this] { btnCreateClick(); }); });
    connect(OKButton, &QPushButton::clicked, this, [this] { Guarded([this] { OKButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last because it touches rows, buttons and boxes built above.
    FormCreate();
}

TSelectDirForm::~TSelectDirForm() = default;

QWidget *TSelectDirForm::BuildPathRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    lblCurFolder = Named(new QLabel(QStringLiteral("Cu&rrent path:"), row), "lblCurFolder");
    edtDirectory = Named(new QLineEdit(row), "edtDirectory", Text(FLook.PathHint));
    layout->addWidget(lblCurFolder);
    layout->addWidget(edtDirectory, 1);
    return row;
}

QWidget *TSelectDirForm::BuildJumpRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    DriveList = Named(new TQuarnDriveComboBox(row), "DriveList", QStringLiteral("Available drives"));
    // Mount points can be long paths; the box keeps a modest width and its list shows them whole.
    DriveList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DriveList->setMinimumContentsLength(12);
    Label1 = Named(new QLabel(Text(FLook.JumpLabel), row), "Label1");
    BitBtn1 = Named(new QPushButton(style()->standardIcon(QStyle::SP_DesktopIcon),
                                    QStringLiteral("Desktop"), row),
                    "BitBtn1", QStringLiteral("Navigate to 'DESKTOP' folder"));
    BitBtn2 = Named(new QPushButton(style()->standardIcon(QStyle::SP_DirHomeIcon),
                                    Text(FLook.DocumentsCaption), row),
                    "BitBtn2", QStringLiteral("Navigate to 'MY DOCUMENTS' folder"));
    // Jump buttons do not take the default role when focused, so Enter keeps going to OK.
    for (QPushButton *button : {BitBtn1, BitBtn2})
        button->setAutoDefault(false);
    // Scalewise puts its label in front of the drive box it names; Pixhaul puts the label after
    // the box.
    if (FLook.JumpLabelNamesDriveBox) {
        layout->addWidget(Label1);
        layout->addWidget(DriveList);
    } else {
        layout->addWidget(DriveList);
        layout->addWidget(Label1);
    }
    layout->addWidget(BitBtn1);
    layout->addWidget(BitBtn2);
    layout->addStretch(1);
    return row;
}

QWidget *TSelectDirForm::BuildFolderPanes()
{
    Splitter = Named(new QSplitter(Qt::Horizontal, this), "Splitter");
    Splitter->setHandleWidth(FLook.SplitterWidth);
    Splitter->setChildrenCollapsible(false);
    FileList = Named(new QListWidget(Splitter), "FileList");
    // The file pane only shows what the folder holds: nothing can be selected there.
    FileList->setSelectionMode(QAbstractItemView::NoSelection);
    FileList->setUniformItemSizes(true);
    QPalette palette = FileList->palette();
    // Normal text takes the disabled colour, so the files look greyed while the list still
    // scrolls.
    palette.setColor(QPalette::Text, palette.color(QPalette::Disabled, QPalette::Text));
    FileList->setPalette(palette);
    Splitter->addWidget(DirList);
    Splitter->addWidget(FileList);
    // Stretch factors give every change of width to the folder pane; the file pane keeps its
    // width.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    Splitter->setSizes({FLook.ClientSize.width() - FLook.FileListWidth, FLook.FileListWidth});
    // Filled once here, because the DirectoryChanged connection that refills it is made later in
    // the constructor.
    FileListFill(DirList->Directory());
    return Splitter;
}

QWidget *TSelectDirForm::BuildCreateRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    btnCreate = Named(new QPushButton(Text(FLook.CreateCaption), row), "btnCreate",
                      QStringLiteral("Create new folder"));
    btnCreate->setAutoDefault(false);
    // btnCreateClick appends this name to the current folder.
    edtNewFolder = Named(new QLineEdit(Text(FLook.NewFolderText), row), "edtNewFolder",
                         Text(FLook.NewFolderHint));
    layout->addWidget(btnCreate);
    layout->addWidget(edtNewFolder, 1);
    return row;
}

QWidget *TSelectDirForm::BuildButtonRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    btnNetwork = Named(new QPushButton(QStringLiteral("Network"), row), "btnNetwork");
    // Built for layout but hidden in FormCreate.
    btnNetwork->setAutoDefault(false);
    OKButton = Named(new QPushButton(QStringLiteral("OK"), row), "OKButton", Text(FLook.OKHint));
    OKButton->setDefault(true);
    CancelButton = Named(new QPushButton(QStringLiteral("Cancel"), row), "CancelButton");
    CancelButton->setAutoDefault(false);
    layout->addWidget(btnNetwork);
    layout->addStretch(1);
    layout->addWidget(OKButton);
    layout->addWidget(CancelButton);
    return row;
}

void TSelectDirForm::FormCreate()
{
    // The desktop offers no dialog for connecting network drives; network folders are mounted
    // by the system and appear in the drive box like any other volume.
    btnNetwork->hide();
    // Also decides whether the path row shows, so it needs FPathRow, which is built by now.
    SetAllowCreate(FLook.StartsWithAllowCreate);
    lblCurFolder->setBuddy(edtDirectory);
    // Only Scalewise's label carries an accelerator ("&Drives:") that has to reach the drive box.
    if (FLook.JumpLabelNamesDriveBox)
        Label1->setBuddy(DriveList);
    DriveList->ShowFolder(DirList->Directory());
    edtDirectory->setText(DirList->DirectoryTrail());
    // Selected so that the first typed character replaces the whole path.
    edtDirectory->selectAll();
}

QString TSelectDirForm::Directory() const
{
    // Gives the list's folder as DirectoryTrail renders it, the form btnCreateClick appends a name
    // to.
    return DirList->DirectoryTrail();
}

void TSelectDirForm::SetDirectory(const QString &value)
{
    if (value.isEmpty())
        return;
    // A relative value is resolved against the working directory and cleaned: "pics/../docs" under
    // "/home/u" becomes "/home/u/docs".
    const QString full = QDir::cleanPath(QDir::current().absoluteFilePath(value));
    DriveList->ShowFolder(full);
    if (DirList->SetDirectory(full))
        return;
    // When the list cannot open the folder, both boxes fall back to the working directory.
    const QString current = QDir::currentPath();
    DriveList->ShowFolder(current);
    DirList->SetDirectory(current);
}

void TSelectDirForm::SetAllowCreate(bool value)
{
    FAllowCreate = value;
    // The path row and the create row appear and vanish together with the permission.
    FPathRow->setVisible(value);
    FCreateRow->setVisible(value);
}

void TSelectDirForm::showEvent(QShowEvent *event)
{
    // Placed only on the first show; later shows keep wherever the user moved the dialog.
    if (!FPlaced) {
        PlaceOnScreen();
        FPlaced = true;
    }
    QDialog::showEvent(event);
}

void TSelectDirForm::PlaceOnScreen()
{
    const QScreen *target = screen();
    if (!target)
        return;
    // Qt already scales every size by the screen's pixel density. A form larger than the free
    // part of the screen is made to fit there, so its title bar stays where it can be grabbed.
    const QRect area = target->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    // For a 1024 × 600 free area, a 10 × 34 frame and a 564 × 652 form, the bound is 1014 × 566.
    // The result is 564 × 566, and Pixhaul's 564 × 366 minimum leaves it that way.
    resize((area.size() - frame).boundedTo(size()).expandedTo(minimumSize()));
    const QSize outer = size() + frame;
    // Centres the outer frame: 574 × 600 in that area gives x = 512 - 287 = 225 and y = 300 - 300
    // = 0.
    move(area.x() + area.width() / 2 - outer.width() / 2,
         area.y() + area.height() / 2 - outer.height() / 2);
}

void TSelectDirForm::FileListFill(const QString &directory)
{
    FileList->clear();
    // Lists only the folder's files.
    FileList->addItems(ScanFolderNames(directory, TFolderEntryKind::File, false));
}

void TSelectDirForm::DirListChange(const QString &directory)
{
    DriveList->ShowFolder(directory);
    // While the list follows the path box, the text being typed there stays as it is.
    if (FFollowingPathBox)
        return;
    // Otherwise the path box shows the list's folder, all selected for replacing.
    edtDirectory->setText(Trail(directory));
    edtDirectory->selectAll();
}

void TSelectDirForm::DriveListChange(const QString &root)
{
    if (DirList->SetDrive(root))
        return;
    MesajError(QStringLiteral("Error: Could not access drive."));
    DriveList->ShowFolder(DirList->Directory());
}

void TSelectDirForm::edtDirectoryChange(const QString &text)
{
    // The system keeps a trailing blank as part of a name, so a level typed up to its blank
    // would become a folder of its own; such text waits for the next character instead.
    if (FLook.PathBoxCreatesFolders && FAllowCreate && !text.endsWith(u' '))
        ForceFolder(text);
    // Text that is not yet an existing folder, such as a path half typed, leaves the list where it
    // is.
    if (!FolderExists(text))
        return;
    // The flag spans SetDirectory so that the DirListChange it causes keeps the typed text.
    FFollowingPathBox = true;
    DirList->SetDirectory(text);
    FFollowingPathBox = false;
}

void TSelectDirForm::BitBtn1Click()
{
    const QString desktop = SpecialFolder(SpecialFolderDesktop);
    // A special folder the list cannot open is reported instead.
    if (!DirList->SetDirectory(desktop))
        FolderExistsMsg(desktop);
}

void TSelectDirForm::BitBtn2Click()
{
    const QString documents = SpecialFolder(SpecialFolderDocuments);
    if (!DirList->SetDirectory(documents))
        FolderExistsMsg(documents);
}

void TSelectDirForm::btnCreateClick()
{
    const QString newPath = DirList->DirectoryTrail() + edtNewFolder->text();
    // Only a result other than Failed goes on; Update comes first so the list shows the new folder
    // before moving into it.
    if (MakeFolderMsg(newPath) == TMakeFolderResult::Failed)
        return;
    DirList->Update();
    DirList->SetDirectory(newPath);
}

void TSelectDirForm::OKButtonClick()
{
    // The question is asked only when creation is allowed, prompting is on and the folder is
    // missing. A No keeps the dialog open; so does the default printing handler, which always
    // answers No.
    if (FAllowCreate && FPrompt && !FolderExists(Directory())
        && !MesajYesNo(QStringLiteral("The specified directory does not exist. Create it?")))
        return;
    accept();
}

TQuarnSelectDir::TQuarnSelectDir(QWidget *parent)
    : TSelectDirForm(PixhaulLook, parent)
{
}

TSelectDirDlg::TSelectDirDlg(QWidget *parent)
    : TSelectDirForm(ScalewiseLook, parent)
{
}

// ---- SelectAFolder ----

namespace {

// Gives each build one plain function pointer that makes its form.
template <class TForm>
std::unique_ptr<TSelectDirForm> CreateForm(QWidget *parent)
{
    return std::make_unique<TForm>(parent);
}

bool CreateChosenFolderOrSay(const QString &folder)
{
    // Any result other than Failed counts as having a folder.
    if (MakeFolder(folder) != TMakeFolderResult::Failed)
        return true;
    MesajError(QStringLiteral("Cannot create folder ") + folder);
    return false;
}

// Scalewise's build says nothing when the folder cannot be made; the answer still tells the
// caller that there is no folder to use.
bool CreateChosenFolderQuietly(const QString &folder)
{
    return ForceFolder(folder);
}

// One entry per program: how its dialog is made and how a chosen folder is created.
struct TSelectFolderBuild {
    std::unique_ptr<TSelectDirForm> (*Create)(QWidget *parent);
    bool (*CreateChosenFolder)(const QString &folder);
};

// The build of each program, in TProgramFlavour order. Sortlane opens no folder dialog; it
// gets Pixhaul's, the newest.
constexpr std::array<TSelectFolderBuild, 3> SelectFolderBuilds = {{
    {CreateForm<TQuarnSelectDir>, CreateChosenFolderOrSay},
    {CreateForm<TQuarnSelectDir>, CreateChosenFolderOrSay},
    {CreateForm<TSelectDirDlg>, CreateChosenFolderQuietly},
}};

} // namespace

bool SelectAFolder(const QString &caption, QString &folder, int options)
{
    // Zero options means all of them.
    if (options == 0)
        options = SelectFolderOption::All;
    // The folder is normalised with Trail on the way in and again on the way out.
    folder = Trail(folder);

    // Indexed by ProgramFlavour, which has to stay within the table's three entries.
    const TSelectFolderBuild &build = SelectFolderBuilds[static_cast<size_t>(ProgramFlavour())];
    // The unique_ptr destroys the dialog on every way out.
    const std::unique_ptr<TSelectDirForm> dialog = build.Create(QApplication::activeWindow());
    dialog->setWindowTitle(caption);
    dialog->SetAllowCreate((options & SelectFolderOption::AllowCreate) != 0);
    // A folder that does not exist is not passed, so the form keeps its starting folder.
    if (FolderExists(folder))
        dialog->SetDirectory(folder);
    dialog->SetPrompt((options & SelectFolderOption::Prompt) != 0);

    if (dialog->exec() != QDialog::Accepted)
        return false;
    folder = Trail(dialog->Directory());
    if ((options & SelectFolderOption::PerformCreate) != 0)
        return build.CreateChosenFolder(folder);
    return true;
}

} // namespace quarn
