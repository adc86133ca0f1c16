#include "SmallPictures.h"

#include "Messages.h"
#include "PictureLoading.h"
#include "PreparedAhead.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <thread>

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
QSize MeasurePicture(const QString &path, quarn::TQuarnBitmap &bitmap)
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

// The size a picture is measured by on a worker: the same decode as on the scan's thread, and
// only the size leaves the worker; the pixels are dropped there.
QSize MeasureDroppingPixels(const QString &path)
{
    quarn::TQuarnBitmap bitmap;
    return MeasurePicture(path, bitmap);
}

// Measuring takes no settings besides the file.
struct TNoSettings {
    bool operator==(const TNoSettings &) const = default;
};

// Measures the pictures of the list, in list order, on the scan's thread at each picture's turn;
// with decoding ahead, workers decode the pictures after the current one meanwhile. A size
// measured ahead is used only for the file it was measured from (TPreparedAhead's file stamp),
// so a file removed or replaced before its turn is measured as the one-by-one scan would.
class TPictureMeasurer {
public:
    TPictureMeasurer(bool decodeAhead, size_t workers)
        : FDecodeAhead(decodeAhead),
          FWorkers(workers),
          // One kept size more than workers: the current picture's, while the next ones decode.
          FAhead([](const QString &path, const TNoSettings &) { return MeasureDroppingPixels(path); }, workers + 1,
                 workers)
    {
    }

    // Starts decoding the current picture (when it is not under way yet) and the `workers`
    // pictures after it, the nearest first, up to the first that finds every worker busy: at most
    // `workers` pictures are decoded ahead at once. Names of no loadable kind are not decoded by
    // the scan at all.
    void LookAhead(const TSmallPictureJob &job, qsizetype position)
    {
        if (!FDecodeAhead)
            return;
        const qsizetype end = std::min(job.Names.size(), position + static_cast<qsizetype>(FWorkers) + 1);
        for (qsizetype next = position; next < end; ++next) {
            const QString path = job.SourceFolder + job.Names[next];
            if (quarn::IsLoadableImage(path)
                && FAhead.Prepare(path, TNoSettings()) == quarn::TPrepareOutcome::WorkersBusy)
                return;
        }
    }

    // The picture's size (empty when the file gives no picture): measured ahead when that was
    // done for the file as it is now, measured here otherwise.
    QSize Measure(const QString &path)
    {
        if (const std::optional<QSize> ahead = FAhead.Take(path, TNoSettings()))
            return *ahead;
        return MeasurePicture(path, FBitmap);
    }

    // Waits for the decoding still under way and drops it, and releases the bitmap.
    void Finish()
    {
        FAhead.Clear();
        FBitmap = quarn::TQuarnBitmap();
    }

private:
    bool FDecodeAhead;
    size_t FWorkers;
    // One bitmap serves every picture measured on the scan's thread.
    quarn::TQuarnBitmap FBitmap;
    quarn::TPreparedAhead<TNoSettings, QSize> FAhead;
};

TSmallPictureResult ScanPicture(TSmallPictureHost &host, const QString &path, TPictureMeasurer &measurer,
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
    result.Size = measurer.Measure(path);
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

size_t ScanWorkers(unsigned cores)
{
    return std::max(cores, 1u);
}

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
    // The decoding under way is waited for and dropped when the scan ends, on every path.
    TPictureMeasurer measurer(job.DecodeAhead, ScanWorkers(std::thread::hardware_concurrency()));
    for (qsizetype position = 0; position < job.Names.size(); ++position) {
        FHost.SetStatus(QString::number(position) + QStringLiteral(" of ") + count);
        FHost.ProcessEvents();
        // After the events, which may have removed or replaced files before their turn.
        measurer.LookAhead(job, position);
        results.push_back(ScanPicture(FHost, job.SourceFolder + job.Names[position], measurer, threshold,
                                      job.TargetFolder, targetState));
    }
    measurer.Finish();
    FHost.ProcessEvents();
    FHost.RereadFileList();
    FHost.SetStatus(QStringLiteral("Done."));
    if (job.Sounds)
        FHost.Beep();
    return results;
}

} // namespace sortlane
