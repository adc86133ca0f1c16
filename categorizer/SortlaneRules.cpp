#include "SortlaneRules.h"

#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "QuarnIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyCombination>
#include <QKeySequence>
#include <QUrl>

#include <algorithm>

namespace sortlane {

namespace {

// The modifiers a shortcut can carry, in the order their words are written.
struct TModifierWord {
    const char16_t *Word;
    Qt::KeyboardModifier Modifier;
};

constexpr std::array<TModifierWord, 3> ModifierWords = {{
    {u"Shift+", Qt::ShiftModifier},
    {u"Ctrl+", Qt::ControlModifier},
    {u"Alt+", Qt::AltModifier},
}};

// "^" is read as Ctrl as well; it is never written.
constexpr TModifierWord CaretWord = {u"^", Qt::ControlModifier};

constexpr Qt::KeyboardModifiers ShortCutModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

struct TKeyName {
    Qt::Key Key;
    const char16_t *Name;
};

// Keys whose names are fixed; letters, digits and function keys are named by rule.
constexpr std::array<TKeyName, 15> KeyNames = {{
    {Qt::Key_Backspace, u"BkSp"},
    {Qt::Key_Tab, u"Tab"},
    {Qt::Key_Escape, u"Esc"},
    {Qt::Key_Return, u"Enter"},
    {Qt::Key_Space, u"Space"},
    {Qt::Key_PageUp, u"PgUp"},
    {Qt::Key_PageDown, u"PgDn"},
    {Qt::Key_End, u"End"},
    {Qt::Key_Home, u"Home"},
    {Qt::Key_Left, u"Left"},
    {Qt::Key_Up, u"Up"},
    {Qt::Key_Right, u"Right"},
    {Qt::Key_Down, u"Down"},
    {Qt::Key_Insert, u"Ins"},
    {Qt::Key_Delete, u"Del"},
}};

// Keys that stand for another key of the same meaning.
struct TKeyAlias {
    Qt::Key Key;
    Qt::Key SameAs;
};

constexpr std::array<TKeyAlias, 2> KeyAliases = {{
    {Qt::Key_Enter, Qt::Key_Return},
    {Qt::Key_Backtab, Qt::Key_Tab},
}};

// Keys that are never a shortcut on their own.
constexpr std::array<Qt::Key, 10> ModifierKeys = {
    Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_AltGr,
    Qt::Key_CapsLock, Qt::Key_NumLock, Qt::Key_ScrollLock, Qt::Key_Super_L, Qt::Key_Super_R,
};

constexpr int FirstFunctionKey = 1;
constexpr int LastFunctionKey = 35;

// Category sections beyond this number are not read: a damaged count would otherwise make
// the window build buttons without end.
constexpr int CategoryReadLimit = 10000;

bool IsLetterOrDigitKey(int key)
{
    return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
}

bool IsShiftedSymbolKey(int key)
{
    return key > Qt::Key_Space && key <= Qt::Key_AsciiTilde && !IsLetterOrDigitKey(key);
}

bool IsFunctionKey(int key)
{
    return key >= Qt::Key_F1 && key <= Qt::Key_F35;
}

int KeyOfName(const QString &name);

// The name of a key by its code, "0x" and hexadecimal digits: the name of a key that the
// keyboard layer names in a way that does not read back to the same key (dead keys and a few
// others it has no text for, "µ" whose name it writes in upper case as the Greek "Μ").
constexpr char16_t KeyCodePrefix[] = u"0x";
// A key code leaves the bits of the modifiers free.
constexpr int LargestKeyCode = ~int(Qt::KeyboardModifierMask);

QString KeyCodeName(int key)
{
    return QString::fromUtf16(KeyCodePrefix) + QString::number(key, 16);
}

// The key a key-code name stands for, 0 when `name` is none.
int KeyOfCodeName(const QString &name)
{
    const QString prefix = QString::fromUtf16(KeyCodePrefix);
    if (name.size() <= prefix.size() || !name.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    const QStringView digits = QStringView(name).mid(prefix.size());
    const bool hexadecimal = std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c.isDigit() ? c.unicode() <= u'9' : (c.toLower() >= u'a' && c.toLower() <= u'f');
    });
    bool ok = false;
    const uint key = hexadecimal ? digits.toUInt(&ok, 16) : 0;
    if (!ok || key > uint(LargestKeyCode))
        return 0;
    return ShortCutOf(int(key), Qt::NoModifier);
}

QString KeyName(int key)
{
    if (IsLetterOrDigitKey(key))
        return QString(QChar(key));
    if (IsFunctionKey(key))
        return QStringLiteral("F") + QString::number(key - Qt::Key_F1 + FirstFunctionKey);
    for (const TKeyName &named : KeyNames) {
        if (named.Key == key)
            return QString::fromUtf16(named.Name);
    }
    // The keyboard layer's name, unless it reads back as another key or as none.
    const QString name = QKeySequence(key).toString(QKeySequence::PortableText);
    return KeyOfName(name) == key ? name : KeyCodeName(key);
}

// The key a name stands for, 0 when it names none.
int KeyOfName(const QString &name)
{
    if (name.isEmpty())
        return 0;
    if (name.size() == 1) {
        const int key = name.at(0).toUpper().unicode();
        if (IsLetterOrDigitKey(key))
            return key;
    }
    for (const TKeyName &named : KeyNames) {
        if (name.compare(QString::fromUtf16(named.Name), Qt::CaseInsensitive) == 0)
            return named.Key;
    }
    if (name.size() > 1 && name.at(0).toUpper() == u'F') {
        bool isNumber = false;
        const int number = name.mid(1).toInt(&isNumber);
        if (isNumber && name.at(1).isDigit() && number >= FirstFunctionKey && number <= LastFunctionKey)
            return Qt::Key_F1 + number - FirstFunctionKey;
    }
    if (const int key = KeyOfCodeName(name); key != 0)
        return key;
    // Other keys go by the names the keyboard layer gives them.
    const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier)
        return 0;
    const int key = sequence[0].key();
    return key == Qt::Key_unknown ? 0 : ShortCutOf(key, Qt::NoModifier);
}

} // namespace

