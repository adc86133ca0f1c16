// Sortlane's start and end: "Sortlane.ini" read once at start into the controls, the window's
// placement and the panels, the start sequence up to the first picture on show, and the
// settings written once at the end of the run.

#include "SortlaneSettings.h"
#include "SortlaneWindow.h"

#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "GeneralErrorReport.h"
#include "ProgramShell.h"
#include "QuarnDirListBox.h"
#include "QuarnFileList.h"
#include "QuarnIniFile.h"
#include "SettingsBinding.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>
#include <array>
#include <string_view>

namespace sortlane {

namespace {

// The page a first start shows, and the one a stored page that does not exist falls back to.
constexpr int SortByNamePage = 0;
// The categories panel's place among the splitter's children.
constexpr int CategoriesPosition = 1;

// A panel toggle: the key it is stored under, its check command and the handler that shows or
// hides its panel.
struct TPanelToggle {
    const char *Key;
    QAction *TSortlaneWindow::*Action;
    void (TSortlaneWindow::*Toggle)();
};

constexpr std::array<TPanelToggle, 4> PanelToggles = {{
    {"mnuViewExplorer", &TSortlaneWindow::mnuViewExplorer, &TSortlaneWindow::mnuViewExplorerClick},
    {"mnuViewCateg", &TSortlaneWindow::mnuViewCateg, &TSortlaneWindow::mnuViewCategClick},
    {"mnuShowBtnPnl", &TSortlaneWindow::mnuShowBtnPnl, &TSortlaneWindow::mnuShowBtnPnlClick},
    {"actRename", &TSortlaneWindow::actRename, &TSortlaneWindow::actRenameExecute},
}};

const TPanelToggle *FindPanelToggle(std::string_view key)
{
    const auto found = std::find_if(PanelToggles.begin(), PanelToggles.end(),
                                    [key](const TPanelToggle &toggle) { return key == toggle.Key; });
    return found == PanelToggles.end() ? nullptr : &*found;
}

bool IsKey(const quarn::TSettingKey &row, std::string_view key)
{
    return key == row.Key;
}

QString SectionOf(const quarn::TSettingKey &row)
{
    return QString::fromLatin1(row.Section);
}

QString KeyOf(const quarn::TSettingKey &row)
{
    return QString::fromLatin1(row.Key);
}

} // namespace

QString TSortlaneWindow::SettingsFileName() const
{
    return quarn::UserDataFolder(QString::fromUtf16(ProductName)) + QString::fromUtf16(sortlane::SettingsFileName);
}

void TSortlaneWindow::Start(const TStartTarget &target)
{
    FDataFolder = quarn::UserDataFolder(QString::fromUtf16(ProductName));
    Shell->NoteFirstStart(SettingsFileName());
    LoadSettings();
    Shell->ApplySkins();
    if (Shell->IsFirstStart()) {
        tabPages->setCurrentIndex(SortByNamePage);
        Shell->CreateFirstStartShortcut();
    }
    MakeStartCategories();
    QCoreApplication::processEvents();

    // The folder change selects and shows the folder's first picture. Without a folder on the
    // command line, the folder browsed at the last close is taken up again; a folder that is
    // gone gives the program's own folder.
    const QString folder = target.Folder.isEmpty() ? FLastPath : target.Folder;
    GoToFolder(quarn::FolderExists(folder) ? folder : quarn::AppFolder());
    // From here on the window holds the user's settings, categories and folder, which the end of
    // the run writes back. A run that ends during the start (a signal while the first start's
    // question is open) writes nothing, so the next start is a first start again.
    FStarted = true;
    // The keys belong to the file list, so a category key pressed at once files the picture.
    FileListBox->setFocus();
    if (target.Picture.isEmpty())
        return;
    if (FileListBox->SelectByName(target.Picture) >= 0)
        Guarded([this] { FileListBoxClick(); });
    else if (FileListBox->Count() > 0)
        FileListBox->SelectItem(0); // a picture the list does not show: the first one stays on show
}

void TSortlaneWindow::LoadSettings()
{
    const quarn::TQuarnIniFile ini(SettingsFileName());
    quarn::LoadSettingControls(
        ini, SortlaneLoadRows, this, [this, &ini](const quarn::TSettingKey &row) { LoadOtherSetting(ini, row); },
        [](const quarn::TSettingKey &) { return quarn::AppFolder(); });
    // A hand-edited file may turn every hint mode off; the hints then show as tool-tips.
    if (!Shell->radHintsOff->isChecked() && !Shell->radHintsStatBar->isChecked())
        Shell->radHintsTooltips->setChecked(true);
}

void TSortlaneWindow::LoadOtherSetting(const quarn::TQuarnIniFile &ini, const quarn::TSettingKey &row)
{
    // The page, the maximised state, position and size are read together, at the first of
    // their keys.
    if (IsKey(row, "Last_used_tab")) {
        Shell->LoadPlacement(ini, tabPages, SortByNamePage);
    } else if (IsKey(row, "pnlCategoriesLeft")) {
        SetCategoriesWidth(quarn::ReadSettingValue(ini, row));
    } else if (IsKey(row, "LastPath")) {
        FLastPath = quarn::ReadSettingText(ini, row, quarn::AppFolder());
    } else if (const TPanelToggle *toggle = FindPanelToggle(row.Key)) {
        (this->*toggle->Action)->setChecked(quarn::ReadSettingValue(ini, row) != 0);
        (this->*toggle->Toggle)();
    }
}

void TSortlaneWindow::SetCategoriesWidth(int width)
{
    FCategoriesWidth = width;
    QList<int> sizes = FPageSplitter->sizes();
    if (sizes.size() > CategoriesPosition) {
        sizes[CategoriesPosition] = width;
        FPageSplitter->setSizes(sizes);
    }
}

void TSortlaneWindow::SaveSettings()
{
    // A window that never started holds only designed values; writing them would make the next
    // start look like a later one.
    if (!FStarted)
        return;
    quarn::TQuarnIniFile ini(SettingsFileName());
    quarn::SaveSettingControls(ini, SortlaneSettingKeys, this,
                               [this, &ini](const quarn::TSettingKey &row) { SaveOtherSetting(ini, row); });
    const QString error = ini.UpdateFile();
    if (!error.isEmpty())
        quarn::MesajError(error);
    SaveCategories();
}

void TSortlaneWindow::SaveOtherSetting(quarn::TQuarnIniFile &ini, const quarn::TSettingKey &row) const
{
    // Position and size (when not maximised), the maximised state and the page are written
    // together at the first of their keys; they share their section, whose text thus keeps the
    // table's order.
    if (IsKey(row, "Left")) {
        Shell->SavePlacement(ini, tabPages);
    } else if (IsKey(row, "pnlCategoriesLeft")) {
        const int width = FCategoriesSide->isVisible() ? FCategoriesSide->width() : FCategoriesWidth;
        ini.WriteInteger(SectionOf(row), KeyOf(row), width);
    } else if (IsKey(row, "LastPath")) {
        ini.WriteString(SectionOf(row), KeyOf(row), Directory->DirectoryTrail());
    } else if (const TPanelToggle *toggle = FindPanelToggle(row.Key)) {
        ini.WriteBool(SectionOf(row), KeyOf(row), (this->*toggle->Action)->isChecked());
    }
}

void TSortlaneWindow::closeEvent(QCloseEvent *event)
{
    // A close while the small-picture scan runs waits for the scan; the window closes and saves
    // once it has ended.
    if (!FActions.AllowClose(this)) {
        event->ignore();
        return;
    }
    Guarded([this] { Shell->RunSaveOnce(); });
    QMainWindow::closeEvent(event);
}

} // namespace sortlane
