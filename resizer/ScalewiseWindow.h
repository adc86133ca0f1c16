#pragma once

// Scalewise's main window: the folder and its pictures, the resize settings, the job actions,
// the preview, the log page and the status bar. The resize work itself is TResizeJob's.

#include "ResizeJob.h"

#include <QMainWindow>

#include <array>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace scalewise {

class TPicturePreview;

class TScalewiseWindow final : public QMainWindow, private TResizeJobHost {
    Q_OBJECT
public:
    explicit TScalewiseWindow(QWidget *parent = nullptr);
    ~TScalewiseWindow() override;

    // The folder box's text; setting it lists the folder's pictures when it names a folder.
    void SetFolderText(const QString &folder);
    QString LogText() const;
    QString StatusText() const;

    QAction *actResize = nullptr;
    QAction *actAbort = nullptr;
    QLineEdit *edtFolder = nullptr;
    QListWidget *lstFiles = nullptr;
    std::array<QRadioButton *, 5> radModes{};
    QSpinBox *spnRound = nullptr;
    QSpinBox *spnZecimal = nullptr;
    QSpinBox *spnWidth = nullptr;
    QSpinBox *spnHeight = nullptr;
    QSpinBox *spnWH = nullptr;
    QComboBox *cmbResampleQ = nullptr;
    QSlider *trkQuality = nullptr;
    QCheckBox *chkPreview = nullptr;
    QCheckBox *chkProtect = nullptr;
    QCheckBox *chkAddFltName = nullptr;
    QCheckBox *chkOverwrite = nullptr;
    QTabWidget *tabPages = nullptr;
    QPlainTextEdit *memLog = nullptr;
    TPicturePreview *imgPreview = nullptr;

private:
    void BuildActions();
    QWidget *BuildHeader();
    QWidget *BuildFilePanel();
    QWidget *BuildResizerPage();
    QWidget *BuildSettingsGroup();
    void ShowWelcomeText();

    void edtFolderChange(const QString &text);
    void btnBrowseClick();
    void RefreshFiles();
    void lstFilesSelectionChange();
    void lstFilesDoubleClick();
    void trkQualityChange(int quality);
    void actResizeExecute();
    void actAbortExecute();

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

    TResizeJob FJob;
    QLabel *lblQuality = nullptr;
    QLabel *lblStatus = nullptr;
    bool FBusyCursor = false;
};

// The two lines the log shows before the first job.
QStringList WelcomeText();

} // namespace scalewise
