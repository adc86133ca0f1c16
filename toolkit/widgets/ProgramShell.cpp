#include "ProgramShell.h"

#include "FileUtilities.h"
#include "InternetLabel.h"
#include "Messages.h"
#include "Questions.h"
#include "SettingsBinding.h"
#include "ShellRoutines.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolTip>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <unistd.h>
#include <vector>

namespace quarn {

namespace {

constexpr int NoLimit = std::numeric_limits<int>::max();

// The shell's settings, in the order of the shell's table. The two programs differ only in the
// hide-hint time used when the key is missing.
constexpr std::array<TSettingKey, 9> ShellSettingRows(int hideHintDefault)
{
    return {{
        {"Settings", "radHintsOff", TSettingKind::Boolean, 0, 0, 1},
        {"Settings", "radHintsTooltips", TSettingKind::Boolean, 1, 0, 1},
        {"Settings", "radHintsStatBar", TSettingKind::Boolean, 0, 0, 1},
        {"Settings", "spnHideHint", TSettingKind::Integer, hideHintDefault, 800, 20000},
        {"Settings", "chkAutoStartUp", TSettingKind::Boolean, 0, 0, 1},
        {"Settings", "chkSkins", TSettingKind::Boolean, 1, 0, 1},
        {"Settings", "chkSounds", TSettingKind::Boolean, 0, 0, 1},
        {"Settings", "spnOpacity", TSettingKind::Integer, 255, 30, 255},
        {"Settings", "chkTrayIcon", TSettingKind::Boolean, 1, 0, 1},
    }};
}

constexpr std::array<TSettingKey, 9> SortlaneSettingRows = ShellSettingRows(2800);
constexpr std::array<TSettingKey, 9> ScalewiseSettingRows = ShellSettingRows(3100);

// The window placement. Positions may be negative on a desktop whose screens lie left of or
// above the primary one; a window narrower or lower than 100 pixels cannot be used.
constexpr int SmallestWindowSide = 100;
constexpr int FarthestPosition = 1'000'000;

constexpr std::array<TSettingKey, 6> SortlanePlacementRows = {{
    {"WindowState", "Left", TSettingKind::Integer, 50, -FarthestPosition, FarthestPosition},
    {"WindowState", "Top", TSettingKind::Integer, 50, -FarthestPosition, FarthestPosition},
    {"WindowState", "Width", TSettingKind::Integer, 750, SmallestWindowSide, FarthestPosition},
    {"WindowState", "Height", TSettingKind::Integer, 550, SmallestWindowSide, FarthestPosition},
    {"WindowState", "Maximized", TSettingKind::Boolean, 0, 0, 1},
    {"WindowState", "Last_used_tab", TSettingKind::Integer, 1, -NoLimit, NoLimit},
}};

constexpr std::array<TSettingKey, 6> ScalewisePlacementRows = {{
    {"WindowState", "Left", TSettingKind::Integer, 50, -FarthestPosition, FarthestPosition},
    {"WindowState", "Top", TSettingKind::Integer, 50, -FarthestPosition, FarthestPosition},
    {"WindowState", "Width", TSettingKind::Integer, 900, SmallestWindowSide, FarthestPosition},
    {"WindowState", "Height", TSettingKind::Integer, 850, SmallestWindowSide, FarthestPosition},
    {"WindowState", "Maximized", TSettingKind::Boolean, 0, 0, 1},
    {"WindowState", "Last_used_tab", TSettingKind::Integer, 1, -NoLimit, NoLimit},
}};

// Indexes into the placement rows.
enum TPlacementRow { RowLeft, RowTop, RowWidth, RowHeight, RowMaximized, RowLastUsedTab };

// What differs between the two programs' shells.
struct TShellFlavour {
    TShellProgram Program;
    const char16_t *Name;
    int DesignedHideHint;
    const char16_t *OpacityCaption;
    const char16_t *SkinsHint;
    // The gray note under the Interface group; nullptr for none.
    const char16_t *SkinsNote;
    // Whether "Create shortcut" comes before "Start with Windows" in the System group.
    bool ShortcutFirst;
    // Whether "Minimize to tray" and the opacity come before "Use sounds".
    bool TrayBeforeSounds;
    bool AskBeforeShortcut;
    QRgb AboutTop;
    QRgb AboutBottom;
    QRgb AboutMark;
};

constexpr std::array<TShellFlavour, 2> ShellFlavours = {{
    {TShellProgram::Sortlane, u"Sortlane", 2800, u"Window opacity:",
     u"Enable skin system\nNotes:\n    Requires restart\n    May cause image to flicker upon loading",
     nullptr, false, true, true, qRgb(214, 236, 230), qRgb(255, 255, 255), qRgb(46, 139, 120)},
    {TShellProgram::Scalewise, u"Scalewise", 4000, u"Opacity",
     u"Enable the Skin System (requires restart)",
     u"* Experimental. It will require a little bit more memory. Takes efect after restart. May "
     u"slow down the program",
     true, false, false, qRgb(214, 224, 245), qRgb(255, 255, 255), qRgb(52, 88, 160)},
}};

const TShellFlavour &FlavourOf(TShellProgram program)
{
    const auto found = std::find_if(ShellFlavours.begin(), ShellFlavours.end(),
                                    [program](const TShellFlavour &flavour) { return flavour.Program == program; });
    return found != ShellFlavours.end() ? *found : ShellFlavours.front();
}

QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

QString KeyOf(const TSettingKey &row)
{
    return QString::fromLatin1(row.Key);
}

// The hints of the shell's controls.
constexpr char16_t HintsOffHint[] =
    u"Don't use the embeded help system. No pop-up will appear and no info will be displayed in "
    u"status bar.";
constexpr char16_t HintsTooltipsHint[] =
    u"Show a hint when you hold the mouse cursor over an item (button, checkbox, etc)";
constexpr char16_t HintsStatBarHint[] = u"Show information about an item in status bar.";
constexpr char16_t HideHintHint[] =
    u"The hints will automatically disappear after this interval.\nIf you don't have time to "
    u"read the hints, please increase this value with few seconds.";
constexpr char16_t AutoStartUpHint[] = u"This program will start at Windows' start-up";
constexpr char16_t DesktopShortcutHint[] = u"Create a shortcut to this program on desktop";
constexpr char16_t SoundsHint[] = u"Make a sond on 'COPY' event";

// Where an installed program keeps its manual, relative to its own folder; %1 is the product's
// name in lower case.
constexpr std::array<const char16_t *, 6> InstalledManualPlaces = {{
    u"README.md",
    u"README",
    u"../share/doc/%1/manual.html",
    u"../share/doc/%1/README.md",
    u"../share/doc/%1/README",
    u"../share/doc/quarn-picture-tools/README.md",
}};

QString InstalledManual(const QString &productName)
{
    for (const char16_t *place : InstalledManualPlaces) {
        const QFileInfo file(AppFolder() + Text(place).arg(productName.toLower()));
        if (file.isFile() && file.isReadable())
            return file.canonicalFilePath();
    }
    return {};
}

// A window at least this much of which lies on a screen can be reached with the mouse.
constexpr int SmallestVisiblePart = 48;

// The screen that shows most of `bounds`, when it shows enough of it to reach the window.
QScreen *ScreenShowing(const QRect &bounds)
{
    QScreen *best = nullptr;
    qint64 bestArea = 0;
    const int neededWidth = std::min(SmallestVisiblePart, bounds.width());
    const int neededHeight = std::min(SmallestVisiblePart, bounds.height());
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(bounds);
        if (shown.width() < neededWidth || shown.height() < neededHeight)
            continue;
        const qint64 area = qint64(shown.width()) * shown.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

} // namespace

QString ShellProgramName(TShellProgram program)
{
    return Text(FlavourOf(program).Name);
}

QString ShortHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

// ---- Construction ----

TProgramShell::TProgramShell(QMainWindow *window, TShellProgram program)
    : QObject(window), FWindow(window), FProgram(program)
{
    setObjectName(QStringLiteral("ProgramShell"));
    BuildHelpGroup();
    BuildSystemGroup();
    BuildInterfaceGroup();

    FTrayIcon = new QSystemTrayIcon(this);
    FTrayMenu = std::make_unique<QMenu>();
    QAction *exitAction = FTrayMenu->addAction(QStringLiteral("Exit"));
    connect(exitAction, &QAction::triggered, this, [this] { ExitProgram(); });
    FTrayIcon->setContextMenu(FTrayMenu.get());
    FTrayIcon->setToolTip(ProductName());

    ConnectReactions();
    // The hint modes and the tray watch the events of every widget, dialogs included.
    qApp->installEventFilter(this);

    // The window follows the designed values until the settings are loaded.
    spnHideHintChange(spnHideHint->value());
    spnOpacityChange(spnOpacity->value());
}

TProgramShell::~TProgramShell()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    if (FHiddenInTray)
        QApplication::setQuitOnLastWindowClosed(FQuitOnLastWindowClosed);
    // The tray icon outlives this body (it is a child); it must not keep the menu freed below.
    FTrayIcon->setContextMenu(nullptr);
}

void TProgramShell::BuildHelpGroup()
{
    grpHelp = new QGroupBox(QStringLiteral("Help"), FWindow);
    grpHelp->setObjectName(QStringLiteral("grpHelp"));
    auto *layout = new QVBoxLayout(grpHelp);

    struct TRadioRow {
        QRadioButton **Target;
        const char *Name;
        const char16_t *Caption;
        const char16_t *Hint;
    };
    const std::array<TRadioRow, 3> radios = {{
        {&radHintsOff, "radHintsOff", u"Turn off the embeded help system", HintsOffHint},
        {&radHintsTooltips, "radHintsTooltips", u"Show help as tool-tips", HintsTooltipsHint},
        {&radHintsStatBar, "radHintsStatBar", u"Show help in status bar also", HintsStatBarHint},
    }};
    for (const TRadioRow &row : radios) {
        auto *radio = new QRadioButton(Text(row.Caption), grpHelp);
        radio->setObjectName(QString::fromLatin1(row.Name));
        radio->setToolTip(Text(row.Hint));
        layout->addWidget(radio);
        *row.Target = radio;
    }

    auto *hideRow = new QHBoxLayout;
    lblHideHint = new QLabel(QStringLiteral("Hide hint after"), grpHelp);
    lblHideHint->setObjectName(QStringLiteral("lblHideHint"));
    spnHideHint = new QSpinBox(grpHelp);
    spnHideHint->setObjectName(QStringLiteral("spnHideHint"));
    spnHideHint->setRange(800, 20000);
    spnHideHint->setSingleStep(100);
    spnHideHint->setValue(FlavourOf(FProgram).DesignedHideHint);
    lblHideHintUnit = new QLabel(QStringLiteral("miliseconds."), grpHelp);
    lblHideHintUnit->setObjectName(QStringLiteral("lblHideHintUnit"));
    for (QLabel *label : {lblHideHint, lblHideHintUnit})
        label->setToolTip(Text(HideHintHint));
    lblHideHint->setBuddy(spnHideHint);
    hideRow->addWidget(lblHideHint);
    hideRow->addWidget(spnHideHint);
    hideRow->addWidget(lblHideHintUnit);
    hideRow->addStretch(1);
    layout->addLayout(hideRow);
}

void TProgramShell::BuildSystemGroup()
{
    grpSystem = new QGroupBox(QStringLiteral("System"), FWindow);
    grpSystem->setObjectName(QStringLiteral("grpSystem"));
    FSystemLayout = new QVBoxLayout(grpSystem);

    chkAutoStartUp = new QCheckBox(QStringLiteral("Start with Windows"), grpSystem);
    chkAutoStartUp->setObjectName(QStringLiteral("chkAutoStartUp"));
    chkAutoStartUp->setToolTip(Text(AutoStartUpHint));
    btnDesktopShortcut = new QPushButton(QStringLiteral("Create shortcut"), grpSystem);
    btnDesktopShortcut->setObjectName(QStringLiteral("btnDesktopShortcut"));
    btnDesktopShortcut->setToolTip(Text(DesktopShortcutHint));

    auto *shortcutRow = new QHBoxLayout;
    shortcutRow->addWidget(btnDesktopShortcut);
    shortcutRow->addStretch(1);
    if (FlavourOf(FProgram).ShortcutFirst) {
        FSystemLayout->addLayout(shortcutRow);
        FSystemLayout->addWidget(chkAutoStartUp);
    } else {
        FSystemLayout->addWidget(chkAutoStartUp);
        FSystemLayout->addLayout(shortcutRow);
    }
}

void TProgramShell::BuildInterfaceGroup()
{
    const TShellFlavour &flavour = FlavourOf(FProgram);
    grpInterface = new QGroupBox(QStringLiteral("Interface"), FWindow);
    grpInterface->setObjectName(QStringLiteral("grpInterface"));
    auto *layout = new QVBoxLayout(grpInterface);

    chkSkins = new QCheckBox(QStringLiteral("Use skins *"), grpInterface);
    chkSkins->setObjectName(QStringLiteral("chkSkins"));
    chkSkins->setToolTip(Text(flavour.SkinsHint));
    chkSounds = new QCheckBox(QStringLiteral("Use sounds"), grpInterface);
    chkSounds->setObjectName(QStringLiteral("chkSounds"));
    chkSounds->setToolTip(Text(SoundsHint));
    chkTrayIcon = new QCheckBox(QStringLiteral("Minimize to tray"), grpInterface);
    chkTrayIcon->setObjectName(QStringLiteral("chkTrayIcon"));

    auto *opacityRow = new QHBoxLayout;
    lblOpacity = new QLabel(Text(flavour.OpacityCaption), grpInterface);
    lblOpacity->setObjectName(QStringLiteral("lblOpacity"));
    spnOpacity = new QSpinBox(grpInterface);
    spnOpacity->setObjectName(QStringLiteral("spnOpacity"));
    spnOpacity->setRange(30, 255);
    spnOpacity->setSingleStep(3);
    spnOpacity->setValue(199);
    lblOpacity->setBuddy(spnOpacity);
    opacityRow->addWidget(lblOpacity);
    opacityRow->addWidget(spnOpacity);
    opacityRow->addStretch(1);

    layout->addWidget(chkSkins);
    if (flavour.TrayBeforeSounds) {
        layout->addWidget(chkTrayIcon);
        layout->addLayout(opacityRow);
        layout->addWidget(chkSounds);
    } else {
        layout->addWidget(chkSounds);
        layout->addWidget(chkTrayIcon);
        layout->addLayout(opacityRow);
    }
    if (flavour.SkinsNote != nullptr) {
        lblSkinsNote = new QLabel(Text(flavour.SkinsNote), grpInterface);
        lblSkinsNote->setObjectName(QStringLiteral("lblSkinsNote"));
        lblSkinsNote->setWordWrap(true);
        // Its own style sheet keeps the note gray whether the skin is on or off.
        lblSkinsNote->setStyleSheet(QStringLiteral("color: gray;"));
        layout->addWidget(lblSkinsNote);
    }
}

void TProgramShell::ConnectReactions()
{
    connect(spnHideHint, &QSpinBox::valueChanged, this, &TProgramShell::spnHideHintChange);
    connect(spnOpacity, &QSpinBox::valueChanged, this, &TProgramShell::spnOpacityChange);
    connect(chkSkins, &QCheckBox::toggled, this, &TProgramShell::chkSkinsClick);
    connect(chkAutoStartUp, &QCheckBox::toggled, this, &TProgramShell::chkAutoStartUpClick);
    connect(btnDesktopShortcut, &QPushButton::clicked, this, &TProgramShell::btnDesktopShortcutClick);
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            TrayIconClick();
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { RunSaveOnceGuarded(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TProgramShell::RunSaveOnceGuarded);
}

QBoxLayout *TProgramShell::SystemLayout() const
{
    return FSystemLayout;
}

void TProgramShell::SetStatusLabel(QLabel *label)
{
    FStatusLabel = label;
}

std::span<const TSettingKey> TProgramShell::SettingRows(TShellProgram program)
{
    if (program == TShellProgram::Sortlane)
        return SortlaneSettingRows;
    return ScalewiseSettingRows;
}

std::span<const TSettingKey> TProgramShell::PlacementRows(TShellProgram program)
{
    if (program == TShellProgram::Sortlane)
        return SortlanePlacementRows;
    return ScalewisePlacementRows;
}

// ---- Reactions of the controls ----

void TProgramShell::spnHideHintChange(int value)
{
    // Qt has no application-wide display time: every widget carries its own. Widgets made
    // later take it when they are polished, and at the latest when their first tool-tip is
    // asked for (HandleToolTip).
    FWindow->setToolTipDuration(value);
    const QList<QWidget *> widgets = FWindow->findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        widget->setToolTipDuration(value);
}

void TProgramShell::spnOpacityChange(int value)
{
    // 255 gives exactly 1.0, which switches translucency off.
    FWindow->setWindowOpacity(value / 255.0);
}

void TProgramShell::chkSkinsClick(bool checked)
{
    // Only switching off acts at once; a skin switched on waits for the next start.
    if (!checked && FSkinsActive) {
        FWindow->setStyleSheet(QString());
        FSkinsActive = false;
        FSkinsReleased = true;
    }
}

void TProgramShell::chkAutoStartUpClick(bool checked)
{
    SetAutoStart(checked);
}

void TProgramShell::btnDesktopShortcutClick()
{
    CreateAppShortcut(ProductName(), true);
}

void TProgramShell::TrayIconClick()
{
    RestoreFromTray();
}

// ---- Hints ----

bool TProgramShell::BelongsToWindow(const QWidget *widget) const
{
    // Dialogs of the window count as the window's: the walk goes on past their window border.
    for (const QWidget *current = widget; current != nullptr; current = current->parentWidget()) {
        if (current == FWindow)
            return true;
    }
    return false;
}

bool TProgramShell::HandleToolTip(QWidget *widget, QEvent *event)
{
    if (radHintsOff->isChecked()) {
        QToolTip::hideText();
        return true;
    }
    const int duration = spnHideHint->value();
    if (widget->toolTipDuration() != duration)
        widget->setToolTipDuration(duration);
    const QString hint = widget->toolTip();
    // A widget without a hint passes the event on to its parent.
    if (hint.isEmpty())
        return false;
    if (radHintsStatBar->isChecked() && FStatusLabel)
        FStatusLabel->setText(LongHint(hint));
    const QString shortHint = ShortHint(hint);
    if (shortHint == hint)
        return false; // Qt shows it, for the duration set above
    if (shortHint.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    const auto *help = static_cast<QHelpEvent *>(event);
    QToolTip::showText(help->globalPos(), shortHint, widget, QRect(), duration);
    return true;
}

void TProgramShell::ShowStatusHint(QWidget *widget)
{
    if (!FStatusLabel)
        return;
    // The hint of the item under the mouse: its own, or that of the nearest parent with one.
    for (QWidget *current = widget; current != nullptr; current = current->parentWidget()) {
        if (!current->toolTip().isEmpty()) {
            FStatusLabel->setText(LongHint(current->toolTip()));
            return;
        }
        if (current == FWindow)
            return;
    }
}

bool TProgramShell::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
        // A widget made after the hide-hint time was set takes it before it is first shown.
        if (auto *widget = qobject_cast<QWidget *>(watched); widget != nullptr && BelongsToWindow(widget))
            widget->setToolTipDuration(spnHideHint->value());
        break;
    case QEvent::ToolTip:
        if (auto *widget = qobject_cast<QWidget *>(watched); widget != nullptr && BelongsToWindow(widget))
            return HandleToolTip(widget, event);
        break;
    case QEvent::Enter:
        // The status bar follows the mouse from item to item, not only when a tool-tip is due.
        if (radHintsStatBar->isChecked()) {
            if (auto *widget = qobject_cast<QWidget *>(watched); widget != nullptr && BelongsToWindow(widget))
                ShowStatusHint(widget);
        }
        break;
    case QEvent::WindowStateChange:
        if (watched == FWindow && FWindow->isMinimized() && chkTrayIcon->isChecked() && !FHiddenInTray
            && SystemTrayAvailable()) {
            // Hiding inside the state change would confuse the platform window; it waits for the
            // event to finish.
            QMetaObject::invokeMethod(this, &TProgramShell::HideToTray, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// ---- Tray ----

bool TProgramShell::SystemTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QIcon TProgramShell::TrayPicture() const
{
    QIcon icon = FWindow->windowIcon();
    if (icon.isNull())
        icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon(AboutPicture(FProgram).scaled(32, 32, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    return icon;
}

void TProgramShell::HideToTray()
{
    // The user may have restored the window before this queued step ran.
    if (!FWindow->isMinimized() || FHiddenInTray)
        return;
    FTrayIcon->setIcon(TrayPicture());
    FTrayIcon->show();
    // With the window hidden, a message box would be the last window; closing it must not end
    // the program.
    FQuitOnLastWindowClosed = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    FHiddenInTray = true;
    FWindow->hide();
}

void TProgramShell::RestoreFromTray()
{
    FTrayIcon->hide();
    const bool wasHidden = FHiddenInTray;
    if (FHiddenInTray) {
        FHiddenInTray = false;
        QApplication::setQuitOnLastWindowClosed(FQuitOnLastWindowClosed);
    }
    if (!wasHidden && !FWindow->isMinimized())
        return;
    FWindow->setWindowState((FWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
}

void TProgramShell::ExitProgram()
{
    RestoreFromTray();
    FWindow->close();
}

// ---- Start ----

bool TProgramShell::NoteFirstStart(const QString &iniFile)
{
    FFirstStart = !QFileInfo::exists(iniFile);
    return FFirstStart;
}

void TProgramShell::ApplyPlacementBounds(const TQuarnIniFile &ini)
{
    const std::span<const TSettingKey> rows = PlacementRows(FProgram);
    PlaceWindow(FWindow, QRect(ReadSettingValue(ini, rows[RowLeft]), ReadSettingValue(ini, rows[RowTop]),
                               ReadSettingValue(ini, rows[RowWidth]), ReadSettingValue(ini, rows[RowHeight])));
}

void PlaceWindow(QWidget *window, const QRect &saved)
{
    QScreen *screen = ScreenShowing(saved);
    QScreen *sizing = screen;
    if (sizing == nullptr)
        sizing = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    QSize size = saved.size();
    if (sizing != nullptr)
        size = size.boundedTo(sizing->availableGeometry().size());
    window->resize(size);
    // A position on no screen (a screen since removed) would lose the window: it stays where
    // it was designed to open.
    if (screen != nullptr)
        window->move(saved.topLeft());
}

void TProgramShell::LoadPlacement(const TQuarnIniFile &ini, QTabWidget *pages, int fallbackPage)
{
    const std::span<const TSettingKey> rows = PlacementRows(FProgram);
    if (pages != nullptr) {
        int page = ReadSettingValue(ini, rows[RowLastUsedTab]);
        if (page < 0 || page >= pages->count() || !pages->isTabVisible(page))
            page = fallbackPage;
        pages->setCurrentIndex(page);
    }
    const bool maximized = ReadSettingValue(ini, rows[RowMaximized]) != 0;
    const bool hasBounds = ini.ValueExists(QString::fromLatin1(WindowStateSection), KeyOf(rows[RowLeft]));
    if (FProgram == TShellProgram::Sortlane) {
        if (maximized)
            FWindow->setWindowState(FWindow->windowState() | Qt::WindowMaximized);
        else if (hasBounds)
            ApplyPlacementBounds(ini);
    } else {
        if (hasBounds)
            ApplyPlacementBounds(ini);
        if (maximized)
            FWindow->setWindowState(FWindow->windowState() | Qt::WindowMaximized);
    }
}

void TProgramShell::SavePlacement(TQuarnIniFile &ini, QTabWidget *pages) const
{
    const std::span<const TSettingKey> rows = PlacementRows(FProgram);
    const QString section = QString::fromLatin1(WindowStateSection);
    const bool maximized = FWindow->isMaximized();
    if (!maximized) {
        // Frame position and client size: what move() and resize() take back.
        const QPoint position = FWindow->pos();
        const QSize size = FWindow->size();
        ini.WriteInteger(section, KeyOf(rows[RowLeft]), position.x());
        ini.WriteInteger(section, KeyOf(rows[RowTop]), position.y());
        ini.WriteInteger(section, KeyOf(rows[RowWidth]), size.width());
        ini.WriteInteger(section, KeyOf(rows[RowHeight]), size.height());
    }
    ini.WriteBool(section, KeyOf(rows[RowMaximized]), maximized);
    if (pages != nullptr)
        ini.WriteInteger(section, KeyOf(rows[RowLastUsedTab]), pages->currentIndex());
}

QString TProgramShell::SkinStyleSheet()
{
    return QStringLiteral(
        "QMainWindow, QDialog { background-color: #e8eef6; }\n"
        "QGroupBox { border: 1px solid #9fb3cc; border-radius: 4px; margin-top: 1.2em; padding-top: 4px; }\n"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #23466e; font-weight: bold; }\n"
        "QPushButton { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfefe, stop:1 #d4dfed);"
        " border: 1px solid #7d97b8; border-radius: 3px; padding: 3px 10px; }\n"
        "QPushButton:hover { background-color: #eef4fb; }\n"
        "QPushButton:pressed { background-color: #c3d3e7; }\n"
        "QPushButton:disabled { color: #8a96a6; }\n"
        "QTabWidget::pane { border: 1px solid #9fb3cc; background-color: #f6f9fc; }\n"
        "QTabBar::tab { background-color: #d7e1ee; border: 1px solid #9fb3cc; padding: 4px 12px; }\n"
        "QTabBar::tab:selected { background-color: #f6f9fc; }\n"
        "QStatusBar { background-color: #d7e1ee; }\n");
}

void TProgramShell::ApplySkins()
{
    if (chkSkins->isChecked() && !FSkinsReleased) {
        FWindow->setStyleSheet(SkinStyleSheet());
        FSkinsActive = true;
        return;
    }
    if (FSkinsActive)
        FWindow->setStyleSheet(QString());
    FSkinsActive = false;
    FSkinsReleased = true;
    // Qt paints every widget through its window's back buffer, so the double buffering that
    // Scalewise ties to the skin needs no switch here (see SetDoubleBuffered).
}

void TProgramShell::CreateFirstStartShortcut()
{
    if (!FFirstStart)
        return;
    if (FlavourOf(FProgram).AskBeforeShortcut && !MesajYesNo(Text(ShortcutQuestion)))
        return;
    btnDesktopShortcutClick();
}

// ---- Save once ----

void TProgramShell::SetSaveOnce(std::function<void()> save)
{
    FSave = std::move(save);
}

void TProgramShell::RunSaveOnce()
{
    if (FSaved || !FSave)
        return;
    FSaved = true;
    FSave();
}

void TProgramShell::RunSaveOnceGuarded()
{
    // Called from the application's signals, where no exception may pass; the save of a
    // session's end has nobody to show a message to.
    try {
        RunSaveOnce();
    } catch (const std::exception &error) {
        qWarning("%s: the settings were not saved: %s", qPrintable(ProductName()), error.what());
    }
}

// ---- Help menu and About box ----

void TProgramShell::ShowAboutBox()
{
    TAboutBox box(this, FWindow);
    box.exec();
}

void TProgramShell::OpenWebItem(TWebItem item)
{
    const QString address = WebAddress(item, ProductName());
    if (address.isEmpty()) {
        if (item == TWebItem::OnlineManual) {
            const QString manual = InstalledManual(ProductName());
            if (!manual.isEmpty()) {
                ShellOpen(manual);
                return;
            }
        }
        MesajInfo(QStringLiteral("This copy of %1 was built without an address for %2.")
                      .arg(ProductName(), WebItemName(item)));
        return;
    }
    ShellOpen(address);
    if (item == TWebItem::SupportForum)
        MesajInfo(Text(SupportForumNotice));
}

void TProgramShell::BindWebLabel(TInternetLabel *label, TWebItem item)
{
    label->SetLinkHint(true);
    label->SetLink(WebAddress(item, ProductName()));
    // A label without an address would do nothing at all; it says why instead.
    label->OnLinkActivating = [this, item](TInternetLabel *, bool &canActivate) {
        if (!canActivate)
            OpenWebItem(item);
    };
}

QPixmap AboutPicture(TShellProgram program)
{
    const TShellFlavour &flavour = FlavourOf(program);
    QImage picture(400, 240, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, picture.height());
    background.setColorAt(0, QColor::fromRgb(flavour.AboutTop));
    background.setColorAt(1, QColor::fromRgb(flavour.AboutBottom));
    painter.fillRect(picture.rect(), background);
    // A row of growing squares on the right: the maker's mark in the program's colour.
    QColor mark = QColor::fromRgb(flavour.AboutMark);
    painter.setPen(Qt::NoPen);
    for (int step = 0; step < 4; ++step) {
        mark.setAlpha(60 + 45 * step);
        painter.setBrush(mark);
        const int side = 18 + 14 * step;
        painter.drawRoundedRect(QRectF(250 + 30 * step - side / 2.0, 70 - side / 2.0, side, side), 4, 4);
    }
    painter.setPen(QPen(QColor::fromRgb(flavour.AboutMark), 2));
    painter.drawLine(20, 190, 380, 190);
    painter.end();
    return QPixmap::fromImage(picture);
}

QString TAboutBox::VersionText(TShellProgram program)
{
    return QStringLiteral("Version ")
        + (program == TShellProgram::Sortlane ? AppVersion() : AppVersionString());
}

TAboutBox::TAboutBox(TProgramShell *shell, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    const TShellProgram program = shell->Program();
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About ") + shell->ProductName());

    const QPixmap picture = AboutPicture(program);
    imgPicture = new QLabel(this);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    imgPicture->setPixmap(picture);
    imgPicture->setGeometry(QRect(QPoint(0, 0), picture.size()));
    // The box is as large as its picture, which is never smaller than its labels need.
    setFixedSize(picture.size());

    QPalette textPalette = palette();
    textPalette.setColor(QPalette::WindowText, QColor(30, 40, 60));
    struct TLabelRow {
        QLabel **Target;
        const char *Name;
        QString Caption;
        QRect Bounds;
        int PointSize;
    };
    std::vector<TLabelRow> rows = {
        {&lblVersion, "lblVersion", VersionText(program), QRect(20, 200, 360, 20), 0},
        {&lblNotice, "lblNotice", Text(NoticeText), QRect(20, 160, 360, 24), 0},
    };
    if (program == TShellProgram::Sortlane)
        rows.push_back({&lblProduct, "lblProduct", shell->ProductName(), QRect(20, 40, 220, 48), 22});
    for (const TLabelRow &row : rows) {
        auto *label = new QLabel(row.Caption, imgPicture);
        label->setObjectName(QString::fromLatin1(row.Name));
        label->setGeometry(row.Bounds);
        label->setPalette(textPalette);
        if (row.PointSize > 0) {
            QFont font = label->font();
            font.setPointSize(row.PointSize);
            font.setBold(true);
            label->setFont(font);
        }
        label->installEventFilter(this);
        *row.Target = label;
    }
    imgPicture->installEventFilter(this);

    if (program == TShellProgram::Sortlane) {
        lblContact = new TInternetLabel(Text(ContactCaption), imgPicture);
        lblContact->setObjectName(QStringLiteral("lblContact"));
        lblContact->setGeometry(20, 100, 120, 22);
        shell->BindWebLabel(lblContact, TWebItem::SupportContact);
    }

    QScreen *screen = parent != nullptr && parent->screen() != nullptr ? parent->screen()
                                                                       : QGuiApplication::primaryScreen();
    if (screen != nullptr)
        move(screen->availableGeometry().center() - rect().center());
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- Termination signals ----

namespace {

// The pipe the signal handler writes to and the event loop reads; it lives as long as the
// process, as the handlers do.
int TerminationPipe[2] = {-1, -1};
std::atomic<bool> TerminationPending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

constexpr std::array<int, 3> TerminationSignals = {SIGTERM, SIGHUP, SIGINT};

extern "C" void TerminationSignalHandler(int signalNumber)
{
    const int savedErrno = errno;
    if (TerminationPending.exchange(true)) {
        // The first signal is still waiting for the event loop: the program is stuck, and ends
        // as the signal ends it by default.
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
    } else {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(TerminationPipe[1], &byte, 1);
    }
    errno = savedErrno;
}

void CloseMainWindows()
{
    unsigned char buffer[16];
    while (::read(TerminationPipe[0], buffer, sizeof buffer) > 0) {
    }

    QList<QPointer<QMainWindow>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<QMainWindow *>(widget))
            windows.append(window);
    }
    bool closed = false;
    for (const QPointer<QMainWindow> &window : windows) {
        if (window.isNull())
            continue;
        auto *shell = window->findChild<TProgramShell *>(QString(), Qt::FindDirectChildrenOnly);
        if (shell != nullptr && shell->IsHiddenInTray()) {
            shell->ExitProgram();
            closed = true;
        } else if (window->isVisible()) {
            window->close();
            closed = true;
        }
    }
    if (closed) {
        TerminationPending = false;
        return;
    }
    // With no window to close there is nothing to save: the program is asked to quit, and the
    // flag stays set, so a further signal ends it by default should the quit not get through
    // (before the event loop runs, a quit does nothing).
    QCoreApplication::quit();
}

} // namespace

void CloseWindowsOnTerminationSignals()
{
    static bool installed = false;
    if (installed)
        return;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        qWarning("CloseWindowsOnTerminationSignals needs a QApplication");
        return;
    }
    if (::pipe2(TerminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("The termination signals keep their default action: no pipe (%s)", std::strerror(errno));
        return;
    }
    installed = true;
    auto *notifier = new QSocketNotifier(TerminationPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { CloseMainWindows(); });

    struct sigaction action = {};
    action.sa_handler = TerminationSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : TerminationSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace quarn
