/*
 * Tests TProgramShell, the layer both programs put around their main window. It covers the help,
 * system and interface controls and their setting rows, and hint text split into a tool-tip part
 * and a status-bar part. It also covers tool-tip duration, opacity, skins, autostart and desktop
 * entries, and first-start handling. The remaining areas are window placement, the save-once rule,
 * the about box, web items, the tray and termination signals. TShellWindow builds a main window
 * around the shell and counts saves. THomeFixture points HOME and XDG_CONFIG_HOME at a temporary
 * folder so written files land there, and TUrlCatcher takes the addresses the shell opens.
 */
#include "IniFixture.h"
#include "InternetLabel.h"
#include "MessageRecorder.h"
#include "ProgramShell.h"
#include "QuarnIniFile.h"
#include "Questions.h"
#include "ScopedEnvironment.h"
#include "SettingsBinding.h"
#include "ShellRoutines.h"
#include "WebAddresses.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

using quarn::testing::TIniFixture;
using namespace quarn;
using quarn::testing::TScopedEnvironment;

namespace {

// A shell that believes the desktop has a system tray, as most desktops do; the offscreen
// platform has none.
class TTrayShell : public TProgramShell {
public:
    using TProgramShell::TProgramShell;

protected:
    // Forcing true lets the tray tests hide a window in a tray even though the offscreen platform
    // reports none. Only windows built with TTray::Present use this class.
    bool SystemTrayAvailable() const override { return true; }
};

// Platform keeps the shell's own check of the desktop; Present forces a tray through TTrayShell.
enum class TTray { Platform, Present };

// A main window wrapped in the shell as the programs wrap theirs: five pages (the fourth
// never shown), the shell's groups on the third, a status label, and the save-once rule
// driven from closeEvent and the destructor. Each save counts in `saves`.
class TShellWindow : public QMainWindow {
public:
    // The shell is made first so its group boxes exist when they are moved onto the Settings page.
    // The tool-tips on Probe and Plain feed the hint tests, and the save callback adds one to
    // *saves when a counter was given.
    TShellWindow(TShellProgram program, int *saves = nullptr, TTray tray = TTray::Platform)
        : FSaves(saves)
    {
        Shell = tray == TTray::Present ? new TTrayShell(this, program) : new TProgramShell(this, program);
        Pages = new QTabWidget(this);
        // The tabs get indexes 0 to 4. Index 2 holds the shell's groups and index 3 is hidden
        // below, which the placement tests use as a stored page that must be refused.
        for (const char *caption : {"Work", "Placeholder", "Settings", "Hidden", "Log"})
            Pages->addTab(new QWidget, QString::fromLatin1(caption));
        auto *settings = new QVBoxLayout(Pages->widget(2));
        // Adding the groups to this layout reparents them into page 2, still inside the window, so
        // findChild on the window keeps finding them by name.
        for (QGroupBox *group : {Shell->grpHelp, Shell->grpSystem, Shell->grpInterface})
            settings->addWidget(group);
        Probe = new QPushButton(QStringLiteral("Probe"), Pages->widget(0));
        // The hint tests expect the text before '|' as the tool-tip and the text after it in the
        // status bar.
        Probe->setToolTip(QStringLiteral("Short text|The long text of the probe"));
        Plain = new QLabel(QStringLiteral("Plain"), Pages->widget(0));
        // This text has no '|', so the hint tests expect the whole text both as the tool-tip and
        // in the status bar.
        Plain->setToolTip(QStringLiteral("A hint without a bar"));
        Plain->move(0, 60);
        Pages->setTabVisible(3, false);
        setCentralWidget(Pages);
        Status = new QLabel(this);
        statusBar()->addWidget(Status, 1);
        // The shell writes long hints into this label when the status-bar hint mode is on.
        Shell->SetStatusLabel(Status);
        // The count tests expect this to run once per shell, however many of closeEvent, the
        // destructor and the application's end call RunSaveOnce.
        Shell->SetSaveOnce([this] {
            if (FSaves != nullptr)
                ++*FSaves;
        });
        // Position (20, 30) and size 500 by 400 are the designed bounds. Placement tests expect
        // them wherever stored bounds are not applied.
        move(20, 30);
        resize(500, 400);
    }
    // Covers windows destroyed without being closed. When closeEvent has already saved, this call
    // adds nothing.
    ~TShellWindow() override { Shell->RunSaveOnce(); }

    void ShowAndWait()
    {
        show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(this));
    }

    TProgramShell *Shell;
    QTabWidget *Pages;
    QPushButton *Probe;
    QLabel *Plain;
    QLabel *Status;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Saves before accepting, while the window and its controls still exist.
        Shell->RunSaveOnce();
        event->accept();
    }

private:
    int *FSaves;
};

// Both program values, looped over by tests whose expectations differ per program.
const TShellProgram Programs[] = {TShellProgram::Sortlane, TShellProgram::Scalewise};

// Asks `widget` for its tool-tip as the mouse resting on it would.
void AskToolTip(QWidget *widget)
{
    // The event's local point is the widget's centre, and its global point is the same spot on
    // screen. sendEvent delivers it synchronously, so any reaction, whether a tool-tip or status
    // text, has happened by the time this returns.
    const QPoint inside = widget->rect().center();
    QHelpEvent event(QEvent::ToolTip, inside, widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &event);
}

void HideToolTip()
{
    // Waits up to 3000 ms for the tip to go. The next AskToolTip then starts with no tip shown,
    // and QToolTip::isVisible reports only the new request.
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
}


// HOME and XDG_CONFIG_HOME in a temporary folder, so the desktop and the autostart folder are
// the test's own.
struct THomeFixture {
    // Members are built in declaration order, so Root's folder exists before Home and Config take
    // its path. They are also destroyed before Root removes the folder.
    THomeFixture()
        : Home("HOME", QFile::encodeName(Root.path())),
          Config("XDG_CONFIG_HOME", QFile::encodeName(Root.filePath(QStringLiteral(".config"))))
    {
        EXPECT_TRUE(Root.isValid());
    }
    QTemporaryDir Root;
    TScopedEnvironment Home;
    TScopedEnvironment Config;
};

// Stands in for the desktop's handler of one address scheme and records what it is asked to open.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    TUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("quarn-test"), this, "Open"); }
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("quarn-test")); }
    // Holds addresses in the order they were opened; the web tests compare its size before and
    // after each open.
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl &url) { Opened.append(url); }
};

