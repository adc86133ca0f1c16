#include "PictureNames.h"

#include "FileUtilities.h"

#include <QFile>
#include <QTextBoundaryFinder>

#include <algorithm>

#include <climits>
#include <unistd.h>

namespace pixhaul {

namespace {

constexpr char16_t PictureExtension[] = u".jpg";
// Used when the file system does not say how long a name may be.
constexpr int UsualMaxFileNameBytes = 255;

qsizetype Utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// Whether `character` ends the part of a click-save name before its "_".
bool EndsClickSaveStem(QChar character)
{
    return character == u'_' || character == u' ' || character.unicode() < 0x20;
}

} // namespace

QString ExtractUrlFileName(const QString &url)
{
    return url.mid(url.lastIndexOf(u'/') + 1);
}

QString UrlWithoutQuery(const QString &url)
{
    qsizetype end = url.size();
    for (const QChar mark : {QChar(u'?'), QChar(u'#')}) {
        const qsizetype at = url.indexOf(mark);
        if (at >= 0)
            end = std::min(end, at);
    }
    return url.left(end);
}

QString CleanRemoteFileName(const QString &name)
{
    QString cleaned = quarn::ReplaceInvalidChars(name, FileNameReplacement);
    for (QChar &character : cleaned) {
        if (character != u'.')
            break;
        character = FileNameReplacement;
    }
    return cleaned;
}

QString PictureFileName(const TPhotoDetail &detail)
{
    return CleanRemoteFileName(detail.title + u' ' + detail.id + QString::fromUtf16(PictureExtension));
}

QString ClickSaveFileName(const QString &url)
{
    const QString fileName = ExtractUrlFileName(UrlWithoutQuery(url));
    qsizetype stemEnd = 0;
    while (stemEnd < fileName.size() && !EndsClickSaveStem(fileName[stemEnd]))
        ++stemEnd;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot >= 0 ? fileName.mid(dot) : QString();
    return CleanRemoteFileName(fileName.left(stemEnd) + extension);
}

int MaxFileNameBytes(const QString &folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 && limit < INT_MAX ? int(limit) : UsualMaxFileNameBytes;
}

int MaxPathBytes()
{
    // PATH_MAX counts the terminating NUL.
    return PATH_MAX - 1;
}

QString FittedPicturePath(const QString &folder, const TPhotoDetail &detail, int maxNameBytes,
                          int maxPathBytes)
{
    const QString name = PictureFileName(detail);
    // Cleaning changes characters one for one, so the title is the name's first characters.
    const QStringView title = QStringView(name).left(detail.title.size());
    const QStringView rest = QStringView(name).mid(detail.title.size());
    const qsizetype budget = std::min<qsizetype>(maxNameBytes, maxPathBytes - Utf8Size(folder)) - Utf8Size(rest);
    if (budget < 0)
        return QString();
    if (Utf8Size(title) <= budget)
        return folder + name;
    // The title is cut at the last character boundary (a letter with its accents stays whole)
    // where it still fits.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, title.toString());
    qsizetype cut = 0;
    for (qsizetype at = boundaries.toNextBoundary(); at > 0; at = boundaries.toNextBoundary()) {
        if (Utf8Size(title.left(at)) > budget)
            break;
        cut = at;
    }
    return folder + title.left(cut).toString() + rest.toString();
}

} // namespace pixhaul
