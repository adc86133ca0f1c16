#include "PreviewLoader.h"

#include "OpaquePixels.h"
#include "PictureLoading.h"
#include "Resampler.h"
#include "SortlaneRules.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <thread>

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
    // Laid on white before anything else: the resampler would otherwise be handed the colours
    // under transparent pixels, and a picture that fits would be shown with its alpha.
    if (preview.Bitmap.hasAlphaChannel()) {
        preview.Bitmap = quarn::ToOpaqueBgr888(preview.Bitmap);
        if (preview.Bitmap.isNull())
            throw quarn::EInvalidGraphic(QStringLiteral("Not enough memory for the picture."));
    }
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

namespace {

// Runs on a worker. Each worker prepares one picture on one core, so the resampler starts no
// threads of its own: the workers share the cores out between them, and a preview is never slowed
// by threads that another preview's resampling started on the same cores.
TPreview PrepareOnOneCore(const QString &path, const TPreviewKey &key)
{
    const quarn::TResampleThreadScope oneCore(1);
    return LoadPreview(path, key.Box, key.Quality);
}

} // namespace

TPreparePlan PlanPreparing(unsigned cores)
{
    TPreparePlan plan;
    const int workers = static_cast<int>(std::max(cores, 1u));
    plan.LookAhead = std::max(workers, 2);
    plan.WorkerLimit = std::max<size_t>(static_cast<size_t>(plan.LookAhead) + 1, 3);
    plan.Capacity = std::max<size_t>(static_cast<size_t>(plan.LookAhead) + 1, 3);
    return plan;
}

TPreparePlan PlanPreparingForThisMachine()
{
    return PlanPreparing(std::thread::hardware_concurrency());
}

TPreviewPrefetcher::TPreviewPrefetcher(TPreparePlan plan)
    : FPlan(plan),
      FAhead(PrepareOnOneCore, plan.Capacity, plan.WorkerLimit)
{
}

quarn::TPrepareOutcome TPreviewPrefetcher::Prepare(const QString &path, QSize box, int quality)
{
    // A preview that cannot be started now is loaded when it is shown.
    return FAhead.Prepare(path, {box, quality});
}

int TPreviewPrefetcher::PrepareInOrder(const QStringList &paths, QSize box, int quality)
{
    int started = 0;
    for (const QString &path : paths) {
        const quarn::TPrepareOutcome outcome = Prepare(path, box, quality);
        if (outcome == quarn::TPrepareOutcome::WorkersBusy)
            break;
        if (outcome == quarn::TPrepareOutcome::Started)
            ++started;
    }
    return started;
}

std::optional<TPreview> TPreviewPrefetcher::Take(const QString &path, QSize box, int quality)
{
    return FAhead.Take(path, {box, quality});
}

} // namespace sortlane
