// Taking the filings of this session back, newest first, with Ctrl+Z.

#include "SortlaneWindow.h"

#include "BasicRoutines.h"
#include "GeneralErrorReport.h"
#include "QuarnDirListBox.h"
#include "QuarnFileList.h"

#include <QAction>
#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>
#include <QScopeGuard>

namespace sortlane {

void TSortlaneWindow::BuildUndoAction()
{
    actUndo = new QAction(QStringLiteral("Undo last filing"), this);
    actUndo->setShortcut(QKeySequence(QKeyCombination(Qt::CTRL, Qt::Key_Z)));
    actUndo->setShortcutContext(Qt::WindowShortcut);
    actUndo->setToolTip(QStringLiteral("Put the last filed picture back where it was"));
    addAction(actUndo);
    // A window command: a category with the same shortcut gives way to it, and it rests while
    // the window's one running action runs.
    FWindowActions.push_back(actUndo);
    connect(actUndo, &QAction::triggered, this, [this] { Guarded([this] { actUndoExecute(); }); });
}

void TSortlaneWindow::actUndoExecute()
{
    // An undo waits for the filing in progress, which processes window events while it runs.
    if (FFiling) {
        QMetaObject::invokeMethod(this, [this, action = QPointer<QAction>(actUndo)] {
            if (action)
                action->trigger();
        }, Qt::QueuedConnection);
        return;
    }
    FFiling = true;
    const auto done = qScopeGuard([this] { FFiling = false; });

    const TUndoResult result = FFilingHistory.UndoLast();
    if (!result.Succeeded()) {
        if (result.Outcome == TUndoOutcome::NothingToUndo)
            SetStatus(UndoStatusText(result));
        else
            quarn::MesajWarning(UndoFailureText(result));
        return;
    }

    // The picture is shown at its former place, whichever folder is browsed now.
    const QFileInfo restored(result.Record.Source);
    const QString folder = restored.absolutePath();
    if (quarn::Trail(folder) == quarn::Trail(FileListBox->Directory()))
        FileListBox->Reread();
    else
        GoToFolder(folder);
    Directory->Update();
    // The exact name: a folder may hold names that differ in letter case only.
    const int position = static_cast<int>(FileListBox->Items().indexOf(restored.fileName()));
    if (position >= 0) {
        FileListBox->SelectItem(position);
        FileListBoxClick();
    }
    // The status line is written last: browsing to the folder shows the folder there.
    SetStatus(UndoStatusText(result));
}

} // namespace sortlane
