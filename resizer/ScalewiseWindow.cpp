#include "ScalewiseWindow.h"

#include "BasicRoutines.h"
#include "CommandLine.h"
#include "GuardedReaction.h"
#include "Messages.h"
#include "PictureSource.h"
#include "PicturePreview.h"
#include "Resampler.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>
#include <exception>

namespace scalewise {

using quarn::Guarded;

namespace {

const QString MakerWebSite = QStringLiteral("https://www.quarnsoft.example/");

QPushButton *ButtonFor(QAction *action, QWidget *parent)
{
    auto *button = new QPushButton(action->text(), parent);
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

QSpinBox *SpinBox(int minimum, int maximum, int value, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

} // namespace

QStringList WelcomeText()
{
    return {QStringLiteral("Please visit our web site from more downloads."), MakerWebSite};
}

TScalewiseWindow::TScalewiseWindow(QWidget *parent) : QMainWindow(parent), FJob(*this)
{
    setWindowTitle(QStringLiteral("Scalewise"));
    BuildActions();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(BuildHeader());
    auto *splitter = new QSplitter(central);
    splitter->addWidget(BuildFilePanel());
    tabPages = new QTabWidget(splitter);
    tabPages->addTab(BuildResizerPage(), QStringLiteral("Image resizer"));
    tabPages->addTab(BuildSettingsGroup(), QStringLiteral("Settings"));
    memLog = new QPlainTextEdit(tabPages);
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tabPages->addTab(memLog, QStringLiteral("Log"));
    splitter->addWidget(tabPages);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    lblStatus = new QLabel(this);
    statusBar()->addWidget(lblStatus, 1);
    ShowWelcomeText();
    trkQualityChange(trkQuality->value());
    resize(900, 850);
}

TScalewiseWindow::~TScalewiseWindow()
{
    if (FBusyCursor)
        QApplication::restoreOverrideCursor();
}

void TScalewiseWindow::BuildActions()
{
    actResize = new QAction(QStringLiteral("Resize selected"), this);
    actResize->setShortcut(Qt::Key_F9);
    actResize->setShortcutContext(Qt::WindowShortcut);
    actResize->setToolTip(QStringLiteral("Start the resizing process. \nOnly the pictures selected will be processed."));
    connect(actResize, &QAction::triggered, this, &TScalewiseWindow::actResizeExecute);

    actAbort = new QAction(QStringLiteral("Abort"), this);
    actAbort->setShortcut(Qt::Key_F11);
    actAbort->setToolTip(QStringLiteral("Stop the batch resize process"));
    actAbort->setEnabled(false);
    connect(actAbort, &QAction::triggered, this, &TScalewiseWindow::actAbortExecute);

    auto *refresh = new QAction(QStringLiteral("Refresh files"), this);
    refresh->setShortcut(Qt::Key_F5);
    connect(refresh, &QAction::triggered, this, [this] { Guarded([this] { RefreshFiles(); }); });
    auto *exit = new QAction(QStringLiteral("Exit"), this);
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu *operations = menuBar()->addMenu(QStringLiteral("Operations"));
    operations->addAction(actResize);
    operations->addAction(actAbort);
    operations->addAction(refresh);
    operations->addSeparator();
    operations->addAction(exit);
}

QWidget *TScalewiseWindow::BuildHeader()
{
    auto *header = new QWidget(this);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString hint = QStringLiteral("Locate the folder that contains the pictures you want to process");
    layout->addWidget(new QLabel(QStringLiteral("Process images in this folder:"), header));
    edtFolder = new QLineEdit(header);
    edtFolder->setToolTip(hint);
    connect(edtFolder, &QLineEdit::textChanged, this,
            [this](const QString &text) { Guarded([&] { edtFolderChange(text); }); });
    layout->addWidget(edtFolder, 1);
    auto *browse = new QPushButton(QStringLiteral("Browse"), header);
    browse->setToolTip(hint);
    connect(browse, &QPushButton::clicked, this, [this] { Guarded([this] { btnBrowseClick(); }); });
    layout->addWidget(browse);
    return header;
}

QWidget *TScalewiseWindow::BuildFilePanel()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Files to be resized:"), panel));
    lstFiles = new QListWidget(panel);
    lstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFiles->setToolTip(QStringLiteral("All files in this list will be resized. The output will be placed into the \"Output\" folder."));
    connect(lstFiles, &QListWidget::itemClicked, this,
            [this] { Guarded([this] { lstFilesSelectionChange(); }); });
    connect(lstFiles, &QListWidget::itemDoubleClicked, this,
            [this] { Guarded([this] { lstFilesDoubleClick(); }); });
    layout->addWidget(lstFiles, 1);
    auto *refresh = new QPushButton(QStringLiteral("Refresh files"), panel);
    connect(refresh, &QPushButton::clicked, this, [this] { Guarded([this] { RefreshFiles(); }); });
    auto *selectAll = new QPushButton(QStringLiteral("Select all"), panel);
    selectAll->setShortcut(Qt::Key_F4);
    connect(selectAll, &QPushButton::clicked, lstFiles, &QListWidget::selectAll);
    layout->addWidget(refresh);
    layout->addWidget(selectAll);
    return panel;
}

QWidget *TScalewiseWindow::BuildResizerPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QGridLayout(page);

