#include "SmallPictures.h"

#include "Messages.h"
#include "PictureLoading.h"

#include <QFileInfo>

#include <array>
#include <exception>

namespace sortlane {

namespace {

// The lines of the scan's log, each a fixed text (the start of the line when details follow)
// in its colour.
enum class TScanLine { FolderEmpty, Separator, Entry, Missing, NotDecoded, Size, Moved, MoveFailed, Larger };

struct TScanLineRow {
    TScanLine Line;
    const char16_t *Text;
    QRgb Colour;
};

constexpr std::array<TScanLineRow, 9> ScanLines = {{
    {TScanLine::FolderEmpty, u"The specified folder is empty!", SmallPictureColour::Orange},
    {TScanLine::Separator, u"", SmallPictureColour::Black},
    {TScanLine::Entry, u"> ", SmallPictureColour::Black},
    {TScanLine::Missing, u"   File does not exist!", SmallPictureColour::Black},
    {TScanLine::NotDecoded, u"   Cannot move file: ", SmallPictureColour::Orange},
    {TScanLine::Size, u"   Size: ", SmallPictureColour::DarkBlue},
    {TScanLine::Moved, u"   File moved!", SmallPictureColour::Blue},
    {TScanLine::MoveFailed, u"   Cannot move file: ", SmallPictureColour::Red},
    {TScanLine::Larger, u"   Image is larger than your threshold. Not moved.", SmallPictureColour::DarkBlue},
}};

void Log(TSmallPictureHost &host, TScanLine line, const QString &detail = {})
{
    for (const TScanLineRow &row : ScanLines) {
        if (row.Line == line) {
            host.AddLogLine(QString::fromUtf16(row.Text) + detail, QColor(row.Colour));
            return;
        }
    }
}

// Done when pictures may be moved into `target`; otherwise why every move must fail. A relative
// folder would be taken from the folder the program was started from, which the user never
// sees, so it counts as a folder that cannot be created, as an empty one does, and gets the box
// that MakeFolderMsg shows for a folder it cannot create.
quarn::TFileOutcome PrepareTarget(const QString &target, const QString &source)
{
    if (!target.startsWith(u'/')) {
        quarn::MesajError(QStringLiteral("Cannot create directory!\r\n") + target);
        return quarn::TFileOutcome::NoFolder;
    }
    if (quarn::MakeFolderMsg(target) == quarn::TMakeFolderResult::Failed)
        return quarn::TFileOutcome::NoFolder;
    // A move into the folder the picture is in would target the picture itself; a link to the
    // source folder is the same folder.
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath())
        return quarn::TFileOutcome::SameFile;
    return quarn::TFileOutcome::Done;
}

// The picture's size, or an empty size when the file gives no picture. The bitmap is emptied
// first: a loader leaves it untouched on failure, and a file must never be measured by the
// previous picture's size.
QSize Measure(const QString &path, quarn::TQuarnBitmap &bitmap)
{
    bitmap = quarn::TQuarnBitmap();
    QString error;
    try {
        error = quarn::LoadGraphicByExt(path, bitmap);
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    }
    if (!error.isEmpty() || bitmap.isNull())
        return {};
    return bitmap.size();
}

TSmallPictureResult ScanPicture(TSmallPictureHost &host, const QString &path, quarn::TQuarnBitmap &bitmap,
                                qint64 threshold, const QString &target, quarn::TFileOutcome targetState)
{
    TSmallPictureResult result;
    result.Path = path;
    Log(host, TScanLine::Separator);
    Log(host, TScanLine::Entry, path);
    if (!QFileInfo(path).isFile()) {
        Log(host, TScanLine::Missing);
        result.Outcome = TSmallPictureOutcome::Missing;
        return result;
    }
    if (!quarn::IsLoadableImage(path)) {
        result.Outcome = TSmallPictureOutcome::NotLoadable;
        return result;
    }
    result.Size = Measure(path, bitmap);
    if (result.Size.isEmpty()) {
        Log(host, TScanLine::NotDecoded, path);
        result.Outcome = TSmallPictureOutcome::NotDecoded;
        return result;
    }
    Log(host, TScanLine::Size, QString::number(result.Size.width()) + u'x' + QString::number(result.Size.height()));
    if (ThresholdArea(result.Size.width(), result.Size.height()) >= threshold) {
        Log(host, TScanLine::Larger);
        result.Outcome = TSmallPictureOutcome::Kept;
        return result;
    }
    result.Move = targetState == quarn::TFileOutcome::Done ? quarn::MoveFileTo(path, target, false) : targetState;
    if (result.Move == quarn::TFileOutcome::Done) {
        Log(host, TScanLine::Moved);
        result.Outcome = TSmallPictureOutcome::Moved;
    } else {
        Log(host, TScanLine::MoveFailed, path + QStringLiteral(" (") + quarn::FileOutcomeText(result.Move) + u')');
        result.Outcome = TSmallPictureOutcome::MoveFailed;
    }
    return result;
}

} // namespace

qint64 ThresholdArea(int width, int height)
{
    return static_cast<qint64>(width) * height;
}

QString DefaultTargetFolder(const QString &sourceFolder, int width, int height)
{
    return sourceFolder + QStringLiteral("Small pictures [") + QString::number(width) + u'x' + QString::number(height)
        + u']';
}

std::vector<TSmallPictureResult> TSmallPictureScan::Run(const TSmallPictureJob &job)
{
    std::vector<TSmallPictureResult> results;
    if (job.Names.isEmpty()) {
        Log(FHost, TScanLine::FolderEmpty);
        return results;
    }
    const quarn::TFileOutcome targetState = PrepareTarget(job.TargetFolder, job.SourceFolder);
    const qint64 threshold = ThresholdArea(job.Threshold.width(), job.Threshold.height());
    const QString count = QString::number(job.Names.size());
    results.reserve(static_cast<size_t>(job.Names.size()));
    // One bitmap serves every picture; it is released when the scan ends, on every path.
    quarn::TQuarnBitmap bitmap;
    for (qsizetype position = 0; position < job.Names.size(); ++position) {
        FHost.SetStatus(QString::number(position) + QStringLiteral(" of ") + count);
        FHost.ProcessEvents();
        results.push_back(ScanPicture(FHost, job.SourceFolder + job.Names[position], bitmap, threshold,
                                      job.TargetFolder, targetState));
    }
    FHost.ProcessEvents();
    bitmap = quarn::TQuarnBitmap();
    FHost.RereadFileList();
    FHost.SetStatus(QStringLiteral("Done."));
    if (job.Sounds)
        FHost.Beep();
    return results;
}

} // namespace sortlane