// The primary screen less any space the desktop reserves. Placement clamping and the about box's
// centring are checked against it.
QRect AvailableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

// ---- Controls ----

TEST(ProgramShell, BuildsTheControlsWithTheirKeysCaptionsAndHints)
{
    // For each program, rows pairs a control with its object name, the caption read from it and
    // the expected hint; a null hint skips the hint check. captions is a parallel list indexed the
    // same way, so a new row needs its caption at the same position. For spnOpacity the caption
    // comes from lblOpacity, since a spin box has no text of its own.
    for (const TShellProgram program : Programs) {
        QMainWindow window;
        TProgramShell shell(&window, program);
        const bool sortlane = program == TShellProgram::Sortlane;
        const struct {
            QWidget *Control;
            const char *Name;
            QString Caption;
            const char *Hint;
        } rows[] = {
            {shell.grpHelp, "grpHelp", shell.grpHelp->title(), nullptr},
            {shell.radHintsOff, "radHintsOff", shell.radHintsOff->text(),
             "Don't use the embeded help system. No pop-up will appear and no info will be displayed in status bar."},
            {shell.radHintsTooltips, "radHintsTooltips", shell.radHintsTooltips->text(),
             "Show a hint when you hold the mouse cursor over an item (button, checkbox, etc)"},
            {shell.radHintsStatBar, "radHintsStatBar", shell.radHintsStatBar->text(),
             "Show information about an item in status bar."},
            {shell.lblHideHint, "lblHideHint", shell.lblHideHint->text(),
             "The hints will automatically disappear after this interval.\nIf you don't have time to read "
             "the hints, please increase this value with few seconds."},
            {shell.chkAutoStartUp, "chkAutoStartUp", shell.chkAutoStartUp->text(),
             "This program will start at Windows' start-up"},
            {shell.btnDesktopShortcut, "btnDesktopShortcut", shell.btnDesktopShortcut->text(),
             "Create a shortcut to this program on desktop"},
            {shell.chkSkins, "chkSkins", shell.chkSkins->text(),
             sortlane ? "Enable skin system\nNotes:\n    Requires restart\n    May cause image to flicker upon loading"
                      : "Enable the Skin System (requires restart)"},
            {shell.chkSounds, "chkSounds", shell.chkSounds->text(), "Make a sond on 'COPY' event"},
            {shell.spnOpacity, "spnOpacity", shell.lblOpacity->text(), nullptr},
            {shell.chkTrayIcon, "chkTrayIcon", shell.chkTrayIcon->text(), nullptr},
        };
        const char *captions[] = {"Help", "Turn off the embeded help system", "Show help as tool-tips",
                                  "Show help in status bar also", "Hide hint after", "Start with Windows",
                                  "Create shortcut", "Use skins *", "Use sounds",
                                  sortlane ? "Window opacity:" : "Opacity", "Minimize to tray"};
        for (size_t index = 0; index < std::size(rows); ++index) {
            const auto &row = rows[index];
            EXPECT_EQ(row.Control->objectName(), QString::fromLatin1(row.Name));
            EXPECT_EQ(row.Caption, QString::fromLatin1(captions[index])) << row.Name;
            if (row.Hint != nullptr) {
                EXPECT_EQ(row.Control->toolTip(), QString::fromLatin1(row.Hint)) << row.Name;
            }
            // The window finds each control by its key, as the settings binding does.
            EXPECT_EQ(window.findChild<QWidget *>(QString::fromLatin1(row.Name)), row.Control) << row.Name;
        }
        EXPECT_EQ(shell.grpSystem->title(), QStringLiteral("System"));
        EXPECT_EQ(shell.grpInterface->title(), QStringLiteral("Interface"));
        EXPECT_EQ(shell.lblHideHintUnit->text(), QStringLiteral("miliseconds."));

        // The designed values and the ranges and steps.
        EXPECT_EQ(shell.spnHideHint->value(), sortlane ? 2800 : 4000);
        EXPECT_EQ(shell.spnHideHint->minimum(), 800);
        EXPECT_EQ(shell.spnHideHint->maximum(), 20000);
        EXPECT_EQ(shell.spnHideHint->singleStep(), 100);
        // Designed at 199, with a range of 30 to 255 in steps of 3; OpacityIsTheBoxValueOver255
        // turns these values into window opacity.
        EXPECT_EQ(shell.spnOpacity->value(), 199);
        EXPECT_EQ(shell.spnOpacity->minimum(), 30);
        EXPECT_EQ(shell.spnOpacity->maximum(), 255);
        EXPECT_EQ(shell.spnOpacity->singleStep(), 3);
        // Before settings are loaded, no radio button is checked, not even a hint mode. The
        // defaults come from loading, as the next test shows.
        for (QAbstractButton *box : std::initializer_list<QAbstractButton *>{
                 shell.radHintsOff, shell.radHintsTooltips, shell.radHintsStatBar, shell.chkAutoStartUp,
                 shell.chkSkins, shell.chkSounds, shell.chkTrayIcon})
            EXPECT_FALSE(box->isChecked()) << qPrintable(box->objectName());

        // Scalewise alone has the gray note under the Interface group.
        if (sortlane) {
            EXPECT_EQ(shell.lblSkinsNote, nullptr);
        } else {
            ASSERT_NE(shell.lblSkinsNote, nullptr);
            EXPECT_EQ(shell.lblSkinsNote->text(),
                      QStringLiteral("* Experimental. It will require a little bit more memory. Takes efect "
                                     "after restart. May slow down the program"));
            EXPECT_EQ(shell.lblSkinsNote->parentWidget(), shell.grpInterface);
        }

        // The window adds rows of its own to the System group.
        auto *updates = new QLabel(QStringLiteral("Auto search for updates evey"));
        shell.SystemLayout()->addWidget(updates);
        EXPECT_EQ(updates->parentWidget(), shell.grpSystem);
    }
}

