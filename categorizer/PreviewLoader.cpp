#include "PreviewLoader.h"

#include "PictureLoading.h"
#include "SortlaneRules.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <chrono>
#include <exception>

namespace sortlane {

QImageIOHandler::Transformations UprightTransformation(const QString &path)
{
    // Only the header is read; the picture is decoded by the loader of its kind.
    const QImageReader reader(path);
    return reader.transformation();
}

QImage TurnUpright(const QImage &bitmap, QImageIOHandler::Transformations transformation)
{
    QImage turned = bitmap.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                                    transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        turned = turned.transformed(QTransform().rotate(90));
    return turned;
}

TPreview LoadPreview(const QString &path, QSize box, int quality)
{
    TPreview preview;
    const QString error = quarn::LoadGraphicRegistered(path, preview.Bitmap);
    if (!error.isEmpty())
        throw quarn::EInvalidGraphic(error);
    // A file that decodes to no pixels is no picture to show or to measure.
    if (preview.Bitmap.isNull())
        throw quarn::EInvalidGraphic(QStringLiteral("The file holds no picture."));
    preview.PictureSize = preview.Bitmap.size();
    // The picture is fitted before it is turned, so only the small preview is turned; a quarter
    // turn swaps the sides of the box it has to fit.
    const QImageIOHandler::Transformations upright = UprightTransformation(path);
    const QSize fitBox = upright.testFlag(QImageIOHandler::TransformationRotate90) ? box.transposed() : box;
    // A picture that fits is shown at its own size, never enlarged.
    if (preview.PictureSize.width() > fitBox.width() || preview.PictureSize.height() > fitBox.height())
        quarn::ResizeBitmapToFit(preview.Bitmap, fitBox.width(), fitBox.height(), PreviewFilterIndex(quality));
    if (upright != QImageIOHandler::TransformationNone)
        preview.Bitmap = TurnUpright(preview.Bitmap, upright);
    return preview;
}

QString LoadFailureInfo(const QString &path)
{
    return QStringLiteral("Cannot load ") + QFileInfo(path).fileName();
}

QString LoadFailureMessage(const QString &path, const QString &reason)
{
    QString message = QStringLiteral("Cannot load picture!");
    if (!reason.contains(path))
        message += QStringLiteral("\r\n") + path;
    if (!reason.isEmpty())
        message += QStringLiteral("\r\n") + reason;
    return message;
}

TPreviewPrefetcher::~TPreviewPrefetcher()
{
    Clear();
}

void TPreviewPrefetcher::Prepare(const QString &path, QSize box, int quality)
{
    const std::optional<TFileStamp> stamp = FileStampOf(path);
    if (!stamp)
        return;
    for (const TEntry &entry : FEntries) {
        if (entry.Path == path && entry.Box == box && entry.Quality == quality && entry.Stamp == *stamp)
            return;
    }
    PruneRetired();
    if (FEntries.size() >= Capacity) {
        FRetired.push_back(FEntries.front().Result);
        FEntries.erase(FEntries.begin());
    }
    if (RunningCount() >= WorkerLimit)
        return;
    // The worker gets its own copies; nothing it touches belongs to the window.
    std::shared_future<TPreview> result =
        std::async(std::launch::async, [path, box, quality] { return LoadPreview(path, box, quality); })
            .share();
    FEntries.push_back({path, box, quality, *stamp, std::move(result)});
}

std::optional<TPreview> TPreviewPrefetcher::Take(const QString &path, QSize box, int quality)
{
    const auto found = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry &entry) {
        return entry.Path == path && entry.Box == box && entry.Quality == quality;
    });
    if (found == FEntries.end())
        return std::nullopt;
    const TEntry entry = *found;
    FEntries.erase(found);
    // The stamp is compared after the preview is complete, so a file changed while it was read
    // is never taken for the one on disk now.
    entry.Result.wait();
    if (FileStampOf(path) != entry.Stamp)
        return std::nullopt;
    try {
        return entry.Result.get();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

namespace {

bool IsReady(const std::shared_future<TPreview> &result)
{
    return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

void TPreviewPrefetcher::PruneRetired()
{
    std::erase_if(FRetired, IsReady);
}

size_t TPreviewPrefetcher::RunningCount() const
{
    const auto running = std::count_if(FEntries.begin(), FEntries.end(),
                                       [](const TEntry &entry) { return !IsReady(entry.Result); });
    return static_cast<size_t>(running) + FRetired.size();
}

void TPreviewPrefetcher::Wait() const
{
    for (const TEntry &entry : FEntries)
        entry.Result.wait();
    for (const std::shared_future<TPreview> &result : FRetired)
        result.wait();
}

void TPreviewPrefetcher::Clear()
{
    Wait();
    FEntries.clear();
    FRetired.clear();
}

} // namespace sortlane
