// Fuzzes the settings-file class: any bytes load, an unchanged file saves to the same bytes,
// values written read back, untouched values stay as they were, and a saved file reloads to the
// same content.

#include "QuarnIniFile.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

using namespace quarn;

namespace {

// Reading stops after this many sections and keys per section, so a long input stays quick.
constexpr qsizetype ReadLimit = 40;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool IsBlank(QChar character)
{
    return character == u' ' || character == u'\t' || character == u'\v' || character == u'\f'
        || character == u'\r' || character == u'\n';
}

QString TrimBlanks(const QString &text);

// What reading gives back for a written value: line breaks became blanks, surrounding blanks
// are dropped, one pair of matching quotes is removed.
QString ReadBackForm(QString value)
{
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    value = TrimBlanks(value);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value;
}

QString TrimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.sliced(first, last - first);
}

// Names as the file matches them: blanks around them dropped, letter case folded.
std::pair<QString, QString> NameKey(const QString &section, const QString &key)
{
    return {TrimBlanks(section).toCaseFolded(), TrimBlanks(key).toCaseFolded()};
}

using TSnapshot = std::map<std::pair<QString, QString>, QString>;

// The readable values of the first sections and keys, by lower-case names.
TSnapshot Snapshot(const TQuarnIniFile &ini)
{
    TSnapshot values;
    const QStringList sections = ini.ReadSections();
    for (qsizetype s = 0; s < sections.size() && s < ReadLimit; ++s) {
        const QStringList keys = ini.ReadSection(sections[s]);
        Check(ini.SectionExists(sections[s]) == !keys.isEmpty());
        for (qsizetype k = 0; k < keys.size() && k < ReadLimit; ++k) {
            Check(ini.ValueExists(sections[s], keys[k]));
            values[NameKey(sections[s], keys[k])] =
                ini.ReadString(sections[s], keys[k], QStringLiteral("\x01missing"));
        }
    }
    return values;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes `value` and records what reading it back must give; names the file cannot hold are
// refused with TQuarnIniFileError and change nothing.
void TryWrite(TQuarnIniFile &ini, TSnapshot &expected, const QString &section, const QString &key,
              const QString &value)
{
    const QByteArray before = ini.ToBytes();
    try {
        ini.WriteString(section, key, value);
    } catch (const TQuarnIniFileError &) {
        Check(ini.ToBytes() == before);
        return;
    }
    Check(ini.ReadString(section, key, QString()) == ReadBackForm(value));
    expected[NameKey(section, key)] = ReadBackForm(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    Check(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("fuzz.ini"));
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    Check(WriteFile(path, input));

    TSnapshot expected;
    QByteArray saved;
    {
        TQuarnIniFile ini(path);
        Check(ini.LoadError().isEmpty());
        Check(ini.ToBytes() == input);
        expected = Snapshot(ini);

        // Names and values come from the input itself as well as from fixed texts.
        const QString text = QString::fromLatin1(input.left(48));
        const QStringList sections = ini.ReadSections();
        const QString firstSection = sections.isEmpty() ? QStringLiteral("Fuzz") : sections.first();
        const QStringList keys = ini.ReadSection(firstSection);
        TryWrite(ini, expected, firstSection, keys.isEmpty() ? QStringLiteral("Key") : keys.first(), text);
        TryWrite(ini, expected, firstSection, QStringLiteral("FuzzNewKey"), QStringLiteral(" \"quoted\" "));
        TryWrite(ini, expected, QStringLiteral("Fuzz New Section"), QStringLiteral("Number"),
                 QString::number(qsizetype(size) * 7 - 1000));
        TryWrite(ini, expected, text.left(8), text.mid(8, 8), text.mid(16));

        ini.WriteInteger(QStringLiteral("Fuzz New Section"), QStringLiteral("Integer"), -int(size));
        ini.WriteBool(QStringLiteral("Fuzz New Section"), QStringLiteral("Flag"), size % 2 == 1);
        Check(ini.ReadInteger(QStringLiteral("Fuzz New Section"), QStringLiteral("Integer"), 1) == -int(size));
        Check(ini.ReadBool(QStringLiteral("Fuzz New Section"), QStringLiteral("Flag"), size % 2 == 0)
              == (size % 2 == 1));
        expected[NameKey(QStringLiteral("Fuzz New Section"), QStringLiteral("Integer"))] =
            QString::number(-int(size));
        expected[NameKey(QStringLiteral("Fuzz New Section"), QStringLiteral("Flag"))] =
            size % 2 == 1 ? QStringLiteral("1") : QStringLiteral("0");

        // Deleting a key and erasing a section leave no trace of them.
        if (keys.size() > 1) {
            ini.DeleteKey(firstSection, keys.last());
            Check(!ini.ValueExists(firstSection, keys.last()));
            expected.erase(NameKey(firstSection, keys.last()));
        }
        if (sections.size() > 1) {
            const QString erased = sections.last();
            ini.EraseSection(erased);
            Check(!ini.SectionExists(erased));
            Check(!ini.ReadSections().contains(erased, Qt::CaseInsensitive));
            for (auto entry = expected.begin(); entry != expected.end();) {
                if (entry->first.first == NameKey(erased, QString()).first)
                    entry = expected.erase(entry);
                else
                    ++entry;
            }
        }

        Check(ini.UpdateFile().isEmpty());
        Check(!ini.Modified());
        saved = ini.ToBytes();
    }

    // The saved file reloads to the same bytes and the same values.
    const TQuarnIniFile reloaded(path);
    Check(reloaded.LoadError().isEmpty());
    Check(reloaded.ToBytes() == saved);
    for (const auto &[names, value] : expected) {
        Check(reloaded.ReadString(names.first, names.second, QStringLiteral("\x01missing")) == value);
    }
    return 0;
}