// Nine keys in a fixed order, all under the Settings section, and the order is the same for both
// programs.
TEST(ProgramShell, SettingRowsGiveEachProgramsDefaultsInTableOrder)
{
    const char *order[] = {"radHintsOff", "radHintsTooltips", "radHintsStatBar", "spnHideHint", "chkAutoStartUp",
                           "chkSkins", "chkSounds", "spnOpacity", "chkTrayIcon"};
    for (const TShellProgram program : Programs) {
        const std::span<const TSettingKey> rows = TProgramShell::SettingRows(program);
        ASSERT_EQ(rows.size(), std::size(order));
        for (size_t index = 0; index < rows.size(); ++index) {
            EXPECT_STREQ(rows[index].Key, order[index]);
            EXPECT_STREQ(rows[index].Section, "Settings");
        }

        // Loading from a file without the keys gives the defaults for a missing key.
        TIniFixture file;
        QMainWindow window;
        TProgramShell shell(&window, program);
        // The file has no keys, so each control takes its default for a missing key. Tool-tip
        // hints, skins and tray are on, and opacity is 255. Hide-hint is 2800 or 3100 by program,
        // which for one program differs from its designed 4000.
        LoadSettingControls(*file.Ini, rows, &window);
        EXPECT_FALSE(shell.radHintsOff->isChecked());
        EXPECT_TRUE(shell.radHintsTooltips->isChecked());
        EXPECT_FALSE(shell.radHintsStatBar->isChecked());
        EXPECT_EQ(shell.spnHideHint->value(), program == TShellProgram::Sortlane ? 2800 : 3100);
        EXPECT_FALSE(shell.chkAutoStartUp->isChecked());
        EXPECT_TRUE(shell.chkSkins->isChecked());
        EXPECT_FALSE(shell.chkSounds->isChecked());
        EXPECT_EQ(shell.spnOpacity->value(), 255);
        EXPECT_TRUE(shell.chkTrayIcon->isChecked());

        // Values beyond the ranges are brought into them.
        TIniFixture wild("[Settings]\nspnHideHint=50\nspnOpacity=1000\nradHintsStatBar=1\n");
        LoadSettingControls(*wild.Ini, rows, &window);
        EXPECT_EQ(shell.spnHideHint->value(), 800);
        EXPECT_EQ(shell.spnOpacity->value(), 255);
        EXPECT_TRUE(shell.radHintsStatBar->isChecked());
        EXPECT_FALSE(shell.radHintsTooltips->isChecked());
    }
}

// ---- Hints ----

TEST(ProgramShellHints, ShowTipsOnlyWhenHintsAreOnAndTheLongPartInTheStatusBar)
{
    // Each hint mode is selected through its radio button, then both widgets are asked for a
    // tool-tip. Off shows nothing and writes nothing. Tool-tips mode shows the short part.
    // Status-bar mode shows the same tool-tip and also writes the long part.
    const struct {
        const char *Mode;
        bool ToolTipShown;
        bool StatusWritten;
    } modes[] = {
        {"radHintsOff", false, false},
        {"radHintsTooltips", true, false},
        {"radHintsStatBar", true, true},
    };
    TShellWindow window(TShellProgram::Sortlane);
    window.ShowAndWait();
    for (const auto &mode : modes) {
        window.findChild<QRadioButton *>(QString::fromLatin1(mode.Mode))->setChecked(true);
        const struct {
            QWidget *Widget;
            const char *ToolTip;
            const char *Status;
        } widgets[] = {
            {window.Probe, "Short text", "The long text of the probe"},
            {window.Plain, "A hint without a bar", "A hint without a bar"},
        };
        for (const auto &target : widgets) {
            // Reset before each request, so a write by the shell can be told apart from leftover
            // text.
            window.Status->setText(QStringLiteral("unchanged"));
            HideToolTip();
            AskToolTip(target.Widget);
            EXPECT_EQ(QToolTip::isVisible(), mode.ToolTipShown) << mode.Mode << " " << target.ToolTip;
            if (mode.ToolTipShown) {
                EXPECT_EQ(QToolTip::text(), QString::fromLatin1(target.ToolTip)) << mode.Mode;
            }
            EXPECT_EQ(window.Status->text(),
                      mode.StatusWritten ? QString::fromLatin1(target.Status) : QStringLiteral("unchanged"))
                << mode.Mode << " " << target.ToolTip;
        }
    }
    // Leaves no tip open for later tests.
    HideToolTip();
}

// In status-bar mode the long part is written as soon as an enter event arrives, before any
// tool-tip is asked. inner is a child of Probe with no hint of its own. It therefore reports
// Probe's long part, and when asked, Probe's short part as its tool-tip.
TEST(ProgramShellHints, StatusBarFollowsTheMouseAndAWidgetWithoutAHintPassesToItsParent)
{
    TShellWindow window(TShellProgram::Scalewise);
    window.ShowAndWait();
    window.Shell->radHintsStatBar->setChecked(true);
    auto *inner = new QLabel(QStringLiteral("inner"), window.Probe);
    inner->show();

    // The mouse reaching an item shows its long hint at once, before any tool-tip is due.
    const QPointF inside(2, 2);
    // QEnterEvent takes the local, window and screen positions. Sent directly, it needs no real
    // mouse move.
    QEnterEvent enter(inside, inside, window.Plain->mapToGlobal(inside));
    QApplication::sendEvent(window.Plain, &enter);
    EXPECT_EQ(window.Status->text(), QStringLiteral("A hint without a bar"));
    QEnterEvent enterInner(inside, inside, inner->mapToGlobal(inside));
    QApplication::sendEvent(inner, &enterInner);
    EXPECT_EQ(window.Status->text(), QStringLiteral("The long text of the probe"));

    // A tool-tip asked of the hintless child is the parent's, cut to its short part.
    HideToolTip();
    AskToolTip(inner);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Short text"));
    HideToolTip();

    // Another window's widgets are not the shell's business.
    QWidget stranger;
    // stranger has no parent, so it is a window of its own, outside TShellWindow.
    stranger.setToolTip(QStringLiteral("stranger|not for the status bar"));
    stranger.show();
    window.Status->setText(QStringLiteral("unchanged"));
    AskToolTip(&stranger);
    EXPECT_EQ(window.Status->text(), QStringLiteral("unchanged"));
    HideToolTip();
}

