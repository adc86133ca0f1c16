#pragma once

// The shell Sortlane and Scalewise wrap their main window in: the common settings of the
// "Settings" page (help hints, start with the session, desktop shortcut, skins, sounds, opacity,
// minimise to the tray) with their reactions, the placement of the window in the settings file,
// the once-only save at the end of a run, the tray icon, the web links of the help menu and the
// About box.

#include "QuarnIniFile.h"
#include "SettingsKeys.h"
#include "WebAddresses.h"

#include <QDialog>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <span>

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSystemTrayIcon;
class QTabWidget;

namespace quarn {

class TInternetLabel;

enum class TShellProgram { Sortlane, Scalewise };

// The product name of `program`: "Sortlane" or "Scalewise".
QString ShellProgramName(TShellProgram program);

// A hint may carry a short and a long text as "short|long": the tool-tip shows the short part,
// the status bar the long part. A hint without a bar is both.
QString ShortHint(const QString &hint);
QString LongHint(const QString &hint);

// The shell of one main window. Owned by the window (parented to it).
class TProgramShell : public QObject {
    Q_OBJECT
public:
    // The settings section of the shell's controls and the section of the window placement.
    static constexpr char SettingsSection[] = "Settings";
    static constexpr char WindowStateSection[] = "WindowState";
    // The one question asked at Sortlane's first start.
    static constexpr char16_t ShortcutQuestion[] = u"Do you want to create a shortcut on your desktop?";
    // Shown after the support forum was opened.
    static constexpr char16_t SupportForumNotice[] =
        u"Please create your own account on our forum and post your queries. Please allow few "
        u"hours to our support staff to answer your questions.";

    // Creates the shell's controls inside three group boxes parented to `window` (the window
    // places the groups on its settings page), installs the hint handling and the tray icon, and
    // brings the window in line with the controls' designed values.
    TProgramShell(QMainWindow *window, TShellProgram program);
    ~TProgramShell() override;

    // The shell's controls, each with its settings key as object name.
    QGroupBox *grpHelp = nullptr;      // "Help"
    QGroupBox *grpSystem = nullptr;    // "System"
    QGroupBox *grpInterface = nullptr; // "Interface"
    QRadioButton *radHintsOff = nullptr;
    QRadioButton *radHintsTooltips = nullptr;
    QRadioButton *radHintsStatBar = nullptr;
    QSpinBox *spnHideHint = nullptr;
    QLabel *lblHideHint = nullptr;     // "Hide hint after", before the box
    QLabel *lblHideHintUnit = nullptr; // "miliseconds.", after the box
    QCheckBox *chkAutoStartUp = nullptr;
    QPushButton *btnDesktopShortcut = nullptr;
    QCheckBox *chkSkins = nullptr;
    QCheckBox *chkSounds = nullptr;
    QSpinBox *spnOpacity = nullptr;
    QLabel *lblOpacity = nullptr;
    QCheckBox *chkTrayIcon = nullptr;
    QLabel *lblSkinsNote = nullptr; // Scalewise only: the gray note under the Interface group

    // The vertical layout of grpSystem, to which a window adds rows of its own.
    QBoxLayout *SystemLayout() const;

    TShellProgram Program() const { return FProgram; }
    QString ProductName() const { return ShellProgramName(FProgram); }
    QMainWindow *Window() const { return FWindow; }

    // Where the status-bar hint mode writes the long part of a hint.
    void SetStatusLabel(QLabel *label);

    // The shell's settings rows of `program` (section "Settings") in the order of the shell's
    // table, with the program's values for missing keys and the controls' ranges.
    static std::span<const TSettingKey> SettingRows(TShellProgram program);
    // The window placement rows of `program` (section "WindowState"), with their defaults and
    // the ranges a value read from the file is brought into.
    static std::span<const TSettingKey> PlacementRows(TShellProgram program);

    // Notes whether the settings file `iniFile` is missing, which makes this run a first start;
    // call it before the settings are loaded. Returns IsFirstStart().
    bool NoteFirstStart(const QString &iniFile);
    bool IsFirstStart() const { return FFirstStart; }

    // Reads the placement from section "WindowState": Last_used_tab selects a page of `pages`
    // (an index naming no page, or a hidden one, selects `fallbackPage`); then Sortlane
    // maximises when Maximized is true and otherwise, when Left is present, takes position and
    // size; Scalewise takes position and size when Left is present and then maximises when
    // Maximized is true. A saved position on no screen is ignored; a size larger than the
    // screen's available area is cut to it. `pages` may be null.
    void LoadPlacement(const TQuarnIniFile &ini, QTabWidget *pages, int fallbackPage);
    // Writes Left, Top, Width and Height (only when the window is not maximised, so a maximised
    // window keeps its earlier values), then Maximized and, with `pages`, Last_used_tab. The
    // position is the frame's and the size the client area's, the measures LoadPlacement sets,
    // so a window saved and restored stays where it was.
    void SavePlacement(TQuarnIniFile &ini, QTabWidget *pages) const;

