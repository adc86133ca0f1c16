/*
 * Path helpers work on text delimited by '/', ask the file system only through QFileInfo and QDir,
 * and tell the user about a missing file through Mesaj. ForceFolder recurses towards the root
 * until it reaches a level that exists, then creates the missing levels on the way back out.
 * GeneralNumberText builds its text from the C library's scientific form, and Real2Str cuts that
 * text after the wanted decimals.
 */
#include "BasicRoutines.h"

#include "Messages.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdio>

namespace quarn {

QString Trail(const QString &path)
{
    if (path.isEmpty() || path.endsWith(PathDelimiter))
        return path;
    return path + PathDelimiter;
}

bool FolderExists(const QString &path)
{
    // A path ending in a blank counts as no folder even when one exists there.
    if (path.isEmpty() || path.endsWith(u' '))
        return false;
    return QFileInfo(path).isDir();
}

bool FileExistsMsg(const QString &path)
{
    if (path.isEmpty()) {
        Mesaj(QStringLiteral("No file specified!"));
        return false;
    }
    if (QFileInfo(path).isFile())
        return true;
    Mesaj(QStringLiteral("File \"") + path + QStringLiteral("\" does not exist"));
    return false;
}

QString FileNameNoExt(const QString &path)
{
    // With no delimiter, lastIndexOf gives -1, so the whole path is the name.
    const QString name = path.mid(path.lastIndexOf(PathDelimiter) + 1);
    const qsizetype point = name.lastIndexOf(u'.');
    if (point < 0)
        return {};
    return name.left(point);
}

bool ForceFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    QString folder = path;
    if (folder.endsWith(PathDelimiter))
        folder.chop(1);
    // An empty remainder is the root folder, which always exists.
    if (folder.isEmpty() || FolderExists(folder))
        return true;
    // The parent keeps its trailing delimiter, which the recursive call chops again: "/a/b" gives
    // "/a/".
    const QString parent = folder.left(folder.lastIndexOf(PathDelimiter) + 1);
    if (parent == folder)
        return true;
    if (!ForceFolder(parent))
        return false;
    // Another process may have made the folder in the meantime; what counts is that it exists.
    return QDir().mkdir(folder) || QFileInfo(folder).isDir();
}

QString GeneralNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");

    // 15 significant digits: d.dddddddddddddde±x, rounded once by the C library.
    char scientific[40];
    // Example: 1234.5 is written "1.23450000000000e+03", which gives the digits "12345" once
    // trailing zeros are dropped, and exponent 3.
    std::snprintf(scientific, sizeof scientific, "%.14e", value);
    const QString text = QString::fromLatin1(scientific);
    const qsizetype exponentAt = text.indexOf(u'e');
    const bool negative = text.startsWith(u'-');
    // The C library may write a comma as the decimal separator under some locales.
    QString digits = text.left(exponentAt).remove(u'-').remove(u'.').remove(u',');
    const int exponent = text.mid(exponentAt + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    QString result;
    // Exponents -5 to 14 stay fixed: 0.000001 has exponent -6 and becomes "1E-6".
    const bool fixed = exponent < 15 && exponent >= -5;
    if (fixed) {
        if (exponent < 0) {
            // Example: 0.00012 has exponent -4, so three zeros follow "0." and give "0.00012".
            result = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
        } else if (digits.size() <= exponent + 1) {
            // Example: 1200 has digits "12" and exponent 3, so two zeros are appended.
            result = digits + QString(exponent + 1 - digits.size(), u'0');
        } else {
            result = digits.left(exponent + 1) + u'.' + digits.mid(exponent + 1);
        }
    } else {
        result = digits.left(1);
        if (digits.size() > 1)
            result += u'.' + digits.mid(1);
        result += u'E' + QString::number(exponent);
    }
    return negative ? u'-' + result : result;
}

QString Real2Str(double value, int decimals)
{
    QString text = GeneralNumberText(value);
    text.replace(u',', u'.');
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return text;
    // Cut, not rounded: keep the point and at most `decimals` digits behind it.
    return text.left(point + 1 + decimals);
}

QString ExpandCRLF(const QString &text)
{
    QString result = text;
    // A blank after a token goes before the tokens expand: "a CRLF b" becomes "a \r\nb".
    result.replace(QStringLiteral("CRLF "), QStringLiteral("CRLF"));
    result.replace(QStringLiteral("CRLF"), QStringLiteral("\r\n"));
    return result;
}

} // namespace quarn