// The designed 2800 is in force from construction, and each change of the spin box reaches the
// window and the widgets checked here. The values tried include both ends of the range, 800 and
// 20000.
TEST(ProgramShellHints, ToolTipDurationFollowsTheHideHintBox)
{
    TShellWindow window(TShellProgram::Sortlane);
    window.ShowAndWait();
    EXPECT_EQ(window.Probe->toolTipDuration(), 2800) << "the designed value applies from the start";
    for (const int value : {5000, 800, 20000}) {
        window.Shell->spnHideHint->setValue(value);
        for (QWidget *widget : std::initializer_list<QWidget *>{&window, window.Probe, window.Plain,
                                                                 window.Shell->chkSkins, window.Pages})
            EXPECT_EQ(widget->toolTipDuration(), value) << qPrintable(widget->objectName());

        // A widget made later takes the time when it is first shown, or when a tool-tip is
        // asked of it, whichever comes first.
        auto *shownLater = new QPushButton(QStringLiteral("shown later"), window.Pages->widget(0));
        // -1 is the QWidget default, under which the display time follows the text's length. Here
        // it shows that the new button has not been given the value yet.
        EXPECT_EQ(shownLater->toolTipDuration(), -1);
        shownLater->show();
        EXPECT_EQ(shownLater->toolTipDuration(), value);
        auto *askedLater = new QPushButton(QStringLiteral("asked later"), window.Pages->widget(0));
        askedLater->setToolTip(QStringLiteral("late hint"));
        EXPECT_EQ(askedLater->toolTipDuration(), -1);
        AskToolTip(askedLater);
        EXPECT_EQ(askedLater->toolTipDuration(), value);
        HideToolTip();
    }
}

// ---- Opacity, skins, start with the session, shortcut ----

TEST(ProgramShell, OpacityIsTheBoxValueOver255)
{
    const struct {
        int Value;
        double Opacity;
        bool Translucent;
    } cases[] = {{255, 1.0, false}, {254, 254 / 255.0, true}, {30, 30 / 255.0, true}, {199, 199 / 255.0, true}};
    TShellWindow window(TShellProgram::Scalewise);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 199 / 255.0) << "the designed value applies from the start";
    for (const auto &c : cases) {
        window.Shell->spnOpacity->setValue(c.Value);
        EXPECT_DOUBLE_EQ(window.windowOpacity(), c.Opacity) << c.Value;
        EXPECT_EQ(window.windowOpacity() < 1.0, c.Translucent) << c.Value;
    }
}

TEST(ProgramShell, SkinsGoOffAtOnceAndComeOnOnlyAtTheNextStart)
{
    // Started with skins on: the built-in style sheet is on the window.
    TShellWindow window(TShellProgram::Sortlane);
    window.Shell->chkSkins->setChecked(true);
    EXPECT_TRUE(window.styleSheet().isEmpty()) << "loading the box alone changes nothing before the start step";
    // ApplySkins is the start step. It reads the box at this call, and that state decides the run.
    window.Shell->ApplySkins();
    EXPECT_TRUE(window.Shell->SkinsActive());
    EXPECT_EQ(window.styleSheet(), TProgramShell::SkinStyleSheet());
    EXPECT_FALSE(TProgramShell::SkinStyleSheet().isEmpty());
    window.Shell->chkSkins->setChecked(false);
    EXPECT_TRUE(window.styleSheet().isEmpty()) << "switched off at once";
    window.Shell->chkSkins->setChecked(true);
    EXPECT_TRUE(window.styleSheet().isEmpty()) << "switched on only at the next start";
    // SkinsActive reports the sheet in force, not the box: the box is checked here, yet it reads
    // false.
    EXPECT_FALSE(window.Shell->SkinsActive());

    // Started with skins off: the skin is released; the box changes nothing for the run.
    TShellWindow plain(TShellProgram::Scalewise);
    plain.Shell->ApplySkins();
    EXPECT_TRUE(plain.styleSheet().isEmpty());
    plain.Shell->chkSkins->setChecked(true);
    plain.Shell->chkSkins->setChecked(false);
    plain.Shell->chkSkins->setChecked(true);
    EXPECT_TRUE(plain.styleSheet().isEmpty());
    EXPECT_FALSE(plain.Shell->SkinsActive());
}

// THomeFixture comes first so AutoStartFileName resolves under the temporary home, which the
// ASSERT confirms before anything is written. Toggling the box creates and removes the entry at
// once.
TEST(ProgramShell, StartWithTheSessionAddsAndRemovesTheAutostartEntry)
{
    THomeFixture home;
    TShellWindow window(TShellProgram::Sortlane);
    const QString entry = AutoStartFileName();
    ASSERT_TRUE(entry.startsWith(home.Root.path())) << qPrintable(entry);
    EXPECT_FALSE(QFileInfo::exists(entry));
    window.Shell->chkAutoStartUp->setChecked(true);
    EXPECT_TRUE(QFileInfo::exists(entry));
    window.Shell->chkAutoStartUp->setChecked(false);
    EXPECT_FALSE(QFileInfo::exists(entry));

    // Loading the setting runs the same reaction.
    TIniFixture file("[Settings]\nchkAutoStartUp=1\n");
    // The box was left unchecked above, so the entry's return comes from the load checking the
    // box.
    LoadSettingControls(*file.Ini, TProgramShell::SettingRows(TShellProgram::Sortlane), &window);
    EXPECT_TRUE(QFileInfo::exists(entry));
}

// For each program, the desktop entry path lies under the temporary home and ends with the
// program's name plus .desktop. Clicking the button writes it as an executable file.
TEST(ProgramShell, ShortcutButtonWritesTheProductsDesktopEntry)
{
    for (const TShellProgram program : Programs) {
        THomeFixture home;
        TShellWindow window(program);
        const QString entry = AppShortcutFileName(ShellProgramName(program), true);
        ASSERT_TRUE(entry.startsWith(home.Root.path())) << qPrintable(entry);
        EXPECT_TRUE(entry.endsWith(ShellProgramName(program) + QStringLiteral(".desktop"))) << qPrintable(entry);
        QTest::mouseClick(window.Shell->btnDesktopShortcut, Qt::LeftButton);
        EXPECT_TRUE(QFileInfo(entry).isFile()) << qPrintable(entry);
        EXPECT_TRUE(QFileInfo(entry).isExecutable());
    }
}

