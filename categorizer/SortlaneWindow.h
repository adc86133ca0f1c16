#pragma once

// Sortlane's main window.
//
//   +-------------------------------------------------------------------------------------+
//   | &Files  &View  &Help                                                                |
//   | | Sort by name | Sort by size | Settings |                                          |
//   | +- explorer --+|+- categories -+|+- preview --------------------------------------+ |
//   | | drive, type ||| Move current  ||| Size: 1024x768 (info line over the picture)   | |
//   | | folder tree ||| image to      |||                                               | |
//   | | path box    ||| [Nature     ] |||                  the picture                  | |
//   | | file list   ||| [Animals    ] |||                                               | |
//   | | Change file ||| ...           |||                                               | |
//   | | name     [X]|||               |||                                               | |
//   | +-------------+|+---------------+|+-----------------------------------------------+ |
//   | bottom panel: Navigation | Edit categories | Operation | HOME / SUPPORT / GET MORE.. |
//   | status line                                                                         |
//   +-------------------------------------------------------------------------------------+
//
// The three panels of "Sort by name" are the children of one splitter, so hiding and showing
// one keeps their order. The pages scroll when the window is smaller than they need. The
// categories panel with its buttons, shortcuts and editing is TCategoryPanel (CategoryPanel.h);
// what is browsed (folder, list, current picture) is held by TBrowseState (BrowseState.h),
// which the browsing handlers in SortlaneBrowser.cpp keep up to date. The filing is in
// SortlaneCategories.cpp, the settings file and the start in SortlaneStartup.cpp; the rules they
// apply are plain functions (SortlaneRules.h, SortlaneSettings.h, PreviewLoader.h). The common
// settings, tray, hints, placement, About box and the once-only save are the program shell's;
// the one running action (the small-picture scan) is held by the window's action guard.

#include "BrowseState.h"
#include "CategoryPanel.h"
#include "Filing.h"
#include "PreviewLoader.h"
#include "SortlaneRules.h"

#include "ActionGuard.h"

#include <QMainWindow>

#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTabWidget;

namespace quarn {
struct TSettingKey;
class TInternetLabel;
class TPictureBox;
class TProgramShell;
class TQuarnDirListBox;
class TQuarnDriveComboBox;
class TQuarnFileList;
class TQuarnIniFile;
} // namespace quarn

namespace sortlane {


class TSortlaneWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit TSortlaneWindow(QWidget *parent = nullptr);
    ~TSortlaneWindow() override;

    // The start routine: reads "Sortlane.ini" into the controls and the window's placement,
    // applies the skin, asks about the desktop shortcut on a first start, loads or makes the
    // category set, and browses the folder the command line named (otherwise the folder of the
    // last close, or the program's own folder), its first picture or the named one shown.
    void Start(const TStartTarget &target);

    // Writes "Sortlane.ini" and the category set. The shell runs it once per run, on the first
    // of the window's close, its destruction, the session's end and a termination signal.
    void SaveSettings();

    QString DataFolder() const { return FDataFolder; }
    QString SettingsFileName() const;
    // The window's one running action (the small-picture scan runs in it); while it runs, the
    // window's commands are disabled and a close waits for it to end.
    quarn::TActionGuard &Actions() { return FActions; }
    bool IsBusy() const { return FActions.IsRunning(); }
    QString StatusText() const;
    QString InfoText() const;

    // The category set in order (the categories panel's).
    int CategoryCount() const { return FCategoriesSide->CategoryCount(); }
    QAction *CategoryAction(int position) const { return FCategoriesSide->CategoryAction(position); }
    QPushButton *CategoryButton(int position) const { return FCategoriesSide->CategoryButton(position); }
    TShortCut CategoryShortCut(int position) const { return FCategoriesSide->CategoryShortCut(position); }
    std::vector<TCategoryRecord> CategoryRecords() const { return FCategoriesSide->CategoryRecords(); }

    // Makes one category at the end of the set.
    void AddCategory(const QString &name, TShortCut shortCut) { FCategoriesSide->AddCategory(name, shortCut); }
    // Reads and writes the category file in the data folder.
    void LoadCategories();
    void SaveCategories();
    // What is browsed: the folder, its pictures and the current one.
    const TBrowseState &Browse() const { return FBrowse; }

    // Window commands.
    QAction *actExit = nullptr;
    QAction *actNext = nullptr;
    QAction *actPrev = nullptr;
    QAction *actRename = nullptr;
    QAction *actRefresh = nullptr;
    // Ctrl+Z: takes the newest filing of the session back (SortlaneUndo.cpp).
    QAction *actUndo = nullptr;
    QAction *mnuViewExplorer = nullptr;
    QAction *mnuViewCateg = nullptr;
    QAction *mnuShowBtnPnl = nullptr;
    QAction *actAbout = nullptr;
    QAction *actCompanyPage = nullptr;

