#pragma once

// Pixhaul's main window: the "Wallpapers" tab with the search field, the paging and download
// buttons, the result view and the resolution filter, and the "Settings" tab with the API
// key. Requests, answers and page markup are the plain routines of PhotoSearch and
// ResultPages; the window wires the controls to them and owns enabling, cursor, status line and
// messages.

#include "ResultPages.h"

#include <QMainWindow>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWebEngineProfile;
class QWebEngineView;

namespace pixhaul {

inline constexpr char16_t ProductName[] = u"Lumora Pixhaul";
inline constexpr char16_t SampleApiKey[] = u"5c1e7a90b3d24f68a0e9c7b21d3f4a56";

class TfrmFlickr final : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmFlickr(QWidget *parent = nullptr);
    ~TfrmFlickr() override;

    // Puts `words` joined by blanks into the search field and runs Search once the event loop
    // runs (the words of the command line). Nothing happens for no words.
    void SearchOnStart(const QStringList &words);

    QString StatusText() const;
    // Whether the view shows a document from the web rather than a local page.
    bool IsRemoteDocumentOnShow() const;
    // The address of a document from the web, the title of a local one.
    QString LocationName() const;

    void btnSearchClick();
    void btnNextClick();
    void btnPreviousClick();
    void chkResFilterClick();

    // Writes result page `Page` and sets Previous and Next; does not show it.
    void BuildResultPage(const QString &SearchText, int Page);
    // Writes and shows the message page with `Msg` (markup).
    void ShowMessagePage(const QString &Msg);

    QString AppDataFolder;
    QString AppTempFolder;
    int CurPage = 0;

    QTabWidget *pgCrtl = nullptr;
    QWidget *tabMain = nullptr;
    QWidget *tabSettings = nullptr;
    QLineEdit *edtSearch = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnPrevious = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnDownAll = nullptr;
    QPushButton *btnDownloadPage = nullptr;
    QPushButton *btnStop = nullptr;
    QWebEngineView *WebBrowser = nullptr;
    QLabel *Label2 = nullptr;
    QCheckBox *chkResFilter = nullptr;
    QSpinBox *spnMinResWidth = nullptr;
    QLabel *lblResolutionX = nullptr;
    QSpinBox *spnMinResHeight = nullptr;
    QLineEdit *edtFlikrAPI = nullptr;
    QLabel *lblSampleKey = nullptr;
    QProgressBar *ProgressBar = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *BuildWallpapersTab();
    QWidget *BuildSettingsTab();
    void FormCreate();
    void FormDestroy();

    void SetStatus(const QString &text);
    void ShowFile(const QString &path);
    TResolutionFilter CurrentFilter() const;
    // Backspace outside the text fields on the "Wallpapers" tab: true when the key is taken.
    bool ApplicationEventsMessage(QObject *watched, QEvent *event);
    // Runs a handler; an error it raises is shown in an error box instead of leaving the slot.
    void Guarded(void (TfrmFlickr::*handler)());

    QWebEngineProfile *FProfile = nullptr;
    QLabel *FStatusLabel = nullptr;
};

} // namespace pixhaul