// A missing settings file marks the first start, and CreateFirstStartShortcut acts only then. One
// program writes the desktop entry without asking; the other asks one confirmation and follows the
// answer. An existing file means no question and no entry for either program.
TEST(ProgramShell, FirstStartIsAMissingSettingsFileAndMakesTheShortcut)
{
    const struct {
        TShellProgram Program;
        bool FileExists;
        std::optional<bool> Answer; // nullopt: no question expected
        bool ShortcutMade;
    } cases[] = {
        {TShellProgram::Scalewise, false, std::nullopt, true},
        {TShellProgram::Scalewise, true, std::nullopt, false},
        {TShellProgram::Sortlane, false, true, true},
        {TShellProgram::Sortlane, false, false, false},
        {TShellProgram::Sortlane, true, std::nullopt, false},
    };
    for (const auto &c : cases) {
        THomeFixture home;
        const QString iniFile = home.Root.filePath(QStringLiteral("Program.ini"));
        if (c.FileExists) {
            // Opening for writing creates an empty file, which is closed when file leaves the
            // block; an empty file still counts as existing.
            QFile file(iniFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        TShellWindow window(c.Program);
        // Queues the one expected answer, or none when no question should be asked.
        TQuestionRecorder questions(c.Answer ? std::deque<bool>{*c.Answer} : std::deque<bool>{});
        const QString name = ShellProgramName(c.Program);
        EXPECT_EQ(window.Shell->NoteFirstStart(iniFile), !c.FileExists) << qPrintable(name);
        EXPECT_EQ(window.Shell->IsFirstStart(), !c.FileExists);
        window.Shell->CreateFirstStartShortcut();
        if (c.Answer) {
            ASSERT_EQ(questions.Questions().size(), 1u) << qPrintable(name);
            EXPECT_EQ(questions.Questions()[0].Kind, QuestionKind::Confirmation);
            EXPECT_EQ(questions.Questions()[0].Text, QStringLiteral("Do you want to create a shortcut on your desktop?"));
        } else {
            EXPECT_TRUE(questions.Questions().empty()) << qPrintable(name);
        }
        EXPECT_EQ(QFileInfo::exists(AppShortcutFileName(name, true)), c.ShortcutMade)
            << qPrintable(name) << " exists " << c.FileExists;
    }
}

// ---- Window placement ----

TEST(ProgramShellPlacement, LastUsedTabFallsBackForAMissingOrHiddenPage)
{
    const struct {
        const char *Stored; // nullptr: missing
        int Page;
    } cases[] = {
        {nullptr, 1}, {"0", 0}, {"2", 2}, {"4", 4}, {"3", 0}, {"5", 0}, {"-1", 0}, {"two", 1},
    };
    for (const auto &c : cases) {
        // A missing case gets an empty file rather than a section without the key.
        TIniFixture file(c.Stored ? QByteArray("[WindowState]\nLast_used_tab=") + c.Stored + "\n" : QByteArray(""));
        TShellWindow window(TShellProgram::Scalewise);
        window.Pages->setCurrentIndex(4);
        window.Shell->LoadPlacement(*file.Ini, window.Pages, 0);
        EXPECT_EQ(window.Pages->currentIndex(), c.Page) << (c.Stored ? c.Stored : "(missing)");
    }
}

// Placement reads Left, Top, Width and Height from WindowState, and without Left nothing is
// applied. A Left that puts the window on no screen, or only a few pixels onto one, keeps the
// designed position, but the size is still used; a window partly off the left edge is accepted.
// Sizes are cut to the available area and raised to at least 100 by 100. With only Left given, Top
// defaults to 50 and the size to a per-program default bounded by the area. With Maximized set,
// one program keeps the designed bounds while the other applies the stored ones and then
// maximises.
TEST(ProgramShellPlacement, LoadsBoundsOnAScreenCutToItAndMaximisesByTheProgramsRule)
{
    const QRect area = AvailableArea();
    const QPoint designedPosition(20, 30);
    const QSize designedSize(500, 400);
    const struct {
        const char *Name;
        TShellProgram Program;
        QByteArray Text;
        QPoint Position;
        QSize Size;
        bool Maximized;
    } cases[] = {
        {"no Left keeps the designed place", TShellProgram::Sortlane, "[WindowState]\nTop=5\nWidth=300\n",
         designedPosition, designedSize, false},
        {"all four keys", TShellProgram::Sortlane, "[WindowState]\nLeft=30\nTop=40\nWidth=400\nHeight=300\n",
         QPoint(30, 40), QSize(400, 300), false},
        {"position on no screen", TShellProgram::Scalewise,
         "[WindowState]\nLeft=-50000\nTop=40\nWidth=400\nHeight=300\n", designedPosition, QSize(400, 300), false},
        {"barely on a screen", TShellProgram::Scalewise,
         QByteArray("[WindowState]\nLeft=") + QByteArray::number(area.right() - 5) + "\nTop=40\nWidth=400\nHeight=300\n",
         designedPosition, QSize(400, 300), false},
        {"partly off the left edge", TShellProgram::Sortlane,
         "[WindowState]\nLeft=-100\nTop=40\nWidth=400\nHeight=300\n", QPoint(-100, 40), QSize(400, 300), false},
        {"too large", TShellProgram::Sortlane, "[WindowState]\nLeft=0\nTop=0\nWidth=99999\nHeight=99999\n",
         QPoint(0, 0), area.size(), false},
        {"too small", TShellProgram::Sortlane, "[WindowState]\nLeft=0\nTop=0\nWidth=5\nHeight=-3\n", QPoint(0, 0),
         QSize(100, 100), false},
        {"Sortlane defaults", TShellProgram::Sortlane, "[WindowState]\nLeft=10\n", QPoint(10, 50),
         QSize(750, 550).boundedTo(area.size()), false},
        {"Scalewise defaults cut to the screen", TShellProgram::Scalewise, "[WindowState]\nLeft=10\n", QPoint(10, 50),
         QSize(900, 850).boundedTo(area.size()), false},
        {"Sortlane maximised skips the bounds", TShellProgram::Sortlane,
         "[WindowState]\nMaximized=1\nLeft=30\nTop=40\nWidth=400\nHeight=300\n", designedPosition, designedSize, true},
        {"Scalewise maximises after the bounds", TShellProgram::Scalewise,
         "[WindowState]\nMaximized=1\nLeft=30\nTop=40\nWidth=400\nHeight=300\n", QPoint(30, 40), QSize(400, 300), true},
    };
    for (const auto &c : cases) {
        TIniFixture file(c.Text);
        TShellWindow window(c.Program);
        window.Shell->LoadPlacement(*file.Ini, nullptr, 0);
        EXPECT_EQ(bool(window.windowState() & Qt::WindowMaximized), c.Maximized) << c.Name;
        // A maximised window keeps the bounds it returns to as its normal geometry.
        const QRect bounds = c.Maximized ? window.normalGeometry() : window.geometry();
        // For the program that skips the bounds when maximised, position and size are not checked.
        if (!c.Maximized || c.Program == TShellProgram::Scalewise) {
            EXPECT_EQ(window.pos(), c.Position) << c.Name;
            EXPECT_EQ(bounds.size(), c.Size) << c.Name;
        }
    }
}

// When maximised, SavePlacement leaves the stored bounds as they were and adds Maximized=1 and the
// current page; the exact bytes show these keys follow the existing ones. The next start opens
// maximised, with those bounds as its normal geometry. Three save-and-load cycles of a normal
// window must give the same rect each time, so the bounds do not drift between runs.
TEST(ProgramShellPlacement, SavesBoundsOnlyWhenNotMaximisedAndRestoresWithoutCreeping)
{
    TIniFixture file("[WindowState]\nLeft=1\nTop=2\nWidth=633\nHeight=522\n");
    {
        TShellWindow window(TShellProgram::Sortlane);
        window.ShowAndWait();
        window.Pages->setCurrentIndex(2);
        window.showMaximized();
        // Maximising is processed by the platform later, hence the wait of up to three seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }, 3000));
        window.Shell->SavePlacement(*file.Ini, window.Pages);
    }
    EXPECT_EQ(file.Ini->ToBytes(),
              QByteArray("[WindowState]\nLeft=1\nTop=2\nWidth=633\nHeight=522\nMaximized=1\nLast_used_tab=2\n"));

    // The next start opens maximised, with the saved bounds to return to.
    {
        TShellWindow window(TShellProgram::Scalewise);
        window.Shell->LoadPlacement(*file.Ini, window.Pages, 0);
        EXPECT_EQ(window.Pages->currentIndex(), 2);
        window.ShowAndWait();
        EXPECT_TRUE(window.isMaximized());
        // The bounds a restore returns to (the desktop's window manager does the restoring).
        EXPECT_EQ(window.normalGeometry(), QRect(1, 2, 633, 522));
    }

    // Saved and restored over and over, a normal window stays where it was.
    TIniFixture cycle;
    const QRect start(40, 50, 620, 530);
    QRect last = start;
    // Run 0 places the window by hand; runs 1 and 2 take their bounds from what the previous run
    // saved.
    for (int run = 0; run < 3; ++run) {
        TShellWindow window(TShellProgram::Sortlane);
        if (run == 0) {
            window.move(start.topLeft());
            window.resize(start.size());
        } else {
            window.Shell->LoadPlacement(*cycle.Ini, window.Pages, 0);
        }
        window.ShowAndWait();
        EXPECT_EQ(QRect(window.pos(), window.size()), start) << "run " << run;
        window.Shell->SavePlacement(*cycle.Ini, window.Pages);
        last = QRect(window.pos(), window.size());
    }
    EXPECT_EQ(last, start);
    // The -1 default would show the key missing; 0 shows that a normal window writes Maximized=0.
    EXPECT_EQ(cycle.Ini->ReadInteger(QStringLiteral("WindowState"), QStringLiteral("Maximized"), -1), 0);
}

// ---- Save once ----

TEST(ProgramShell, SavesOnceOnTheFirstOfCloseDestructionAndTheApplicationsEnd)
{
    // Each case reaches the save through a different first caller, and saves must be 1 at the end.
    // invokeMethod with "aboutToQuit" emits the application's signal by name, as at the end of the
    // event loop, but without quitting.
    const struct {
        const char *Name;
        bool Close;
        bool QuitFirst;
    } cases[] = {
        {"close, then destruction and the application's end", true, false},
        {"the application's end, then close and destruction", true, true},
        {"destruction alone", false, false},
    };
    for (const auto &c : cases) {
        int saves = 0;
        {
            TShellWindow window(TShellProgram::Sortlane, &saves);
            window.ShowAndWait();
            if (c.QuitFirst) {
                ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
                EXPECT_EQ(saves, 1) << c.Name;
            }
            if (c.Close) {
                window.close();
                EXPECT_EQ(saves, 1) << c.Name;
            }
            ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
            // In the destruction-alone case, the aboutToQuit call just above is the first caller.
            // So saves is already 1 there, and Saved() is expected true in every case.
            EXPECT_EQ(window.Shell->Saved(), c.Close || c.QuitFirst || saves == 1) << c.Name;
        }
        // The destructor's RunSaveOnce adds no second save.
        EXPECT_EQ(saves, 1) << c.Name;
    }
}

TEST(ProgramShell, AFailedSaveIsNotRepeatedAndNeverLeavesASignal)
{
    QMainWindow window;
    TProgramShell shell(&window, TShellProgram::Scalewise);
    int attempts = 0;
    shell.SetSaveOnce([&] {
        ++attempts;
        throw TQuarnIniFileError("bad key");
    });
    // From the application's end the error is caught; the window's own call sees it.
    EXPECT_NO_THROW(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
    EXPECT_EQ(attempts, 1);
    // The failed attempt still marks the shell as saved, so the later direct call does not try
    // again.
    EXPECT_TRUE(shell.Saved());
    EXPECT_NO_THROW(shell.RunSaveOnce());
    EXPECT_EQ(attempts, 1);

    QMainWindow other;
    TProgramShell direct(&other, TShellProgram::Sortlane);
    // Run directly, the first call passes the exception to the caller and the second does nothing.
    direct.SetSaveOnce([] { throw TQuarnIniFileError("bad key"); });
    EXPECT_THROW(direct.RunSaveOnce(), TQuarnIniFileError);
    EXPECT_NO_THROW(direct.RunSaveOnce());
}

// ---- About box ----

TEST(AboutBox, ShowsVersionMakerAndForSortlaneTheProductAndContact)
{
    // The box is frameless, and its version line uses one of two version functions depending on
    // the program. Product and contact labels exist for one program only; there the contact link
    // is the product's support contact address. The box is exactly the picture's size, at least
    // 300 by 150, with its minimum equal to that size. Its centre lies within 2 pixels, measured
    // as a Manhattan length, of the available area's centre.
    for (const TShellProgram program : Programs) {
        QMainWindow window;
        TProgramShell shell(&window, program);
        TAboutBox box(&shell, &window);
        const bool sortlane = program == TShellProgram::Sortlane;
        EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(box.lblVersion->text(),
                  QStringLiteral("Version ") + (sortlane ? AppVersion() : AppVersionString()));
        EXPECT_TRUE(box.lblVersion->text().contains(QStringLiteral("1.7.0"))) << "the version set in the build";
        EXPECT_TRUE(box.lblNotice->text().contains(QStringLiteral("Lumora")));
        EXPECT_EQ(box.lblProduct != nullptr, sortlane);
        EXPECT_EQ(box.lblContact != nullptr, sortlane);
        if (sortlane) {
            EXPECT_EQ(box.lblProduct->text(), QStringLiteral("Sortlane"));
            EXPECT_EQ(box.lblContact->text(), QStringLiteral("Contact us"));
            EXPECT_EQ(box.lblContact->Link(), WebAddress(TWebItem::SupportContact, QStringLiteral("Sortlane")));
        }
        // The box is as large as its picture, and never tiny.
        EXPECT_EQ(box.size(), box.imgPicture->pixmap().size());
        EXPECT_GE(box.width(), 300);
        EXPECT_GE(box.height(), 150);
        EXPECT_EQ(box.minimumSize(), box.size());
        // Centred on the screen.
        EXPECT_LE((box.geometry().center() - AvailableArea().center()).manhattanLength(), 2);
    }
}

// open() shows the box modally and returns at once. So the test can send the key or the click and
// then check straight away that the box is hidden.
TEST(AboutBox, ClosesOnEscapeAndOnAClickOnThePictureOrAPlainLabel)
{
    enum class THow { Escape, ClickPicture, ClickNotice, ClickVersion, ClickProduct };
    const struct {
        const char *Name;
        THow How;
    } cases[] = {
        {"Escape", THow::Escape},
        {"picture", THow::ClickPicture},
        {"notice", THow::ClickNotice},
        {"version", THow::ClickVersion},
        {"product name", THow::ClickProduct},
    };
    for (const auto &c : cases) {
        QMainWindow window;
        TProgramShell shell(&window, TShellProgram::Sortlane);
        TAboutBox box(&shell, &window);
        box.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        switch (c.How) {
        case THow::Escape: QTest::keyClick(&box, Qt::Key_Escape); break;
        case THow::ClickPicture: QTest::mouseClick(box.imgPicture, Qt::LeftButton, {}, QPoint(390, 10)); break;
        case THow::ClickNotice: QTest::mouseClick(box.lblNotice, Qt::LeftButton); break;
        case THow::ClickVersion: QTest::mouseClick(box.lblVersion, Qt::LeftButton); break;
        case THow::ClickProduct: QTest::mouseClick(box.lblProduct, Qt::LeftButton); break;
        }
        EXPECT_FALSE(box.isVisible()) << c.Name;
    }
}

// Runs only where the product has no contact address. Clicking the contact link then shows one
// Info message about the support contact page and leaves the box open, so reject closes it at the
// end.
TEST(AboutBox, ContactLinkWithoutAnAddressSaysSoAndKeepsTheBoxOpen)
{
    if (!WebAddress(TWebItem::SupportContact, QStringLiteral("Sortlane")).isEmpty())
        GTEST_SKIP() << "this build has a contact address; clicking it would open a browser";
    QMainWindow window;
    TProgramShell shell(&window, TShellProgram::Sortlane);
    TAboutBox box(&shell, &window);
    box.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    TMessageRecorder messages;
    QTest::mouseClick(box.lblContact, Qt::LeftButton);
    EXPECT_TRUE(box.isVisible());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Kind, MessageKind::Info);
    EXPECT_TRUE(messages.Messages()[0].Text.contains(QStringLiteral("support contact page")));
    box.reject();
}

// ShowAboutBox does not return until the box closes, so closing must come from a timer that fires
// inside its modal loop. Every 20 ms the timer looks for the active modal TAboutBox and presses
// Escape, and seen records that the box really appeared.
TEST(AboutBox, ShowAboutBoxRunsModallyUntilClosed)
{
    QMainWindow window;
    TProgramShell shell(&window, TShellProgram::Scalewise);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool seen = false;
    QTimer closer;
    closer.setInterval(20);
    int ticks = 0;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Bounded: after five seconds the box is closed regardless, and the test fails.
        if (auto *box = qobject_cast<TAboutBox *>(QApplication::activeModalWidget())) {
            seen = true;
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (++ticks > 250) {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<TAboutBox *>(widget))
                    box->reject();
            }
        }
    });
    closer.start();
    shell.ShowAboutBox();
    closer.stop();
    EXPECT_TRUE(seen);
}

