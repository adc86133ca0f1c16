#pragma once

// The basic path, number and text routines every program reaches first. Paths use '/' as
// their delimiter; a folder path "with trail" ends in exactly one '/'.

#include <QString>

namespace quarn {

inline constexpr QChar PathDelimiter = u'/';

// Path with one trailing delimiter added when it lacks one; empty text stays empty.
QString Trail(const QString &path);

// False for empty text and for a path ending in a blank; otherwise whether a folder exists
// there (links followed).
bool FolderExists(const QString &path);

// Whether a file exists at `path` (links followed); when not, tells the user through Mesaj.
bool FileExistsMsg(const QString &path);

// The file-name part of `path` (after the last delimiter) cut before its last point; a name
// without a point gives empty text.
QString FileNameNoExt(const QString &path);

// Creates every missing level of `path`, outermost first. True when the folder exists
// afterwards; false for empty text or when a level cannot be created.
bool ForceFolder(const QString &path);

// `value` in general number format (15 significant digits, '.' as decimal separator), cut, not
// rounded, after `decimals` digits behind the point.
QString Real2Str(double value, int decimals);

// `value` in general number format with 15 significant digits: fixed notation unless the value
// needs more than 15 digits before the point or is below 0.00001, trailing zeros dropped.
QString GeneralNumberText(double value);

// Every "CRLF" token becomes a carriage return + line feed; one blank directly after a token
// is dropped with it.
QString ExpandCRLF(const QString &text);

} // namespace quarn