    auto *quality = new QHBoxLayout;
    quality->addWidget(new QLabel(QStringLiteral("Quality for the output images:"), page));
    trkQuality = new QSlider(Qt::Horizontal, page);
    trkQuality->setRange(MinimumQuality, MaximumQuality);
    trkQuality->setTickInterval(10);
    trkQuality->setTickPosition(QSlider::TicksBelow);
    trkQuality->setValue(74);
    connect(trkQuality, &QSlider::valueChanged, this,
            [this](int value) { Guarded([&] { trkQualityChange(value); }); });
    quality->addWidget(trkQuality, 1);
    lblQuality = new QLabel(page);
    quality->addWidget(lblQuality);
    layout->addLayout(quality, 0, 0, 1, 2);

    auto *modes = new QGroupBox(QStringLiteral("I want to:"), page);
    auto *modesLayout = new QGridLayout(modes);
    auto *modeGroup = new QButtonGroup(this);
    for (size_t at = 0; at < ResizeModes.size(); ++at) {
        radModes[at] = new QRadioButton(QString::fromLatin1(ResizeModes[at].Caption), modes);
        modeGroup->addButton(radModes[at]);
        modesLayout->addWidget(radModes[at], static_cast<int>(at), 0);
    }
    radModes[0]->setChecked(true);

    auto *factor = new QHBoxLayout;
    factor->addWidget(new QLabel(QStringLiteral("x:"), modes));
    spnRound = SpinBox(1, 10, 2, modes);
    spnZecimal = SpinBox(-1, 10, 0, modes);
    factor->addWidget(spnRound);
    factor->addWidget(new QLabel(QStringLiteral("."), modes));
    factor->addWidget(spnZecimal);
    modesLayout->addLayout(factor, 0, 1);

    auto *size = new QHBoxLayout;
    spnWidth = SpinBox(10, 20000, 200, modes);
    spnHeight = SpinBox(10, 20000, 10, modes);
    size->addWidget(spnWidth);
    size->addWidget(new QLabel(QStringLiteral(" x "), modes));
    size->addWidget(spnHeight);
    modesLayout->addLayout(size, 2, 1);
    spnWH = SpinBox(INT_MIN, INT_MAX, 600, modes);
    spnWH->setToolTip(QStringLiteral("(in pixels)"));
    modesLayout->addWidget(spnWH, 3, 1, 2, 1);
    layout->addWidget(modes, 1, 0, 1, 2);

    auto *resize = ButtonFor(actResize, page);
    auto *abort = ButtonFor(actAbort, page);
    layout->addWidget(resize, 2, 0);
    layout->addWidget(abort, 2, 1);

    imgPreview = new TPicturePreview(page);
    layout->addWidget(imgPreview, 3, 0, 1, 2);
    layout->setRowStretch(3, 1);
    return page;
}

QWidget *TScalewiseWindow::BuildSettingsGroup()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *image = new QGroupBox(QStringLiteral("Image"), page);
    auto *imageLayout = new QVBoxLayout(image);
    chkProtect = new QCheckBox(QStringLiteral("Protect against invalid images"), image);
    chkProtect->setChecked(true);
    chkPreview = new QCheckBox(QStringLiteral("Show preview panel"), image);
    chkPreview->setChecked(true);
    imageLayout->addWidget(chkProtect);
    imageLayout->addWidget(chkPreview);
    imageLayout->addWidget(new QLabel(QStringLiteral("Resampling quality:"), image));
    cmbResampleQ = new QComboBox(image);
    for (const quarn::ResamplingFilter &filter : quarn::FilterTable)
        cmbResampleQ->addItem(QString::fromLatin1(filter.Name));
    cmbResampleQ->setCurrentIndex(DefaultFilterIndex);
    imageLayout->addWidget(cmbResampleQ);
    chkAddFltName = new QCheckBox(QStringLiteral("Add filter name at the image name"), image);
    imageLayout->addWidget(chkAddFltName);
    layout->addWidget(image);
    chkOverwrite = new QCheckBox(QStringLiteral("Overwrite existen images"), page);
    chkOverwrite->setChecked(true);
    layout->addWidget(chkOverwrite);
    layout->addStretch(1);
    return page;
}

void TScalewiseWindow::ShowWelcomeText()
{
    memLog->setPlainText(WelcomeText().join(u'\n'));
}

void TScalewiseWindow::SetFolderText(const QString &folder)
{
    edtFolder->setText(folder);
}