// ---- Web items ----

TEST(ProgramShellWeb, AnItemWithoutAnAddressSaysSo)
{
    const TWebItem items[] = {TWebItem::MakerSite, TWebItem::ProductPage, TWebItem::OnlineManual,
                              TWebItem::SupportForum, TWebItem::SupportContact};
    TScopedEnvironment noUpdatePage(ScalewiseUpdateUrlVariable, QByteArray(""));
    for (const TShellProgram program : Programs) {
        QMainWindow window;
        TProgramShell shell(&window, program);
        for (const TWebItem item : items) {
            if (!WebAddress(item, shell.ProductName()).isEmpty())
                continue; // a build with addresses opens them; nothing to say
            TMessageRecorder messages;
            shell.OpenWebItem(item);
            ASSERT_EQ(messages.Messages().size(), 1u) << qPrintable(WebItemName(item));
            EXPECT_EQ(messages.Messages()[0].Kind, MessageKind::Info);
            EXPECT_TRUE(messages.Messages()[0].Text.contains(WebItemName(item))) << qPrintable(messages.Messages()[0].Text);
            EXPECT_TRUE(messages.Messages()[0].Text.contains(shell.ProductName()));
        }
    }
}

// With the variable set, the product page opens at that address through the catcher and no message
// appears. BindWebLabel gives the label the address as its link and tool-tip, and Visit opens it a
// second time. With the variable emptied before binding, the newly bound label opens nothing on
// Visit, stays unvisited and raises one Info message.
TEST(ProgramShellWeb, OpensTheAddressAndLabelsCarryIt)
{
    TUrlCatcher catcher;
    const QByteArray address = "quarn-test://example.org/scalewise";
    TScopedEnvironment updatePage(ScalewiseUpdateUrlVariable, address);
    QMainWindow window;
    TProgramShell shell(&window, TShellProgram::Scalewise);
    TMessageRecorder messages;
    shell.OpenWebItem(TWebItem::ProductPage);
    ASSERT_EQ(catcher.Opened.size(), 1);
    EXPECT_EQ(catcher.Opened[0], QUrl(QString::fromLatin1(address)));
    EXPECT_TRUE(messages.Messages().empty());

    // A hyperlink label bound to the item shows the address as its hint and opens it itself.
    TInternetLabel label(QStringLiteral("www"), &window);
    shell.BindWebLabel(&label, TWebItem::ProductPage);
    EXPECT_EQ(label.Link(), QString::fromLatin1(address));
    EXPECT_EQ(label.toolTip(), QString::fromLatin1(address));
    label.Visit();
    EXPECT_EQ(catcher.Opened.size(), 2);
    EXPECT_TRUE(label.Visited());
    EXPECT_TRUE(messages.Messages().empty());

    // Without an address the label says so instead of doing nothing.
    TScopedEnvironment noPage(ScalewiseUpdateUrlVariable, QByteArray(""));
    TInternetLabel empty(QStringLiteral("www"), &window);
    shell.BindWebLabel(&empty, TWebItem::ProductPage);
    empty.Visit();
    EXPECT_EQ(catcher.Opened.size(), 2);
    EXPECT_FALSE(empty.Visited());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Kind, MessageKind::Info);
}

