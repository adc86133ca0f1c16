// Fuzzes Sortlane's shortcut texts, as read from the category file: any text reads to a
// shortcut or to 0 without a crash, and a shortcut read from a text is written to a text that
// reads back to the same shortcut (a category file read and saved keeps its shortcuts). The
// first four bytes also stand for a key press (key code, modifiers and the key's place), whose
// shortcut must round-trip through its text the same way.

#include "SortlaneRules.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace sortlane;

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void CheckRoundTrip(TShortCut shortCut)
{
    if (shortCut == 0) {
        Check(ShortCutToText(shortCut).isEmpty());
        return;
    }
    const QString text = ShortCutToText(shortCut);
    Check(!text.isEmpty());
    Check(TextToShortCut(text) == shortCut);
    // Letter case does not matter to the reader.
    Check(TextToShortCut(text.toLower()) == shortCut || text.toLower() == text.toUpper());
}

// Key codes from the bytes: every key Qt names (the Qt::Key enumeration: letters, digits,
// symbols, Latin-1 letters and the special keys), or a character of the basic plane in the
// form a key press gives it (upper case), so keys of any keyboard layout are reached.
int KeyCode(const uint8_t *bytes)
{
    static const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
    const uint16_t low = uint16_t(bytes[0] | (bytes[1] << 8));
    if ((bytes[2] & 1) == 0)
        return keys.value(low % keys.keyCount());
    const QChar character(low);
    return character.isSurrogate() ? 0 : character.toUpper().unicode();
}

Qt::KeyboardModifiers Modifiers(uint8_t byte)
{
    // Shift, Ctrl, Alt, Meta, Keypad and GroupSwitch are the bits 25 to 30 of a key combination.
    return Qt::KeyboardModifiers::fromInt(int(byte & 0x3F) << 25);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argumentCount = 1;
    static char name[] = "FuzzShortCutText";
    static char *arguments[] = {name, nullptr};
    static QCoreApplication application(argumentCount, arguments);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    CheckRoundTrip(TextToShortCut(text));
    CheckRoundTrip(TextToShortCut(text.trimmed()));

    if (size >= 4) {
        const int key = KeyCode(data);
        const Qt::KeyboardModifiers modifiers = Modifiers(data[3]);
        CheckRoundTrip(ShortCutOf(key, modifiers));
        CheckRoundTrip(ShortCutOfKeyPress(key, modifiers, data[2] >> 1));
    }
    return 0;
}
