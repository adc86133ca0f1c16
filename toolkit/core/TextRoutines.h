#pragma once

// Small text routines. Positions are 1-based where a routine takes or returns one, as the
// callers count characters from 1.

#include <QString>

namespace quarn {

// Every line feed and every carriage return becomes `with`, each on its own, so a CR LF pair
// becomes two copies of `with`.
QString ReplaceEnters(const QString &text, const QString &with);

// Every `find` character of `text` becomes `replace`, in place.
void ReplaceChar(QString &text, QChar find, QChar replace);

// `text` without any blank.
QString RemoveSpaces(const QString &text);

// `count` copies of `character`; empty for a count below 1.
QString MakeString(int count, QChar character);

// The characters at positions `from` .. `to` (1-based, inclusive). Positions outside the text
// are clipped to it; empty when `to` is before `from`.
QString CopyTo(const QString &text, qsizetype from, qsizetype to);

// `text` in reverse character order. A character outside the basic plane (a surrogate pair)
// stays one character.
QString ReverseText(const QString &text);

// 1-based start of the last occurrence of `sub` in `text`; 0 when there is none or `sub` is
// empty.
qsizetype LastPos(const QString &sub, const QString &text);

} // namespace quarn