// ---- Tray ----

TEST(ProgramShellTray, WithoutASystemTrayMinimisingKeepsTheWindow)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
    TShellWindow window(TShellProgram::Scalewise);
    window.Shell->chkTrayIcon->setChecked(true);
    window.ShowAndWait();
    window.showMinimized();
    // Gives the minimise time to be processed before the state is read.
    QTest::qWait(50);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    EXPECT_FALSE(window.Shell->IsHiddenInTray());
    EXPECT_FALSE(window.Shell->TrayIcon()->isVisible());
    window.Shell->RestoreFromTray();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

// With a tray forced present and the box on, minimising hides the window, shows the icon and turns
// off quitOnLastWindowClosed while hidden. With the box off, minimising is plain and the flag
// stays on.
TEST(ProgramShellTray, MinimisesToTheTrayAndComesBackOnAClickOrExit)
{
    const struct {
        const char *Name;
        bool TrayBox;
        bool Hides;
    } cases[] = {{"box on", true, true}, {"box off", false, false}};
    for (const auto &c : cases) {
        int saves = 0;
        TShellWindow window(TShellProgram::Sortlane, &saves, TTray::Present);
        window.Shell->chkTrayIcon->setChecked(c.TrayBox);
        window.ShowAndWait();
        ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
        window.showMinimized();
        QTest::qWait(50);
        EXPECT_EQ(window.isVisible(), !c.Hides) << c.Name;
        EXPECT_EQ(window.Shell->IsHiddenInTray(), c.Hides) << c.Name;
        EXPECT_EQ(window.Shell->TrayIcon()->isVisible(), c.Hides) << c.Name;
        // A message box closed while the window hides in the tray must not end the program.
        EXPECT_EQ(QApplication::quitOnLastWindowClosed(), !c.Hides) << c.Name;
        if (!c.Hides)
            continue;
        EXPECT_FALSE(window.Shell->TrayIcon()->icon().isNull());

        // A click on the icon brings the window back.
        emit window.Shell->TrayIcon()->activated(QSystemTrayIcon::Trigger);
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
        EXPECT_FALSE(window.Shell->IsHiddenInTray());
        EXPECT_FALSE(window.Shell->TrayIcon()->isVisible());
        EXPECT_TRUE(QApplication::quitOnLastWindowClosed());

        // The icon's menu holds Exit: back from the tray, then closed, with the save.
        window.showMinimized();
        // The hide follows the minimise only after events are processed, hence the wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.Shell->IsHiddenInTray(); }, 3000));
        QMenu *menu = window.Shell->TrayIcon()->contextMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Exit"));
        // Exit brings the window back from the tray and then closes it. The close runs the save
        // once and turns quitOnLastWindowClosed back on.
        menu->actions()[0]->trigger();
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.Shell->IsHiddenInTray());
        EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
        EXPECT_EQ(saves, 1);
    }
}