    // Applies chkSkins once at start: on puts the built-in style sheet on the window; off
    // removes it and releases the skin for the rest of the run, so turning the box on again
    // changes nothing until the next start.
    void ApplySkins();
    bool SkinsActive() const { return FSkinsActive; }
    // The built-in skin.
    static QString SkinStyleSheet();

    // On a first start only: Scalewise creates the desktop shortcut; Sortlane asks
    // ShortcutQuestion and creates it on Yes.
    void CreateFirstStartShortcut();

    // `save` runs once per run, on the first of: the window's close (the window calls
    // RunSaveOnce from its closeEvent, once a running action has stopped), the window's
    // destruction (the window calls RunSaveOnce from its destructor), the session manager's
    // request to save (commitDataRequest) and the application's end (aboutToQuit). The flag is
    // set before `save` runs, so an error inside it cannot make it run twice.
    void SetSaveOnce(std::function<void()> save);
    // Runs the save unless it has run; an exception from the save reaches the caller.
    void RunSaveOnce();
    bool Saved() const { return FSaved; }

    // Brings the window back from the tray (or from minimised): the tray icon goes, the window
    // is shown unminimised and brought to the front.
    void RestoreFromTray();
    // RestoreFromTray, then closes the window.
    void ExitProgram();
    // Whether the window is hidden with only the tray icon on show.
    bool IsHiddenInTray() const { return FHiddenInTray; }
    QSystemTrayIcon *TrayIcon() const { return FTrayIcon; }

    // "About": shows the About box modally.
    void ShowAboutBox();
    // Opens the address of `item` for this program. An item whose address is empty says so in
    // an information box; the online manual then opens the installed manual or README when one
    // is found instead. The support forum is followed by SupportForumNotice.
    void OpenWebItem(TWebItem item);
    // Makes `label` a link to `item`: its Link and hint are the address, and a click on a label
    // whose address is empty says so as OpenWebItem does.
    void BindWebLabel(TInternetLabel *label, TWebItem item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Whether the desktop has a system tray; without one, minimising to the tray would lose the
    // window, so it minimises normally.
    virtual bool SystemTrayAvailable() const;

private:
    void BuildHelpGroup();
    void BuildSystemGroup();
    void BuildInterfaceGroup();
    void ConnectReactions();

    void spnHideHintChange(int value);
    void spnOpacityChange(int value);
    void chkSkinsClick(bool checked);
    void chkAutoStartUpClick(bool checked);
    void btnDesktopShortcutClick();
    void TrayIconClick();

    bool HandleToolTip(QWidget *widget, QEvent *event);
    void ShowStatusHint(QWidget *widget);
    bool BelongsToWindow(const QWidget *widget) const;
    void HideToTray();
    void ApplyPlacementBounds(const TQuarnIniFile &ini);
    QIcon TrayPicture() const;
    void RunSaveOnceGuarded();

    QMainWindow *FWindow;
    TShellProgram FProgram;
    QBoxLayout *FSystemLayout = nullptr;
    QPointer<QLabel> FStatusLabel;
    QSystemTrayIcon *FTrayIcon = nullptr;
    std::unique_ptr<QMenu> FTrayMenu;
    std::function<void()> FSave;
    bool FSaved = false;
    bool FFirstStart = false;
    bool FSkinsActive = false;
    bool FSkinsReleased = false;
    bool FHiddenInTray = false;
    bool FQuitOnLastWindowClosed = true;
};

// The About box: a borderless window centred on the screen, its size that of its picture, with
// the version, a notice naming the maker and, for Sortlane, the product name and a "Contact us"
// link on the picture. A click on the picture or a plain label closes it, as Escape does.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(TProgramShell *shell, QWidget *parent = nullptr);

    // The version line: "Version " + AppVersion (Sortlane) or AppVersionString (Scalewise).
    static QString VersionText(TShellProgram program);
    static constexpr char16_t NoticeText[] = u"A free program by Lumora.";
    static constexpr char16_t ContactCaption[] = u"Contact us";

    QLabel *imgPicture = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblNotice = nullptr;
    QLabel *lblProduct = nullptr;          // Sortlane only
    TInternetLabel *lblContact = nullptr;  // Sortlane only

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The About box's picture, drawn at run time: `program`'s colours and a few shapes.
QPixmap AboutPicture(TShellProgram program);

// SIGTERM, SIGHUP and SIGINT close the programs' main windows as a user's close would, so the
// once-only save runs: a window hidden in the tray is brought back and closed, a shown one is
// closed. The handler only writes to a pipe that the event loop watches. A second signal that
// arrives before the first was handled ends the program as the signal does by default, so a
// program that no longer runs its event loop can still be stopped. A signal that finds no main
// window to close asks the application to quit, and the next signal ends the program by default.
// Call once after the QApplication exists; further calls do nothing.
void CloseWindowsOnTerminationSignals();

// Puts `window` at the saved bounds: the size cut to the available area of the screen it goes
// on, the position kept only when enough of the window lies on a screen to reach it.
void PlaceWindow(QWidget *window, const QRect &saved);

} // namespace quarn
