#include "PreviewLoader.h"

#include "PictureLoading.h"
#include "SortlaneRules.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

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

TPreviewPrefetcher::TPreviewPrefetcher()
    : FAhead([](const QString &path, const TPreviewKey &key) { return LoadPreview(path, key.Box, key.Quality); },
             Capacity, WorkerLimit)
{
}

void TPreviewPrefetcher::Prepare(const QString &path, QSize box, int quality)
{
    // A preview that cannot be started now is loaded when it is shown.
    FAhead.Prepare(path, {box, quality});
}

std::optional<TPreview> TPreviewPrefetcher::Take(const QString &path, QSize box, int quality)
{
    return FAhead.Take(path, {box, quality});
}

} // namespace sortlane