QString TScalewiseWindow::LogText() const
{
    return memLog->toPlainText();
}

QString TScalewiseWindow::StatusText() const
{
    return lblStatus->text();
}

void TScalewiseWindow::edtFolderChange(const QString &text)
{
    const bool exists = quarn::FolderExists(text);
    QPalette palette = edtFolder->palette();
    palette.setColor(QPalette::Base, exists ? QColor(165, 193, 159) : QColor(255, 120, 0));
    edtFolder->setPalette(palette);
    if (exists)
        RefreshFiles();
}

void TScalewiseWindow::btnBrowseClick()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Browse for images"),
                                                             edtFolder->text());
    if (!folder.isEmpty())
        edtFolder->setText(quarn::Trail(folder));
}

void TScalewiseWindow::RefreshFiles()
{
    lstFiles->clear();
    lstFiles->addItems(ListPictures(edtFolder->text()));
}

void TScalewiseWindow::lstFilesSelectionChange()
{
    SetPreviewFitMode();
    const QString path = CurrentEntryPath();
    const TDecodedPicture decoded = DecodePictureByExtension(path);
    if (decoded.Image.isNull()) {
        SetStatus(QStringLiteral("Cannot load image: ") + path);
    } else {
        ShowPicture(decoded.Image, true);
        SetStatus(QStringLiteral("Current image: ") + path);
    }
    FJob.ClearAbortRequest();
    actResize->setEnabled(true);
}

void TScalewiseWindow::lstFilesDoubleClick()
{
    FJob.RunSingleJob();
}

void TScalewiseWindow::trkQualityChange(int quality)
{
    lblQuality->setText(QString::number(quality));
    SetStatus(QString::number(quality));
    FJob.ClearAbortRequest();
    actResize->setEnabled(true);
}

void TScalewiseWindow::actResizeExecute()
{
    // A second F9 while the batch processes events must not start a job inside the job.
    if (!actResize->isEnabled())
        return;
    Guarded([this] { FJob.RunBatchJob(); });
}

void TScalewiseWindow::actAbortExecute()
{
    FJob.AbortJob();
}

TResizeSettings TScalewiseWindow::CurrentSettings() const
{
    TResizeSettings settings;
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
    settings.FilterIndex = cmbResampleQ->currentIndex();
    settings.Quality = trkQuality->value();
    settings.ShowPreview = chkPreview->isChecked();
    settings.Protect = chkProtect->isChecked();
    settings.AddFilterName = chkAddFltName->isChecked();
    settings.Overwrite = chkOverwrite->isChecked();
    return settings;
}

QString TScalewiseWindow::FolderText() const
{
    return edtFolder->text();
}

int TScalewiseWindow::ListCount() const
{
    return lstFiles->count();
}

QStringList TScalewiseWindow::SelectedNames() const
{
    QStringList names;
    for (int row = 0; row < lstFiles->count(); ++row) {
        if (lstFiles->item(row)->isSelected())
            names << lstFiles->item(row)->text();
    }
    return names;
}

QString TScalewiseWindow::CurrentEntryPath() const
{
    const QListWidgetItem *current = lstFiles->currentItem();
    return current ? quarn::Trail(edtFolder->text()) + current->text() : QString();
}

void TScalewiseWindow::SetCurrentEntry(const QString &name)
{
    const QList<QListWidgetItem *> found = lstFiles->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    // Moving the current entry must not change the user's selection.
    lstFiles->setCurrentItem(found.first(), QItemSelectionModel::NoUpdate);
    lstFiles->scrollToItem(found.first());
}

void TScalewiseWindow::ProcessEvents()
{
    QApplication::processEvents();
}

bool TScalewiseWindow::LogHoldsOnlyWelcome() const
{
    return memLog->toPlainText() == WelcomeText().join(u'\n');
}

void TScalewiseWindow::ClearLog()
{
    memLog->clear();
}

void TScalewiseWindow::AppendLog(const QString &line)
{
    QString text = line;
    memLog->appendPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TScalewiseWindow::SetStatus(const QString &text)
{
    lblStatus->setText(text);
}

void TScalewiseWindow::SetActionsEnabled(bool resizeSelected, bool abort)
{
    actResize->setEnabled(resizeSelected);
    actAbort->setEnabled(abort);
}

void TScalewiseWindow::SetBusyCursor(bool busy)
{
    if (busy == FBusyCursor)
        return;
    FBusyCursor = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TScalewiseWindow::SetPreviewFitMode()
{
    // The preview always fits the picture into its area; there is no other mode yet.
}

void TScalewiseWindow::ShowPicture(const QImage &picture, bool redrawNow)
{
    imgPreview->SetPicture(picture);
    if (redrawNow)
        imgPreview->repaint();
}

void TScalewiseWindow::FocusFactorBox()
{
    if (spnRound->isVisible())
        spnRound->setFocus();
}

} // namespace scalewise
