// Scalewise's start-up and shut-down: the settings file read once at start and written once at
// the end, the start-up sequence, and the update check with its status texts and question.

#include "ScalewiseSettings.h"
#include "ScalewiseWindow.h"
#include "UpdateSchedule.h"

#include "FileUtilities.h"
#include "GuardedReaction.h"
#include "ProgramShell.h"
#include "QuarnFileList.h"
#include "QuarnIniFile.h"
#include "Questions.h"
#include "SettingsBinding.h"
#include "ShellRoutines.h"
#include "UpdateCheck.h"
#include "WebAddresses.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

namespace scalewise {

namespace {

// The section and key names below must match rows of ScalewiseSettingKeys, because IsRow compares
// rows against them by text.
constexpr char16_t ProductName[] = u"Scalewise";
constexpr char16_t IniName[] = u"Scalewise.INI";
constexpr char16_t UpdatesFolderName[] = u"Updates/";
constexpr char SettingsSection[] = "Settings";
constexpr char ResampleKey[] = "cmbResampleQ";
constexpr char LastCheckKey[] = "LastCheck";
constexpr char LastPathKey[] = "LastPath";
constexpr char PlacementFirstKey[] = "Left";
constexpr char WindowSection[] = "WindowState";

QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Compares by content through string_view, not by pointer, so any spelling of the same key
// matches.
bool IsRow(const quarn::TSettingKey &row, const char *section, const char *key)
{
    return std::string_view(row.Section) == section && std::string_view(row.Key) == key;
}

} // namespace

QString TScalewiseWindow::SettingsFileName() const
{
    // The settings file lives in the product's user data folder, the same folder the update
    // download goes to.
    return quarn::UserDataFolder(Text(ProductName)) + Text(IniName);
}

// Runs once, at the end of the constructor, after every control exists.
void TScalewiseWindow::FormCreate()
{
    // The first start is noted before LoadSettings reads the file, so IsFirstStart can tell a
    // missing file apart.
    Shell->NoteFirstStart(SettingsFileName());
    ShowWelcomeText();
    // The registered save is what RunSaveOnce in closeEvent and the destructor triggers.
    Shell->SetSaveOnce([this] { SaveSettings(); });

    FUpdater = new quarn::TUpdateChecker(this);
    // Both update signals go through Guarded, like the window's other reactions.
    connect(FUpdater, &quarn::TUpdateChecker::Checked, this,
            [this](const quarn::TUpdateResult &result) { quarn::Guarded([&] { UpdateChecked(result); }); });
    connect(FUpdater, &quarn::TUpdateChecker::Downloaded, this,
            [this](const quarn::TUpdateResult &result) { quarn::Guarded([&] { UpdateDownloaded(result); }); });

    LoadSettings();
    // Called after LoadSettings so the size indicator and the quality label show the loaded slider
    // value, not the built-in default.
    OnQualityChanged();
    Shell->ApplySkins();
    if (Shell->IsFirstStart())
        Shell->CreateFirstStartShortcut();
    // Radio buttons set while loading emit no clicked signal, so the mode groups' visibility is
    // brought in line with the loaded mode here.
    OnModeChanged();
    // Not forced: the check runs only when IsUpdateCheckDue says one is due.
    CheckForUpdates(false);
    // Selecting the first entry makes the preview and status show a picture at start.
    if (lstFiles->Count() > 0) {
        lstFiles->SelectItem(0);
        lstFilesSelectionChange();
    }
}

void TScalewiseWindow::LoadSettings()
{
    const quarn::TQuarnIniFile ini(SettingsFileName());
    const std::span<const quarn::TSettingKey> table(ScalewiseSettingKeys);
    quarn::LoadSettingControls(
        ini, table, this,
        [this, &ini](const quarn::TSettingKey &row) {
            // At the Left row the shell restores the whole placement and the current page;
            // LastCheck and LastPath are read as text.
            if (IsRow(row, WindowSection, PlacementFirstKey))
                Shell->LoadPlacement(ini, tabPages, ResizerPage);
            else if (IsRow(row, "Updates", LastCheckKey))
                FLastCheck = ReadLastCheck(ini.ReadString(QString::fromLatin1(row.Section), QString::fromLatin1(row.Key), QString()));
            else if (IsRow(row, SettingsSection, LastPathKey))
                SetFolderText(ini.ReadString(QString::fromLatin1(row.Section), QString::fromLatin1(row.Key), quarn::AppFolder()));
        },
        [](const quarn::TSettingKey &) { return quarn::AppFolder(); });
    // A hand-edited file may turn every mode off: the first mode, set at creation, then stays.
    // Without a hint mode the hints show as tool-tips.
    if (!Shell->radHintsOff->isChecked() && !Shell->radHintsStatBar->isChecked())
        Shell->radHintsTooltips->setChecked(true);
    // The tenths box steps one past each end, so its roll-over can carry into the whole part.
    spnZecimal->setRange(ZecimalBoxMinimum, ZecimalBoxMaximum);
    // A filter index outside the list gives the default filter, not the nearest one.
    const int filter = ini.ReadInteger(QString::fromLatin1(SettingsSection), QString::fromLatin1(ResampleKey), DefaultFilterIndex);
    // The combo box holds one item per filter table row, so its count is the table size.
    if (filter < 0 || filter >= cmbResampleQ->count())
        cmbResampleQ->setCurrentIndex(DefaultFilterIndex);
}

void TScalewiseWindow::SaveSettings()
{
    quarn::TQuarnIniFile ini(SettingsFileName());
    // Mirrors LoadSettings: the placement is written at the Left row, and LastCheck is written
    // only when a check has happened.
    quarn::SaveSettingControls(ini, std::span<const quarn::TSettingKey>(ScalewiseSettingKeys), this, [this, &ini](const quarn::TSettingKey &row) {
        const QString section = QString::fromLatin1(row.Section);
        const QString key = QString::fromLatin1(row.Key);
        if (IsRow(row, WindowSection, PlacementFirstKey))
            Shell->SavePlacement(ini, tabPages);
        else if (IsRow(row, "Updates", LastCheckKey) && FLastCheck.isValid())
            ini.WriteString(section, key, WriteLastCheck(FLastCheck));
        else if (IsRow(row, SettingsSection, LastPathKey))
            ini.WriteString(section, key, edtPath->text());
    });
    // The file is written once, here; a non-empty result is an error text, which is shown to the
    // user.
    const QString error = ini.UpdateFile();
    if (!error.isEmpty())
        quarn::MesajError(error);
}

void TScalewiseWindow::CheckForUpdates(bool forced)
{
    const QString page = quarn::WebAddress(quarn::TWebItem::ProductPage, Text(ProductName));
    const QDate today = QDate::currentDate();
    // A forced check skips the schedule but still honours a running check and a missing product
    // page.
    if (!forced && !IsUpdateCheckDue(spnAutoUpdate->value(), FLastCheck, today, !page.isEmpty()))
        return;
    // A check already under way is not started a second time.
    if (FUpdater->IsRunning())
        return;
    // Without a product page there is nothing to ask; the user who asked is told so.
    if (page.isEmpty()) {
        SetStatus(Text(UpdateErrorText));
        return;
    }
    SetStatus(Text(CheckingText));
    // The date is recorded when the check starts, so the next scheduled check counts from today
    // whatever the check's outcome.
    FLastCheck = today;
    FUpdater->Check(page, quarn::AppVersionString());
}

void TScalewiseWindow::UpdateChecked(const quarn::TUpdateResult &result)
{
    switch (result.Outcome) {
    case quarn::TUpdateOutcome::UpdateAvailable:
        SetStatus(UpdateAvailableText(result.NewVersion, result.CurrentVersion));
        // Downloading starts only after the user agrees; the file goes to the Updates folder under
        // the user data folder.
        if (quarn::MesajInfoYesNo(QStringLiteral("A new version of Scalewise was found: ") + result.NewVersion
                                  + QStringLiteral("\r\nYour current version is: ") + result.CurrentVersion
                                  + QStringLiteral("\r\n\r\nDownload it now?")))
            FUpdater->Download(quarn::UserDataFolder(Text(ProductName)) + Text(UpdatesFolderName));
        break;
    case quarn::TUpdateOutcome::NoUpdate:
        SetStatus(Text(NoUpdateText));
        break;
    case quarn::TUpdateOutcome::Error:
    // A Downloaded outcome reaching this reaction gets the same text as an error.
    case quarn::TUpdateOutcome::Downloaded:
        SetStatus(Text(UpdateErrorText));
        break;
    }
}

void TScalewiseWindow::UpdateDownloaded(const quarn::TUpdateResult &result)
{
    // Any outcome other than Downloaded only sets the error text.
    if (result.Outcome != quarn::TUpdateOutcome::Downloaded) {
        SetStatus(Text(UpdateErrorText));
        return;
    }
    // The folder gets a trailing separator before it is shown in the question and opened.
    const QString folder = QFileInfo(result.FilePath).absolutePath() + u'/';
    // The downloaded file is never run; the user may open its folder.
    if (quarn::MesajInfoYesNo(DownloadedQuestion(folder)))
        quarn::ShellOpen(folder);
}

} // namespace scalewise
