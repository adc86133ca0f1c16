/*
 * String helpers with no shared state; CopyTo and LastPos turn the callers' 1-based positions into
 * Qt's 0-based indices and back, and ReverseText walks the text backwards so that surrogate pairs
 * stay whole.
 */
#include "TextRoutines.h"

#include <algorithm>

namespace quarn {

QString ReplaceEnters(const QString &text, const QString &with)
{
    QString result;
    result.reserve(text.size());
    for (const QChar character : text) {
        if (character == u'\n' || character == u'\r')
            result += with;
        else
            result += character;
    }
    return result;
}

void ReplaceChar(QString &text, QChar find, QChar replace)
{
    text.replace(find, replace);
}

QString RemoveSpaces(const QString &text)
{
    QString result = text;
    result.remove(u' ');
    return result;
}

QString MakeString(int count, QChar character)
{
    if (count < 1)
        return {};
    return QString(count, character);
}

QString CopyTo(const QString &text, qsizetype from, qsizetype to)
{
    // Both ends are clipped before the length is taken: CopyTo("abcde", 0, 9) gives first 1 and
    // last 5, so mid(0, 5) returns "abcde". CopyTo("abc", 3, 2) gives last below first and returns
    // empty.
    const qsizetype first = std::max<qsizetype>(from, 1);
    const qsizetype last = std::min<qsizetype>(to, text.size());
    if (last < first)
        return {};
    return text.mid(first - 1, last - first + 1);
}

QString ReverseText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype index = text.size();
    while (index > 0) {
        // A surrogate pair is copied as a whole so that the result stays valid text.
        if (index >= 2 && text[index - 1].isLowSurrogate() && text[index - 2].isHighSurrogate()) {
            result += text[index - 2];
            result += text[index - 1];
            index -= 2;
        } else {
            result += text[index - 1];
            --index;
        }
    }
    return result;
}

qsizetype LastPos(const QString &sub, const QString &text)
{
    if (sub.isEmpty())
        return 0;
    // lastIndexOf gives -1 when there is no match, so adding 1 yields 0; a match at index 4 yields
    // position 5.
    return text.lastIndexOf(sub) + 1;
}

} // namespace quarn
