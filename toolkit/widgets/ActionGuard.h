#pragma once

// One running action per window. Long actions (a batch job, a scan, a search, a download) keep
// the window live by letting events through while they run, so a click or a key could start
// a second action inside the first. A window runs each such action inside a TRunningAction of
// its TActionGuard: while it lives, the guard reports the window busy (the window disables its
// starting controls by that), the one busy cursor is on show, and a close of the window asks
// the action to stop and closes the window once the action has unwound.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quarn {

class TActionGuard {
public:
    TActionGuard() = default;
    TActionGuard(const TActionGuard &) = delete;
    TActionGuard &operator=(const TActionGuard &) = delete;

    // Whether an action runs.
    bool IsRunning() const { return FRunning; }

    // Called whenever an action starts or ends, so the window can set its controls' enabling.
    std::function<void()> OnChange;

    // For a window's closeEvent: true when no action runs, so the window may close now.
    // Otherwise the running action is asked to stop and `window` is closed again once the
    // action has unwound; the caller ignores this close.
    bool AllowClose(QWidget *window);
    // Whether a close is waiting for the running action to end.
    bool IsClosePending() const { return !FPendingClose.isNull(); }

private:
    friend class TRunningAction;
    bool FRunning = false;
    std::function<void()> FStop;
    QPointer<QWidget> FPendingClose;
};

// Marks an action as running for its lifetime. `stop` asks the action to end early (a close of
// the window calls it); an action that cannot be stopped passes nothing and the close waits.
// Create one only when the guard is not running already.
class TRunningAction {
public:
    explicit TRunningAction(TActionGuard &guard, std::function<void()> stop = {});
    ~TRunningAction();
    TRunningAction(const TRunningAction &) = delete;
    TRunningAction &operator=(const TRunningAction &) = delete;

private:
    TActionGuard &FGuard;
    bool FCursorShown = false;
};

} // namespace quarn
