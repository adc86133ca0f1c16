// Pixhaul's start-up and shut-down: the data and temporary folders, the settings file read
// once at start-up and written once when the window goes, and the Browse action.

#include "PixhaulWindow.h"

#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "InternetLabel.h"
#include "Messages.h"
#include "ProgramShell.h"
#include "QuarnIniFile.h"
#include "SelectFolderDialog.h"
#include "SettingsBinding.h"
#include "ShellRoutines.h"
#include "WebAddresses.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWebEngineView>

#include <string_view>

namespace pixhaul {

namespace {

constexpr char16_t IniProductName[] = u"Lumora Pixhaul";
constexpr char16_t ShortName[] = u"Pixhaul";
constexpr char16_t TemporaryFolderName[] = u"Temp/";
constexpr char16_t BrowseCaption[] = u"Select output folder";
constexpr char WindowSection[] = "Window";

QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

bool IsKey(const quarn::TSettingKey &row, const char *section, const char *key)
{
    return std::string_view(row.Section) == section && std::string_view(row.Key) == key;
}

} // namespace

QString TfrmFlickr::SettingsFileName() const
{
    return quarn::IniFileName(Text(IniProductName));
}

void TfrmFlickr::FormCreate()
{
    CurPage = 0;
    AppDataFolder = quarn::UserDataFolder(Text(IniProductName));
    AppTempFolder = AppDataFolder + Text(TemporaryFolderName);
    quarn::MakeFolderMsg(AppTempFolder);
    LoadSettings();
    WriteHtmlTemplates(AppDataFolder);
    lblHomePage->SetLink(quarn::WebAddress(quarn::TWebItem::ProductPage, Text(ShortName)));
    lblVersion->setText(QStringLiteral("Version ") + quarn::AppVersionShort());
}

void TfrmFlickr::FormDestroy()
{
    StopDownload();
    SetStatus(QStringLiteral("Operation canceled"));
    SaveSettings();
    // The view lets go of the page files before their folder goes; the view and its page also
    // go before the profile they use.
    delete WebBrowser;
    WebBrowser = nullptr;
    quarn::DeleteFolder(AppTempFolder);
}

void TfrmFlickr::LoadSettings()
{
    const quarn::TQuarnIniFile ini(SettingsFileName());
    std::array<quarn::TSettingKey, PixhaulSettingKeys.size()> rows{};
    for (size_t at = 0; at < rows.size(); ++at)
        rows[at] = PixhaulSettingKeys[PixhaulReadOrder[at]];
    QRect bounds(pos(), size());
    quarn::LoadSettingControls(
        ini, rows, this,
        [this, &ini, &bounds](const quarn::TSettingKey &row) {
            const int value = quarn::ReadSettingValue(ini, row);
            if (IsKey(row, WindowSection, "Top"))
                bounds.moveTop(value);
            else if (IsKey(row, WindowSection, "Left"))
                bounds.moveLeft(value);
            else if (IsKey(row, WindowSection, "Height"))
                bounds.setHeight(value);
            else if (IsKey(row, WindowSection, "Width"))
                bounds.setWidth(value);
            else if (IsKey(row, "Key", "APIKey"))
                edtFlikrAPI->setText(quarn::ReadSettingText(ini, row));
        },
        [](const quarn::TSettingKey &) { return DefaultOutputFolder(); });
    // A position that lies on no screen any more is not used; the size never exceeds the screen.
    quarn::PlaceWindow(this, bounds);
    chkResFilterClick();
}

void TfrmFlickr::SaveSettings()
{
    quarn::TQuarnIniFile ini(SettingsFileName());
    // The position of the frame and the size of the window, the measures PlaceWindow restores.
    const QRect bounds(pos(), size());
    quarn::SaveSettingControls(ini, PixhaulSettingKeys, this, [this, &ini, &bounds](const quarn::TSettingKey &row) {
        const QString section = QString::fromLatin1(row.Section);
        const QString key = QString::fromLatin1(row.Key);
        if (IsKey(row, WindowSection, "Top"))
            ini.WriteInteger(section, key, bounds.top());
        else if (IsKey(row, WindowSection, "Left"))
            ini.WriteInteger(section, key, bounds.left());
        else if (IsKey(row, WindowSection, "Height"))
            ini.WriteInteger(section, key, bounds.height());
        else if (IsKey(row, WindowSection, "Width"))
            ini.WriteInteger(section, key, bounds.width());
        else if (IsKey(row, "Key", "APIKey"))
            ini.WriteString(section, key, edtFlikrAPI->text());
    });
    const QString error = ini.UpdateFile();
    if (!error.isEmpty())
        quarn::MesajError(error);
}

void TfrmFlickr::btnBrowserClick()
{
    const QString text = edtOutput->text();
    // The dialog opens at the folder part of the text: for a text without a trailing separator
    // that is the parent of the named folder.
    QString folder = text.left(text.lastIndexOf(u'/') + 1);
    if (quarn::SelectAFolder(Text(BrowseCaption), folder, quarn::SelectFolderOption::AllowCreate))
        edtOutput->setText(quarn::Trail(folder));
    // Nothing can be made of an empty field.
    if (!edtOutput->text().isEmpty())
        quarn::MakeFolderMsg(edtOutput->text());
}

} // namespace pixhaul
