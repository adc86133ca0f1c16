#include "ActionGuard.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace quarn {

bool TActionGuard::AllowClose(QWidget *window)
{
    if (!FRunning)
        return true;
    FPendingClose = window;
    if (FStop)
        FStop();
    return false;
}

TRunningAction::TRunningAction(TActionGuard &guard, std::function<void()> stop) : FGuard(guard)
{
    FGuard.FRunning = true;
    FGuard.FStop = std::move(stop);
    // The override cursor is a stack in Qt: this action's busy cursor goes with the action and
    // leaves any cursor set outside it as it was.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        FCursorShown = true;
    }
    if (FGuard.OnChange)
        FGuard.OnChange();
}

TRunningAction::~TRunningAction()
{
    if (FCursorShown)
        QGuiApplication::restoreOverrideCursor();
    FGuard.FRunning = false;
    FGuard.FStop = nullptr;
    if (FGuard.OnChange)
        FGuard.OnChange();
    // A close asked for during the action is carried out once the handler that ran the action
    // has returned, so the window is never destroyed under it.
    if (QWidget *window = FGuard.FPendingClose.data()) {
        FGuard.FPendingClose = nullptr;
        QTimer::singleShot(0, window, [window] { window->close(); });
    }
}

} // namespace quarn
