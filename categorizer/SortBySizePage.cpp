/*
 * Builds the "Sort by size" page and serves as the host that TSmallPictureScan reports to.
 * Pressing Start gathers the file list from the links, the typed target folder and the threshold
 * into a job. The scan then runs while an action is held on either the window's guard or the
 * page's own. The scan's log lines go to the log widget, its status text to the links' status
 * line, and its event pumping to the Qt event loop. Start and the folder chooser are enabled only
 * while the guard in use has no action running.
 */
#include "SortBySizePage.h"

#include "BasicRoutines.h"
#include "GeneralErrorReport.h"
#include "RichLog.h"
#include "SelectFolderDialog.h"
#include "ShellWidgets.h"
#include "SortlaneSettings.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace sortlane {

namespace {

// One arrow press on a threshold box changes its side by 10 pixels.
constexpr int ThresholdStep = 10;

// A threshold box named, ranged and preset by its row of the settings table.
QSpinBox *ThresholdBox(const quarn::TSettingKey &row, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(row.Key));
    box->setRange(row.Minimum, row.Maximum);
    box->setSingleStep(ThresholdStep);
    // The value is set after the range, because QSpinBox clamps a value to the range it has at
    // that moment; with the default range of 0 to 99, a default of 1024 would become 99.
    box->setValue(row.Default);
    return box;
}

} // namespace

TSortBySizePage::TSortBySizePage(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("This tool will help you to separate small images from large images "
                                                "by moving small images to a different folder."),
                                 this));
    layout->addWidget(new QLabel(QStringLiteral("In the 'Threshold area' box you can define how small an image must "
                                                "be in order to be moved."),
                                 this));

    auto *row = new QHBoxLayout;
    grpThreshold = new QGroupBox(QStringLiteral("Threshold area"), this);
    grpThreshold->setObjectName(QStringLiteral("grpThreshold"));
    grpThreshold->setToolTip(QStringLiteral("All images with area SMALLER than this will be moved"));
    auto *sides = new QFormLayout(grpThreshold);
    spnWidth = ThresholdBox(SortlaneSetting("spnWidth"), grpThreshold);
    spnHeight = ThresholdBox(SortlaneSetting("spnHeight"), grpThreshold);
    sides->addRow(QStringLiteral("Width"), spnWidth);
    sides->addRow(QStringLiteral("Height"), spnHeight);
    row->addWidget(grpThreshold, 0, Qt::AlignTop);

    auto *folders = new QGridLayout;
    folders->addWidget(new QLabel(QStringLiteral("Move all images from"), this), 0, 0);
    lblFromDir = new QLabel(this);
    lblFromDir->setObjectName(QStringLiteral("lblFromDir"));
    lblFromDir->setTextFormat(Qt::PlainText);
    folders->addWidget(lblFromDir, 0, 1, 1, 2);
    folders->addWidget(new QLabel(QStringLiteral("to"), this), 1, 0);
    edtToFolder = new QLineEdit(this);
    edtToFolder->setObjectName(QStringLiteral("edtToFolder"));
    edtToFolder->setToolTip(QStringLiteral("Folder where small images will be moved"));
    folders->addWidget(edtToFolder, 1, 1);
    btnChooseFolder = new QPushButton(QStringLiteral("..."), this);
    btnChooseFolder->setObjectName(QStringLiteral("btnChooseFolder"));
    btnChooseFolder->setToolTip(QStringLiteral("Choose a folder"));
    // Each handler runs inside Guarded, except Start, whose handler calls Guarded itself after its
    // busy check.
    connect(btnChooseFolder, &QPushButton::clicked, this, [this] { Guarded([this] { btnChooseFolderClick(); }); });
    folders->addWidget(btnChooseFolder, 1, 2);
    folders->addWidget(new QLabel(QStringLiteral("if their area is smaller than"), this), 2, 0);
    lblArea = new QLabel(this);
    lblArea->setObjectName(QStringLiteral("lblArea"));
    lblArea->setToolTip(QStringLiteral("Threshold area (in pixels)"));
    folders->addWidget(lblArea, 2, 1, 1, 2);
    btnMoveSmall = new QPushButton(QStringLiteral("Start"), this);
    btnMoveSmall->setObjectName(QStringLiteral("btnMoveSmall"));
    // Guarded is skipped here because btnMoveSmallClick wraps its own work, so that a click during
    // a running scan returns before anything is wrapped.
    connect(btnMoveSmall, &QPushButton::clicked, this, [this] { btnMoveSmallClick(); });
    folders->addWidget(btnMoveSmall, 3, 0);
    folders->setColumnStretch(1, 1);
    row->addLayout(folders, 1);
    layout->addLayout(row);

    Log = new quarn::TQuarnLog(this);
    Log->setObjectName(QStringLiteral("Log"));
    Log->Add(QStringLiteral("Log"));
    layout->addWidget(Log, 1);

    connect(spnWidth, &QSpinBox::valueChanged, this, [this] { Guarded([this] { AreaChangedClick(); }); });
    connect(spnHeight, &QSpinBox::valueChanged, this, [this] { Guarded([this] { AreaChangedClick(); }); });
    // The boxes were preset before these connections were made, so no valueChanged reached the
    // label; this call fills it, e.g. 1024 × 768 shows 786432.
    AreaChangedClick();
}