// ---- Termination signals ----

TEST(CloseWindowsOnTerminationSignals, ClosesTheMainWindowsSoTheSaveRuns)
{
    // Sets up handling of SIGTERM, SIGHUP and SIGINT that closes the open main windows, so
    // closeEvent runs and each TShellWindow saves once. A plain QMainWindow without a shell is
    // closed too.
    CloseWindowsOnTerminationSignals();
    CloseWindowsOnTerminationSignals(); // a second call changes nothing
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        int saves = 0;
        TShellWindow window(TShellProgram::Sortlane, &saves);
        QMainWindow plain;
        window.ShowAndWait();
        plain.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
        // The windows close only as events are processed, which the qWaitFor below provides while
        // it waits.
        ASSERT_EQ(std::raise(signalNumber), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible() && !plain.isVisible(); }, 5000))
            << "signal " << signalNumber;
        EXPECT_EQ(saves, 1) << "signal " << signalNumber;
    }

    // A window hidden in the tray is brought back and closed as Exit would.
    int saves = 0;
    TShellWindow window(TShellProgram::Scalewise, &saves, TTray::Present);
    window.Shell->chkTrayIcon->setChecked(true);
    window.ShowAndWait();
    window.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Shell->IsHiddenInTray(); }, 3000));
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return saves == 1; }, 5000));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.Shell->IsHiddenInTray());
    // The quit rule turned off for the tray is on again after the close.
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}

// A program that does not get back to its event loop, or has no window to close, can still be
// stopped: the signal after an unhandled one ends the process as it does by default. Each case
// runs in a child process of its own.
TEST(CloseWindowsOnTerminationSignalsDeathTest, ASignalAfterAnUnhandledOneEndsTheProgram)
{
    // Each EXPECT_EXIT body runs in a child process; the threadsafe style starts the child as a
    // fresh run of the test binary rather than a fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The note on standard error shows that the first signal did not end the process.
    EXPECT_EXIT(
        {
            CloseWindowsOnTerminationSignals();
            std::raise(SIGTERM);
            std::fprintf(stderr, "survived the first signal\n");
            std::raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "survived the first signal");
    // Here the first SIGINT finds no main window. qWait runs the event loop for 100 ms, giving any
    // reaction to that signal its turn before the note is written. The second SIGINT then ends the
    // process by the signal's default action.
    EXPECT_EXIT(
        {
            CloseWindowsOnTerminationSignals();
            std::raise(SIGINT);
            // No main window is open: nothing to close, and the next signal ends the program.
            QTest::qWait(100);
            std::fprintf(stderr, "survived the first signal\n");
            std::raise(SIGINT);
            QTest::qWait(100);
        },
        ::testing::KilledBySignal(SIGINT), "survived the first signal");
}

#include "ProgramShellTests.moc"
