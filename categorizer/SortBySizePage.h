#pragma once

// Sortlane's "Sort by size" page: the threshold boxes, the source and target folders, the Start
// button and the coloured log of the small-picture scan.
//
//   This tool will help you to separate small images from ...
//   In the 'Threshold area' box you can define ...
//   +- Threshold area -+
//   | Width  [ 1024 ]  |   Move all images from  /pictures/
//   | Height [  768 ]  |   to [/pictures/Small pictures [1024x768]      ] [...]
//   +------------------+   if their area is smaller than 786432
//                          [Start]
//   +---------------------------------------------------------------------+
//   | Log                                                                 |
//   +---------------------------------------------------------------------+
//
// The scan itself is TSmallPictureScan's; the page reads its inputs once when Start is pressed,
// runs it as the window's one running action and shows what it reports.

#include "SmallPictures.h"

#include "ActionGuard.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quarn {
class TQuarnLog;
} // namespace quarn

namespace sortlane {

// A folder's file list as the window holds it.
struct TFolderEntries {
    QString Folder;    // with trail
    QStringList Names; // in list order
};

// What the page needs from its window. Every member may stay empty: the page then works on its
// own (no pictures, no sound, no status line, a guard of its own).
struct TSortBySizeLinks {
    // Re-reads the window's file list from disk and returns its folder and entries.
    std::function<TFolderEntries()> RereadEntries;
    // Whether the sounds setting is on.
    std::function<bool()> Sounds;
    // Shows a text in the window's status line and repaints the line at once.
    std::function<void(const QString &)> SetStatus;
    // The window's guard: the scan runs as its running action, so the window's commands are
    // disabled and a close waits until the scan ends.
    quarn::TActionGuard *Actions = nullptr;
};

class TSortBySizePage final : public QWidget, private TSmallPictureHost {
    Q_OBJECT
public:
    explicit TSortBySizePage(QWidget *parent = nullptr);
    ~TSortBySizePage() override;

    void SetLinks(TSortBySizeLinks links);

    // Run at every folder change with the new folder (with trail): shows it as the source and
    // offers the default target folder for the threshold of this moment.
    void SetSourceFolder(const QString &folder);
    QString SourceFolder() const { return FSourceFolder; }

    // Enables Start exactly when no action of the window runs; the window calls it whenever its
    // guard changes, and the page whenever its own scan starts or ends.
    void UpdateEnabling();
    // Whether the guard the page uses has an action running.
    bool IsBusy() const;

    // The whole log as plain text, one line per line.
    QString LogText() const;

    // Reactions of the controls.
    void btnMoveSmallClick();
    void AreaChangedClick();
    void btnChooseFolderClick();

    QGroupBox *grpThreshold = nullptr;
    QSpinBox *spnWidth = nullptr;
    QSpinBox *spnHeight = nullptr;
    QLabel *lblArea = nullptr;
    QLabel *lblFromDir = nullptr;
    QLineEdit *edtToFolder = nullptr;
    QPushButton *btnChooseFolder = nullptr;
    QPushButton *btnMoveSmall = nullptr;
    quarn::TQuarnLog *Log = nullptr;

private:
    quarn::TActionGuard &Guard();

    // TSmallPictureHost
    void AddLogLine(const QString &text, const QColor &colour) override;
    void SetStatus(const QString &text) override;
    void ProcessEvents() override;
    void RereadFileList() override;
    void Beep() override;

    TSortBySizeLinks FLinks;
    QString FSourceFolder;
    // Used when the window gives no guard of its own.
    quarn::TActionGuard FOwnGuard;
};

} // namespace sortlane
