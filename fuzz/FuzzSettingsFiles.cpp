// Fuzzes the loaders on top of the settings-file class (FuzzIniFile covers the class itself):
// the input is written to a file and read as each program's settings file and as Sortlane's
// category file "data.ini".
//
//   - Scalewise: ReadResizeSettings and every row of its table read into the row's range.
//   - Sortlane and Pixhaul: every row of their tables read as the windows read them at start
//     (ReadSettingValue, ReadSettingText), into the row's range.
//   - data.ini: ReadCategoryFile gives at most the read limit of categories, each shortcut
//     round-trips through its text, and the set written back with WriteCategoryFile reads back
//     to the same categories.

#include "PixhaulSettings.h"
#include "QuarnIniFile.h"
#include "ResizeSettings.h"
#include "ScalewiseSettings.h"
#include "SettingsBinding.h"
#include "SortlaneRules.h"
#include "SortlaneSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

// ReadCategoryFile reads no more categories than this, whatever TotalCategories says.
constexpr std::size_t CategoryReadLimit = 10000;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void DropQtMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

const QTemporaryDir &Scratch()
{
    static const QTemporaryDir folder;
    return folder;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool WithinRow(const quarn::TSettingKey &row, int value)
{
    if (row.Kind == quarn::TSettingKind::Boolean)
        return value == 0 || value == 1;
    return row.Minimum > row.Maximum || (value >= row.Minimum && value <= row.Maximum);
}

// A row read by `read` lands in its range; a text row reads without a crash.
template <typename TRead>
void CheckRows(const quarn::TQuarnIniFile &ini, std::span<const quarn::TSettingKey> rows, TRead read)
{
    for (const quarn::TSettingKey &row : rows) {
        if (row.Kind == quarn::TSettingKind::Text)
            Check(!quarn::ReadSettingText(ini, row, QStringLiteral("fallback")).isNull());
        else
            Check(WithinRow(row, read(ini, row)));
    }
}

void CheckScalewise(const quarn::TQuarnIniFile &ini)
{
    CheckRows(ini, scalewise::ScalewiseSettingKeys, scalewise::ReadSettingValue);
    const scalewise::TResizeSettings settings = scalewise::ReadResizeSettings(ini);
    const auto within = [](std::string_view key, int value) {
        return WithinRow(*scalewise::FindScalewiseSetting("Settings", key), value);
    };
    Check(within("spnRound", settings.Round));
    Check(within("spnZecimal", settings.Zecimal));
    Check(within("spnWidth", settings.Width));
    Check(within("cmbResampleQ", settings.FilterIndex));
    Check(within("trkQuality", settings.Quality));
}

void CheckSortlaneAndPixhaul(const quarn::TQuarnIniFile &ini)
{
    CheckRows(ini, sortlane::SortlaneLoadRows, quarn::ReadSettingValue);
    std::vector<quarn::TSettingKey> pixhaulRows;
    for (const std::size_t index : pixhaul::PixhaulReadOrder)
        pixhaulRows.push_back(pixhaul::PixhaulSettingKeys[index]);
    CheckRows(ini, pixhaulRows, quarn::ReadSettingValue);
}

bool IsQuote(QChar character)
{
    return character == u'"' || character == u'\'';
}

bool IsBlank(QChar character)
{
    return character == u' ' || character == u'\t' || character == u'\v' || character == u'\f'
        || character == u'\r' || character == u'\n';
}

// What reading gives back for a written caption (see QuarnIniFile.h): line breaks became
// blanks, blanks at the ends are dropped, one pair of matching quotes is removed. A caption may
// hold a lone carriage return, which the file keeps inside its line.
QString ReadBackForm(QString caption)
{
    caption.replace(u'\r', u' ').replace(u'\n', u' ');
    qsizetype first = 0;
    qsizetype last = caption.size();
    while (first < last && IsBlank(caption[first]))
        ++first;
    while (last > first && IsBlank(caption[last - 1]))
        --last;
    caption = caption.sliced(first, last - first);
    if (caption.size() >= 2 && IsQuote(caption.front()) && caption.back() == caption.front())
        return caption.sliced(1, caption.size() - 2);
    return caption;
}

void CheckCategoryFile(const QString &path)
{
    const std::vector<sortlane::TCategoryRecord> categories = sortlane::ReadCategoryFile(path);
    Check(categories.size() <= CategoryReadLimit);
    for (const sortlane::TCategoryRecord &category : categories)
        Check(category.ShortCut == 0
              || sortlane::TextToShortCut(sortlane::ShortCutToText(category.ShortCut)) == category.ShortCut);

    const QString copy = Scratch().filePath(QStringLiteral("copy.ini"));
    QFile::remove(copy);
    Check(sortlane::WriteCategoryFile(copy, categories).isEmpty());
    const std::vector<sortlane::TCategoryRecord> reread = sortlane::ReadCategoryFile(copy);
    Check(reread.size() == categories.size());
    for (std::size_t index = 0; index < categories.size(); ++index) {
        Check(reread[index].ShortCut == categories[index].ShortCut);
        Check(reread[index].Caption == ReadBackForm(categories[index].Caption));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argumentCount = 1;
    static char name[] = "FuzzSettingsFiles";
    static char *arguments[] = {name, nullptr};
    static QCoreApplication application(argumentCount, arguments);
    qInstallMessageHandler(DropQtMessage);
    Check(Scratch().isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Scratch().filePath(QStringLiteral("data.ini"));
    Check(WriteFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))));
    {
        const quarn::TQuarnIniFile ini(path);
        CheckScalewise(ini);
        CheckSortlaneAndPixhaul(ini);
    }
    CheckCategoryFile(path);
    return 0;
}