TShortCut ShortCutOf(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == 0 || key == Qt::Key_unknown)
        return 0;
    if (std::find(ModifierKeys.begin(), ModifierKeys.end(), key) != ModifierKeys.end())
        return 0;
    for (const TKeyAlias &alias : KeyAliases) {
        if (alias.Key == key)
            key = alias.SameAs;
    }
    // A symbol typed with Shift ("!" is Shift+1 on many layouts) arrives as the symbol itself;
    // its Shift is part of the symbol, as the shortcut box records it.
    if (IsShiftedSymbolKey(key))
        modifiers &= ~Qt::ShiftModifier;
    return QKeyCombination(modifiers & ShortCutModifiers, static_cast<Qt::Key>(key)).toCombined();
}

TShortCut ShortCutOfKeyPress(int key, Qt::KeyboardModifiers modifiers, quint32 keyPlace)
{
    // XKB keycodes of the digit row, "1" to "9" then "0" (the kernel's key codes plus 8).
    constexpr quint32 FirstDigitRowPlace = 10;
    constexpr quint32 LastDigitRowPlace = 19;
    const bool digitRow = keyPlace >= FirstDigitRowPlace && keyPlace <= LastDigitRowPlace;
    if (digitRow && modifiers.testFlag(Qt::ShiftModifier) && !IsLetterOrDigitKey(key)) {
        const int digit = int(keyPlace - FirstDigitRowPlace + 1) % 10;
        return ShortCutOf(Qt::Key_0 + digit, modifiers & ~Qt::KeypadModifier);
    }
    return ShortCutOf(key, modifiers);
}

QString ShortCutToText(TShortCut shortCut)
{
    if (shortCut == 0)
        return {};
    const QKeyCombination combination = QKeyCombination::fromCombined(shortCut);
    QString text;
    for (const TModifierWord &word : ModifierWords) {
        if (combination.keyboardModifiers().testFlag(word.Modifier))
            text += QString::fromUtf16(word.Word);
    }
    return text + KeyName(combination.key());
}

