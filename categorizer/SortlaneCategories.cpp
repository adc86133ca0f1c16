// The filing of the current picture into a category, and the category file of Sortlane's window.

#include "SortlaneWindow.h"

#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "GeneralErrorReport.h"
#include "ProgramShell.h"
#include "QuarnDirListBox.h"
#include "QuarnFileList.h"
#include "ShellWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>

#include <algorithm>

namespace sortlane {

QString TSortlaneWindow::CategoryFilePath() const
{
    return FDataFolder + QString::fromUtf16(sortlane::CategoryFileName);
}

void TSortlaneWindow::LoadCategories()
{
    FCategoriesSide->LoadCategories(CategoryFilePath());
}

void TSortlaneWindow::MakeStartCategories()
{
    FCategoriesSide->MakeStartCategories(CategoryFilePath(), Shell->IsFirstStart());
}

void TSortlaneWindow::SaveCategories()
{
    FCategoriesSide->SaveCategories(CategoryFilePath());
}

bool TSortlaneWindow::IsWindowShortCut(TShortCut shortCut) const
{
    const QKeySequence sequence(QKeyCombination::fromCombined(shortCut));
    return std::any_of(FWindowActions.begin(), FWindowActions.end(), [&](const QAction *action) {
        return action->isEnabled() && action->shortcut() == sequence;
    });
}

void TSortlaneWindow::MoveToCategory(QAction *sender)
{
    // A filing waits for the one in progress, which processes window events while it runs.
    if (FFiling) {
        QMetaObject::invokeMethod(this, [this, sender = QPointer<QAction>(sender)] {
            if (sender)
                sender->trigger();
        }, Qt::QueuedConnection);
        return;
    }
    FFiling = true;
    const auto done = qScopeGuard([this] { FFiling = false; });

    const QString picture = FBrowse.CurrentPath();
    if (picture.isEmpty()) {
        quarn::MesajInfo(QStringLiteral("Please select the image that you want to copy/move."));
        if (FBrowse.Count() > 0)
            FileListBox->SelectAndClick(0);
        return;
    }

    const QString folder = CategoryFolder(FBrowse.FolderTrail(), sender->text());
    if (!quarn::FolderExists(folder)) {
        if (quarn::MakeFolderMsg(folder) == quarn::TMakeFolderResult::Failed)
            return;
        Directory->Update();
    }

    // Overwrite sends the file a filing replaces to the trash; every filing is remembered for
    // Ctrl+Z. A failure says why on a line of its own.
    const QString name = QFileInfo(picture).fileName();
    const bool overwrite = chkOverwrite->isChecked();
    const bool move = radMove->isChecked();
    const TFilingResult result =
        FFilingHistory.File(picture, folder, move ? TFilingOperation::Move : TFilingOperation::Copy, overwrite);
    if (result.Succeeded())
        SetStatus(name + (move ? QStringLiteral(" moved to ") : QStringLiteral(" copied to ")) + folder);
    else
        quarn::MesajWarning((move ? QStringLiteral("Cannot move file!\r\n") : QStringLiteral("Cannot copy file!\r\n"))
                            + picture + QStringLiteral("\r\n") + FilingFailureText(result));
    // The folder is read again after every filing, so that the list follows what other programs
    // did meanwhile; the next picture is found by name, since names added or removed before the
    // filed one shift the positions. A picture still in place after a failure stays current.
    RereadAndSelectFrom(name, !result.Succeeded());
    QCoreApplication::processEvents();

    if (FBrowse.HasCurrent())
        Guarded([this] { FileListBoxClick(); });
    if (FBrowse.Count() == 0)
        ClearPreview();
    if (chkSounds->isChecked())
        quarn::BeepShort();
}

} // namespace sortlane
