#pragma once

// Scalewise's main window.
//
//   +----------------------------------------------------------------------------------+
//   | Operations  Info                                                                 |
//   | Process images in this folder: [edtPath...............] [Browse] [file types] www |
//   | Files to be resized:  | Image resizer | Settings | Log |                           |
//   | [file list        ]   |  quality bar, size indicator, "I want to:" with the mode  |
//   | [                 ]   |  inputs, Resize selected / Abort, preview and the buttons |
//   | [Refresh files    ]   |  Show result / Online manual / Online support             |
//   | [Select all       ]   |                                                           |
//   | [Invert selection ]   |                                                           |
//   | status text                                                    n of N           |
//   +----------------------------------------------------------------------------------+
//
// The resize work is TResizeJob's, the control reactions' arithmetic is ResizeControls', the
// settings are ScalewiseSettingKeys read through the toolkit's binder, and the common settings,
// tray, hints, placement and the About box are the program shell's. The window wires them
// together and owns enabling, cursor, status line and messages.

#include "ResizeJob.h"
#include "ResizeSettings.h"

#include "ActionGuard.h"

#include <QDate>
#include <QMainWindow>

#include <array>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace quarn {
class TInternetLabel;
class TPictureBox;
class TProgramShell;
class TQuarnFileList;
class TQuarnIniFile;
class TUpdateChecker;
struct TUpdateResult;
} // namespace quarn

namespace scalewise {


// The pages of the page area, by index; 1 and 3 are never shown.
enum TScalewisePage { ResizerPage = 0, ThumbnailPage = 1, SettingsPage = 2, HiddenPage = 3, LogPage = 4 };

class TScalewiseWindow final : public QMainWindow, private TResizeJobHost {
    Q_OBJECT
public:
    explicit TScalewiseWindow(QWidget *parent = nullptr);
    ~TScalewiseWindow() override;

    // The folder box's text; setting it lists the folder's pictures when it names a folder.
    void SetFolderText(const QString &folder);
    QString LogText() const;
    QString StatusText() const;
    QString SettingsFileName() const;
    // Whether a resize job runs.
    bool IsBusy() const { return FActions.IsRunning(); }
    QDate LastCheck() const { return FLastCheck; }

    void CheckForUpdates(bool forced);

    QAction *actResize = nullptr;
    QAction *actAbort = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actExit = nullptr;
    QAction *actAbout = nullptr;
    QAction *actOnlineManual = nullptr;
    QAction *actOnlineSupport = nullptr;
    QAction *actCheckUpdates = nullptr;
    QAction *actProgramPage = nullptr;
    QAction *actSimilarSoftware = nullptr;
    QLineEdit *edtPath = nullptr;
    QComboBox *cmbFileType = nullptr;
    quarn::TInternetLabel *lblWww = nullptr;
    quarn::TQuarnFileList *lstFiles = nullptr;
    std::array<QRadioButton *, 5> radModes{};
    QGroupBox *grpX = nullptr;
    QGroupBox *grpImgSize = nullptr;
    QLabel *lblDistorted = nullptr;
    QSpinBox *spnRound = nullptr;
    QSpinBox *spnZecimal = nullptr;
    QSpinBox *spnWidth = nullptr;
    QSpinBox *spnHeight = nullptr;
    QPushButton *btnFourThirds = nullptr;
    QSpinBox *spnWH = nullptr;
    QComboBox *cmbResampleQ = nullptr;
    QSlider *trkQuality = nullptr;
    QLabel *lblQuality = nullptr;
    QProgressBar *prgFileSize = nullptr;
    QCheckBox *chkPreview = nullptr;
    QCheckBox *chkProtect = nullptr;
    QCheckBox *chkAddFltName = nullptr;
    QCheckBox *chkOverwrite = nullptr;
    QCheckBox *chkKeepMetadata = nullptr;
    QSpinBox *spnAutoUpdate = nullptr;
    QPushButton *btnShowResult = nullptr;
    QTabWidget *tabPages = nullptr;
    QPlainTextEdit *memLog = nullptr;
    quarn::TPictureBox *imgPreview = nullptr;
    QLabel *lblProgress = nullptr;
    quarn::TProgramShell *Shell = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    // A dropped folder is opened; a dropped file opens its folder with that file selected.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void BuildActions();
    QWidget *BuildHeader();
    QWidget *BuildFilePanel();
    QWidget *BuildResizerPage();
    QWidget *BuildModesGroup(QWidget *parent);
    QWidget *BuildSettingsPage();
    void ShowWelcomeText();
    void FormCreate();

    // Reactions of the controls.
    void edtPathChange(const QString &text);
    void edtPathEditingFinished();
    void btnBrowseClick();
    void cmbFileTypeChange(int index);
    void RefreshFiles();
    void lstFilesSelectionChange();
    void lstFilesDoubleClick();
    void OnModeChanged();
    void OnTenthsChanged();
    void OnSetFourThirds();
    void OnQualityChanged();
    void btnShowResultClick();
    void actResizeExecute();
    void actAbortExecute();
    // Runs `job` as the window's one running action.
    void RunJob(JobEnd (TResizeJob::*job)());
    void ClearPreview();

    // The settings file, read once at start and written once at the end.
    void LoadSettings();
    void SaveSettings();
    void UpdateChecked(const quarn::TUpdateResult &result);
    void UpdateDownloaded(const quarn::TUpdateResult &result);

    // TResizeJobHost
    TResizeSettings CurrentSettings() const override;
    QString FolderText() const override;
    int ListCount() const override;
    QStringList SelectedNames() const override;
    QString CurrentEntryPath() const override;
    void SetCurrentEntry(const QString &name) override;
    void ProcessEvents() override;
    bool LogHoldsOnlyWelcome() const override;
    void ClearLog() override;
    void AppendLog(const QString &line) override;
    void SetStatus(const QString &text) override;
    void SetActionsEnabled(bool resizeSelected, bool abort) override;
    void SetBusyCursor(bool busy) override;
    void SetPreviewFitMode() override;
    void ShowPicture(const QImage &picture, bool redrawNow) override;
    void FocusFactorBox() override;
    void ShowProgress(int done, int total) override;

    TResizeJob FJob;
    quarn::TActionGuard FActions;
    quarn::TUpdateChecker *FUpdater = nullptr;
    QLabel *lblStatus = nullptr;
    QDate FLastCheck;
    // Whether the tenths reaction is adjusting the boxes itself.
    bool FAdjustingTenths = false;
};

// The two lines the log shows before the first job.
QStringList WelcomeText();

} // namespace scalewise