TShortCut TextToShortCut(const QString &text)
{
    QStringView rest(text);
    Qt::KeyboardModifiers modifiers;
    bool found = true;
    while (found) {
        found = false;
        for (const TModifierWord &word : ModifierWords) {
            const QString prefix = QString::fromUtf16(word.Word);
            if (rest.size() > prefix.size() && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                modifiers |= word.Modifier;
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
        const QString caret = QString::fromUtf16(CaretWord.Word);
        if (rest.size() > caret.size() && rest.startsWith(caret)) {
            modifiers |= CaretWord.Modifier;
            rest = rest.mid(caret.size());
            found = true;
        }
    }
    const int key = KeyOfName(rest.toString());
    return key == 0 ? 0 : ShortCutOf(key, modifiers);
}

std::vector<TCategoryRecord> DefaultCategorySet()
{
    std::vector<TCategoryRecord> categories;
    for (const TDefaultCategory &category : DefaultCategories)
        categories.push_back({QString::fromUtf16(category.Caption),
                              TextToShortCut(QString::fromUtf16(category.ShortCut))});
    return categories;
}

namespace {

const QString GeneralSection = QStringLiteral("General");
const QString TotalKey = QStringLiteral("TotalCategories");
const QString CaptionKey = QStringLiteral("Caption");
const QString ShortCutKey = QStringLiteral("Shortcut");

QString CategorySection(int position)
{
    return QStringLiteral("Category") + QString::number(position);
}

} // namespace

std::vector<TCategoryRecord> ReadCategoryFile(const QString &fileName)
{
    std::vector<TCategoryRecord> categories;
    if (!QFileInfo(fileName).isFile())
        return categories;
    const quarn::TQuarnIniFile file(fileName);
    const int total = std::min(file.ReadInteger(GeneralSection, TotalKey, 0), CategoryReadLimit);
    for (int position = 0; position < total; ++position) {
        const QString section = CategorySection(position);
        categories.push_back({file.ReadString(section, CaptionKey, QStringLiteral("ERROR")),
                              TextToShortCut(file.ReadString(section, ShortCutKey, QStringLiteral("0")))});
    }
    return categories;
}

QString WriteCategoryFile(const QString &fileName, const std::vector<TCategoryRecord> &categories, int formerCount)
{
    if (categories.empty())
        return {};
    quarn::TQuarnIniFile file(fileName);
    const int count = static_cast<int>(categories.size());
    file.WriteInteger(GeneralSection, TotalKey, count);
    for (int position = 0; position < count; ++position) {
        const QString section = CategorySection(position);
        file.WriteString(section, CaptionKey, categories[static_cast<size_t>(position)].Caption);
        file.WriteString(section, ShortCutKey, ShortCutToText(categories[static_cast<size_t>(position)].ShortCut));
    }
    for (int position = count; position < std::min(formerCount, CategoryReadLimit); ++position)
        file.EraseSection(CategorySection(position));
    return file.UpdateFile();
}

bool ShortCutTypesText(TShortCut shortCut)
{
    if (shortCut == 0)
        return false;
    const QKeyCombination combination = QKeyCombination::fromCombined(shortCut);
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::AltModifier))
        return false;
    return !IsFunctionKey(combination.key());
}

QString CleanCategoryName(const QString &name)
{
    return quarn::ReplaceInvalidChars(name, u'_');
}

QString CategoryFolder(const QString &currentFolder, const QString &caption)
{
    const QString folder = quarn::Trail(currentFolder);
    return caption.isEmpty() ? folder : folder + caption + quarn::PathDelimiter;
}

int NextSelection(int position, int count)
{
    if (position < count)
        return position;
    if (count > 0 && position > 0)
        return count - 1;
    return -1;
}

QString SizeInfoText(QSize picture, QSize threshold)
{
    QString text = QStringLiteral("Size: ") + QString::number(picture.width()) + u'x'
        + QString::number(picture.height());
    const qint64 area = qint64(picture.width()) * picture.height();
    const qint64 thresholdArea = qint64(threshold.width()) * threshold.height();
    if (area < thresholdArea)
        text += QString::fromUtf16(ThresholdWarning);
    return text;
}

int PreviewFilterIndex(int quality)
{
    return std::clamp(quality, MinimumQuality, MaximumQuality) - MinimumQuality;
}

TStartTarget StartTargetFromArguments(const QStringList &arguments)
{
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return {};
    QString path = arguments.first();
    // File managers may pass an address instead of a path.
    if (path.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
        path = QUrl(path).toLocalFile();
    const QFileInfo info(QDir::current().absoluteFilePath(path));
    if (info.isDir())
        return {QDir::cleanPath(info.absoluteFilePath()), {}};
    if (info.isFile())
        return {QDir::cleanPath(info.absolutePath()), info.fileName()};
    return {};
}

} // namespace sortlane