    quarn::TProgramShell *Shell = nullptr;
    QTabWidget *tabPages = nullptr;
    // File explorer.
    quarn::TQuarnDriveComboBox *DriveComboL = nullptr;
    QComboBox *FilterCombo = nullptr;
    quarn::TQuarnDirListBox *Directory = nullptr;
    QLineEdit *edtPath = nullptr;
    quarn::TQuarnFileList *FileListBox = nullptr;
    QGroupBox *grpChangeName = nullptr;
    QLineEdit *edtNewName = nullptr;
    QLineEdit *edtNewExt = nullptr;
    QPushButton *btnRename = nullptr;
    QPushButton *btnX = nullptr; // closes the rename panel
    // Preview.
    quarn::TPictureBox *Img = nullptr;
    QLabel *lblInfo = nullptr;
    // Categories: the categories panel's column and editing controls.
    QWidget *pnlCategories = nullptr;
    // Bottom panel.
    QPushButton *btnPrev = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnDesktop = nullptr;
    QPushButton *btnMyDocs = nullptr;
    QPushButton *btnCatAdd = nullptr;
    QPushButton *btnCatDel = nullptr;
    QLineEdit *edtCatName = nullptr;
    QKeySequenceEdit *HotKey = nullptr;
    QRadioButton *radMove = nullptr;
    QRadioButton *radCopy = nullptr;
    QCheckBox *chkOverwrite = nullptr;
    quarn::TInternetLabel *lblHome = nullptr;
    quarn::TInternetLabel *lblSupport = nullptr;
    quarn::TInternetLabel *lblMoreTools = nullptr;
    // Settings page ("Settings" group; the other groups are the shell's).
    QSpinBox *spnRsmplQlty = nullptr;
    QLineEdit *edtViewer = nullptr;
    QSpinBox *spnCatBtnHeight = nullptr;
    QCheckBox *chkDelConfirm = nullptr;
    QCheckBox *chkSounds = nullptr; // the shell's
    // The small-picture threshold on the "Sort by size" page.
    QSpinBox *spnWidth = nullptr;
    QSpinBox *spnHeight = nullptr;

    // The panels that the View menu shows and hides.
    QWidget *ExplorerPanel() const { return FExplorerPanel; }
    QWidget *CategoriesPanel() const { return FCategoriesSide; }
    QWidget *BottomPanel() const { return FBottomPanel; }
    QSplitter *PageSplitter() const { return FPageSplitter; }

    // Browsing handlers (SortlaneBrowser.cpp).
    void DirectoryChange();
    void edtPathChange(const QString &text);
    void DirectoryDblClick();
    void FileListBoxClick();
    void FileListBoxChange();
    void actNextExecute();
    void actPrevExecute();
    void btnDesktopClick();
    void btnMyDocsClick();
    void btnRenameClick();
    void LoadToViewer();
    void actRefreshExecute();
    // Undoes the newest filing and shows the picture at its former place (SortlaneUndo.cpp).
    void actUndoExecute();
    void FilterComboChange(int index);
    void DriveComboChange(const QString &root);

    // Files the current picture into the category of `sender` (SortlaneCategories.cpp).
    void MoveToCategory(QAction *sender);

    // The previews prepared ahead of time.
    TPreviewPrefetcher &Prefetcher() { return FPrefetcher; }

    // Panel toggles.
    void actRenameExecute();
    void btnXClick();
    void mnuViewExplorerClick();
    void mnuViewCategClick();
    void mnuShowBtnPnlClick();

signals:
    // The guard's action started or ended.
    void ActionsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // A dropped folder is browsed; a dropped picture is browsed in its folder, selected and shown.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void BuildActions();
    // Makes actUndo, a window command after the others (SortlaneUndo.cpp).
    void BuildUndoAction();
    void BuildMenus();
    QWidget *BuildSortByNamePage();
    QWidget *BuildExplorerPanel();
    QWidget *BuildPreviewPanel();
    QWidget *BuildBottomPanel();
    QWidget *BuildSortBySizePage();
    QWidget *BuildSettingsPage();
    void SetCommandsEnabled(bool enabled);

    // The settings file, read once at start.
    void LoadSettings();
    void LoadOtherSetting(const quarn::TQuarnIniFile &ini, const quarn::TSettingKey &row);
    void SaveOtherSetting(quarn::TQuarnIniFile &ini, const quarn::TSettingKey &row) const;
    void SetCategoriesWidth(int width);
    void MakeStartCategories();

    void GoToFolder(const QString &folder);
    void SetStatus(const QString &text);
    void ClearPreview();
    void PrepareNeighbours();
    // Copies the file list's folder, names and current picture into the browse state.
    void TakeUpFileList();
    // Reads the folder again, as another program may have changed it, and selects the picture
    // `name` when it is still there (`stayOnName`), otherwise the first picture that sorts after
    // it; after the last picture comes the new last one.
    void RereadAndSelectFrom(const QString &name, bool stayOnName);
    bool IsWindowShortCut(TShortCut shortCut) const;
    QString CategoryFilePath() const;

    TBrowseState FBrowse;
    std::vector<QAction *> FWindowActions;
    quarn::TActionGuard FActions;
    // The folder browsed at the last close, read with the settings.
    QString FLastPath;
    // The categories panel's width while it is hidden, and at the start before it is laid out.
    int FCategoriesWidth = 0;
    TPreviewPrefetcher FPrefetcher;
    // The filings of this session, for undo.
    TFilingHistory FFilingHistory;
    QString FDataFolder;
    QLabel *lblStatus = nullptr;
    QSplitter *FPageSplitter = nullptr;
    QWidget *FExplorerPanel = nullptr;
    // The categories panel: the category set, its buttons, shortcuts and editing.
    TCategoryPanel *FCategoriesSide = nullptr;
    QWidget *FBottomPanel = nullptr;
    bool FStarted = false;
    bool FFiling = false;
};

} // namespace sortlane