TSortBySizePage::~TSortBySizePage() = default;

void TSortBySizePage::SetLinks(TSortBySizeLinks links)
{
    FLinks = std::move(links);
    UpdateEnabling();
}

void TSortBySizePage::SetSourceFolder(const QString &folder)
{
    FSourceFolder = folder;
    lblFromDir->setText(folder);
    // The default name uses the threshold of this moment; changing the boxes later leaves the
    // typed target folder as it is.
    edtToFolder->setText(DefaultTargetFolder(folder, spnWidth->value(), spnHeight->value()));
}

quarn::TActionGuard &TSortBySizePage::Guard()
{
    // Links without a guard leave the page with FOwnGuard, so starts and busy checks still go
    // through a single guard.
    return FLinks.Actions != nullptr ? *FLinks.Actions : FOwnGuard;
}

bool TSortBySizePage::IsBusy() const
{
    // This makes the same choice as Guard(), so the busy state and the started action always refer
    // to one guard.
    return FLinks.Actions != nullptr ? FLinks.Actions->IsRunning() : FOwnGuard.IsRunning();
}

void TSortBySizePage::UpdateEnabling()
{
    const bool idle = !IsBusy();
    btnMoveSmall->setEnabled(idle);
    // The folder chooser is a dialog with its own event loop; opened during a scan it would hold
    // the scan until it is closed.
    btnChooseFolder->setEnabled(idle);
}

QString TSortBySizePage::LogText() const
{
    return Log->toPlainText();
}

void TSortBySizePage::AreaChangedClick()
{
    lblArea->setText(QString::number(ThresholdArea(spnWidth->value(), spnHeight->value())));
}

void TSortBySizePage::btnChooseFolderClick()
{
    QString folder = edtToFolder->text();
    if (!quarn::FolderExists(folder))
        folder = FSourceFolder;
    // The scan creates a missing target folder itself, so the dialog only offers to make one.
    if (quarn::SelectAFolder(QStringLiteral("Choose a folder"), folder, quarn::SelectFolderOption::AllowCreate))
        edtToFolder->setText(folder);
}

void TSortBySizePage::btnMoveSmallClick()
{
    // Events are handled while a scan runs, so a click may arrive inside a running action; it
    // starts nothing.
    if (IsBusy())
        return;
    Guarded([this] {
        // The action is held for the rest of this lambda, so IsBusy() stays true for the whole
        // scan, including while the scan lets events run.
        const quarn::TRunningAction action(Guard());
        UpdateEnabling();
        Log->Clear();
        TSmallPictureJob job;
        // Without this link the job keeps an empty folder and no names, and the scan logs only
        // that the folder is empty.
        if (FLinks.RereadEntries) {
            const TFolderEntries entries = FLinks.RereadEntries();
            job.SourceFolder = entries.Folder;
            job.Names = entries.Names;
        }
        job.TargetFolder = edtToFolder->text();
        job.Threshold = QSize(spnWidth->value(), spnHeight->value());
        // With no Sounds link the scan never beeps.
        job.Sounds = FLinks.Sounds && FLinks.Sounds();
        // The page passes itself as the host, so the scan's log, status, event and reread calls
        // come back to the overrides below.
        TSmallPictureScan(*this).Run(job);
    });
    // This runs after the lambda, once the action object is gone, so Start and the chooser are
    // enabled again.
    UpdateEnabling();
}

void TSortBySizePage::AddLogLine(const QString &text, const QColor &colour)
{
    Log->AddColored(text, colour);
}

void TSortBySizePage::SetStatus(const QString &text)
{
    if (FLinks.SetStatus)
        FLinks.SetStatus(text);
}

void TSortBySizePage::ProcessEvents()
{
    // Clicks handled here may reach btnMoveSmallClick during a scan; its busy check drops them.
    QCoreApplication::processEvents();
}

void TSortBySizePage::RereadFileList()
{
    // The returned entries are ignored here; the call only makes the window re-read its list after
    // pictures were moved away.
    if (FLinks.RereadEntries)
        FLinks.RereadEntries();
}

void TSortBySizePage::Beep()
{
    quarn::BeepLong();
}

} // namespace sortlane
