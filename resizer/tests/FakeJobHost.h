/*
 * Implements TResizeJobHost for tests by keeping everything in public fields. The getters return
 * what the test put into Settings, Folder, Entries, Selected and Current. Each call the job makes
 * is recorded: lines go to Log, texts to Statuses, names to CurrentEntries, sizes to Previews and
 * counts to Progress, and flags record button, cursor and focus changes. After a job runs, the
 * test compares these fields with what it expects. ProcessEvents and ShowPicture also call
 * optional hooks, so a test can change fields or settings partway through a job.
 */
#pragma once

// A stand-in for the window that drives a resize job in the tests.

#include "ResizeJob.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

namespace scalewise::testing {

// Plays the window: a list of names, a selection, a log and a status line.
class TFakeHost final : public TResizeJobHost {
public:
    TResizeSettings Settings;
    QString Folder;
    QStringList Entries;
    QStringList Selected;
    QString Current;
    QStringList Log;
    QStringList Statuses;
    QStringList CurrentEntries;
    QStringList Previews;
    bool ResizeEnabled = true;
    bool AbortEnabled = false;
    bool FactorFocused = false;
    bool Busy = false;
    int EventRounds = 0;
    std::function<void(int round)> OnProcessEvents;
    std::function<void()> OnShowPicture;
    QStringList Progress; // "done/total" per call

    TResizeSettings CurrentSettings() const override { return Settings; }
    QString FolderText() const override { return Folder; }
    int ListCount() const override { return static_cast<int>(Entries.size()); }
    QStringList SelectedNames() const override { return Selected; }
    // An empty Current means no entry. Otherwise the entry's path is Folder, a slash and the name.
    QString CurrentEntryPath() const override { return Current.isEmpty() ? QString() : Folder + u'/' + Current; }
    void SetCurrentEntry(const QString &name) override
    {
        Current = name;
        // Every name set is kept in call order, including repeats.
        CurrentEntries << name;
    }
    void ProcessEvents() override
    {
        // The count goes up before the hook is called, so the first call passes round 1.
        ++EventRounds;
        if (OnProcessEvents)
            OnProcessEvents(EventRounds);
    }
    // The log counts as only the welcome when it is exactly the two lines "welcome" and "site", so
    // a test puts these into Log to stand for a fresh window.
    bool LogHoldsOnlyWelcome() const override { return Log == QStringList{"welcome", "site"}; }
    void ClearLog() override { Log.clear(); }
    void AppendLog(const QString &line) override { Log << line; }
    void SetStatus(const QString &text) override { Statuses << text; }
    void SetActionsEnabled(bool resize, bool abort) override
    {
        ResizeEnabled = resize;
        AbortEnabled = abort;
    }
    void SetBusyCursor(bool busy) override { Busy = busy; }
    void SetPreviewFitMode() override {}
    void ShowPicture(const QImage &picture, bool) override
    {
        // Only the size is recorded, as "WxH", so tests compare previews by their dimensions.
        Previews << QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height());
        if (OnShowPicture)
            OnShowPicture();
    }
    void FocusFactorBox() override { FactorFocused = true; }
    void ShowProgress(int done, int total) override { Progress << QStringLiteral("%1/%2").arg(done).arg(total); }

    // The log after the three header lines.
    QStringList LogAfterHeader() const { return Log.mid(3); }
};

} // namespace scalewise::testing
