#pragma once

// Sortlane's main window: the "Sort by name" page with the file explorer, the preview, the
// category buttons and the bottom panel, and the setting controls the page reads. The browsing
// handlers are in SortlaneBrowser.cpp, the category set and the filing in
// SortlaneCategories.cpp; the rules they apply are plain functions (SortlaneRules.h,
// PreviewLoader.h).

#include "PreviewLoader.h"
#include "SortlaneRules.h"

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
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTabWidget;

namespace quarn {
class TQuarnDirListBox;
class TQuarnDriveComboBox;
class TQuarnFileList;
} // namespace quarn

namespace sortlane {

class TPreviewBox;

class TSortlaneWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit TSortlaneWindow(QWidget *parent = nullptr);
    ~TSortlaneWindow() override;

    // The start routine: makes or loads the category set and browses the folder the command
    // line named (the program's own folder otherwise), its first picture or the named one shown.
    void Start(const TStartTarget &target);

    // Writes what the window keeps between runs; only the first call in a run does anything.
    void SaveSettings();

    QString DataFolder() const { return FDataFolder; }
    QString StatusText() const;
    QString InfoText() const;

    // The category set in order.
    int CategoryCount() const { return static_cast<int>(FCategories.size()); }
    QAction *CategoryAction(int position) const;
    QPushButton *CategoryButton(int position) const;
    TShortCut CategoryShortCut(int position) const;
    std::vector<TCategoryRecord> CategoryRecords() const;

    // Makes one category at the end of the set.
    void AddCategory(const QString &name, TShortCut shortCut);
    void LoadCategories();
    void SaveCategories();

    // Window commands.
    QAction *actExit = nullptr;
    QAction *actNext = nullptr;
    QAction *actPrev = nullptr;
    QAction *actRename = nullptr;
    QAction *actRefresh = nullptr;
    QAction *mnuViewExplorer = nullptr;
    QAction *mnuViewCateg = nullptr;
    QAction *mnuShowBtnPnl = nullptr;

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
    // Preview.
    TPreviewBox *Img = nullptr;
    QLabel *lblInfo = nullptr;
    // Categories.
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
    QLabel *lblCatShort = nullptr;
    QRadioButton *radMove = nullptr;
    QRadioButton *radCopy = nullptr;
    QCheckBox *chkOverwrite = nullptr;
    // Settings read by this page.
    QSpinBox *spnRsmplQlty = nullptr;
    QLineEdit *edtViewer = nullptr;
    QSpinBox *spnCatBtnHeight = nullptr;
    QCheckBox *chkSounds = nullptr;
    QSpinBox *spnWidth = nullptr;
    QSpinBox *spnHeight = nullptr;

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
    void FilterComboChange(int index);
    void DriveComboChange(const QString &root);

    // Category handlers (SortlaneCategories.cpp).
    void MoveToCategory(QAction *sender);
    void btnCatAddClick();
    void btnCatDelClick();
    // True when the press was taken by the delete mode.
    bool CategoryBtnClick(QPushButton *button);

    // The previews prepared ahead of time.
    TPreviewPrefetcher &Prefetcher() { return FPrefetcher; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct TCategory {
        QAction *Action = nullptr;
        QPushButton *Button = nullptr;
        TShortCut ShortCut = 0;
    };

    void BuildActions();
    void BuildMenus();
    QWidget *BuildSortByNamePage();
    QWidget *BuildExplorerPanel();
    QWidget *BuildPreviewPanel();
    QWidget *BuildCategoriesPanel();
    QWidget *BuildBottomPanel();
    QWidget *BuildSortBySizePage();
    QWidget *BuildSettingsPage();

    void GoToFolder(const QString &folder);
    void SetStatus(const QString &text);
    void ClearPreview();
    void PrepareNeighbours();
    void LayOutCategoryButtons();
    int CategoryColumnBottom() const;
    bool IsWindowShortCut(TShortCut shortCut) const;
    bool DispatchCategoryShortCut(QObject *watched, QEvent *event);
    void DeleteCategory(QPushButton *button);
    void SetDeleteMode(bool on);

    std::vector<TCategory> FCategories;
    std::vector<QAction *> FWindowActions;
    TPreviewPrefetcher FPrefetcher;
    QString FDataFolder;
    QLabel *lblStatus = nullptr;
    QLabel *lblCatName = nullptr;
    QSplitter *FPageSplitter = nullptr;
    QWidget *FExplorerPanel = nullptr;
    QWidget *FCategoriesSide = nullptr;
    QWidget *FBottomPanel = nullptr;
    QScrollArea *FCategoriesScroll = nullptr;
    bool FSettingsSaved = false;
    bool FFiling = false;
    bool FCrossCursor = false;
};

} // namespace sortlane
