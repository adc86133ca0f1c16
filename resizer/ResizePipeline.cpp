#include "ResizePipeline.h"

#include "PictureMetadata.h"
#include "Resampler.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <new>

namespace scalewise {

namespace {

// Beyond this many pictures at once, more memory buys little: the cores are busy already.
constexpr int MostPicturesInFlight = 4;

QString SizeText(const TTargetSize &size)
{
    return QString::number(size.Width) + QStringLiteral(" x ") + QString::number(size.Height);
}

bool IsHuge(const QImage &picture, const TResizeSettings &settings)
{
    return settings.Protect && picture.width() > HugePictureSide && picture.height() > HugePictureSide;
}

// With overwriting off, an output already on disk means the picture is skipped unless a name
// taken earlier in the job sends it elsewhere; making its bytes ahead would most likely be waste.
bool OutputLikelySkipped(const QString &picturePath, const TResizeSettings &settings,
                         const QString &outputFolder)
{
    return !settings.Overwrite && QFileInfo::exists(OutputPath(outputFolder, picturePath, settings));
}

} // namespace

TPipelinePlan PlanPipeline(unsigned cores, int requestedInFlight)
{
    const int coreCount = static_cast<int>(std::max(1u, cores));
    TPipelinePlan plan;
    plan.PicturesInFlight =
        requestedInFlight > 0 ? requestedInFlight : std::min(coreCount, MostPicturesInFlight);
    plan.ResampleThreads = std::max(1, coreCount / plan.PicturesInFlight);
    return plan;
}

QString TargetSizeRefusal(const TTargetSize &size, const QString &picturePath)
{
    if (size.Width < 1 || size.Height < 1)
        return QStringLiteral("WARNING! Target size too small (") + SizeText(size) +
               QStringLiteral("): ") + picturePath;
    if (size.Width > MaximumJpegSide || size.Height > MaximumJpegSide)
        return QStringLiteral("WARNING! Target size too large for a JPEG file (") + SizeText(size) +
               QStringLiteral("): ") + picturePath;
    return {};
}

TPreparedPicture ClassifyPicture(TDecodedPicture decoded, const TResizeSettings &settings)
{
    TPreparedPicture prepared;
    prepared.Decoded = std::move(decoded);
    const QImage &picture = prepared.Decoded.Image;
    if (picture.isNull()) {
        prepared.Verdict = PreparedVerdict::CannotOpen;
        return prepared;
    }
    if (IsHuge(picture, settings)) {
        prepared.Verdict = PreparedVerdict::Huge;
        return prepared;
    }
    if (!IsFactorValid(settings)) {
        prepared.Verdict = PreparedVerdict::InvalidFactor;
        return prepared;
    }
    const std::optional<TTargetSize> target = ComputeTargetSize(settings, picture.width(), picture.height());
    if (!target) {
        prepared.Verdict = PreparedVerdict::NoMode;
        return prepared;
    }
    prepared.Target = *target;
    // The path only names the picture in the refusal; whether there is one depends on the size.
    prepared.Verdict = TargetSizeRefusal(*target, QString()).isEmpty() ? PreparedVerdict::Resizable
                                                                      : PreparedVerdict::TargetRefused;
    return prepared;
}

TEncodedOutput EncodeOutput(const QImage &resized, const TResizeSettings &settings,
                            const QString &picturePath)
{
    const int quality = std::clamp(settings.Quality, MinimumQuality, MaximumQuality);
    quarn::TJpegEncodeResult encoded = quarn::EncodeJpeg(resized, quality);
    TEncodedOutput output;
    output.EncodeError = std::move(encoded.ErrorText);
    if (!output.EncodeError.isEmpty() || !settings.KeepMetadata) {
        output.Data = std::move(encoded.Data);
        return output;
    }
    quarn::TMetadataResult withMetadata =
        quarn::AddSourceMetadata(picturePath, encoded.Data, resized.width(), resized.height());
    if (withMetadata.ErrorText.isEmpty()) {
        output.Data = std::move(withMetadata.Data);
    } else {
        output.Data = std::move(encoded.Data);
        output.MetadataWarning = std::move(withMetadata.ErrorText);
    }
    return output;
}

TEncodedOutput ResizeAndEncode(const QImage &picture, const TTargetSize &target,
                               const TResizeSettings &settings, const QString &picturePath)
{
    TEncodedOutput output;
    const quarn::ResamplingFilter &filter = quarn::FilterTable[EffectiveFilterIndex(settings)];
    QImage destination(static_cast<int>(target.Width), static_cast<int>(target.Height),
                       QImage::Format_BGR888);
    try {
        if (destination.isNull())
            throw std::bad_alloc();
        quarn::ResampleGraphic(picture, destination, filter.Kernel, filter.Support);
    } catch (const std::bad_alloc &) {
        output.ResizeErrorLine = QStringLiteral("ERROR! Not enough memory to resize picture: ") + picturePath;
        return output;
    } catch (const std::exception &error) {
        output.ResizeErrorLine = QStringLiteral("ERROR! Cannot resize picture: ") + picturePath +
                                 QStringLiteral(" (") + QString::fromLocal8Bit(error.what()) + u')';
        return output;
    }
    return EncodeOutput(destination, settings, picturePath);
}

TPreparedPicture PreparePicture(const QString &picturePath, const TResizeSettings &settings,
                                const TPrepareOptions &options)
{
    TPreparedPicture prepared = ClassifyPicture(DecodePictureByExtension(picturePath), settings);
    if (prepared.Verdict != PreparedVerdict::Resizable ||
        OutputLikelySkipped(picturePath, settings, options.OutputFolder))
        return prepared;
    const quarn::TResampleThreadScope resampleThreads(options.ResampleThreads);
    TEncodedOutput output = ResizeAndEncode(prepared.Decoded.Image, prepared.Target, settings, picturePath);
    // A failure is left to the job's own thread, which tries again in the picture's turn and
    // reports what it meets there: with several pictures in flight, memory may have run short
    // here only.
    if (output.Succeeded()) {
        prepared.OutputBytes = std::move(output.Data);
        prepared.MetadataWarning = std::move(output.MetadataWarning);
    }
    return prepared;
}

TPicturePipeline::TPicturePipeline(const TPipelinePlan &plan, const QString &outputFolder)
    : FPlan(plan),
      FAhead(
          [options = TPrepareOptions{outputFolder, plan.ResampleThreads}](
              const QString &path, const TResizeSettings &settings) {
              return PreparePicture(path, settings, options);
          },
          static_cast<size_t>(plan.PicturesInFlight), static_cast<size_t>(plan.PicturesInFlight))
{
}

void TPicturePipeline::PrepareFrom(const QStringList &paths, qsizetype from, const TResizeSettings &settings)
{
    const qsizetype end = std::min<qsizetype>(paths.size(), from + FPlan.PicturesInFlight);
    for (qsizetype at = from; at < end; ++at) {
        if (FAhead.Prepare(paths[at], settings) == quarn::TPrepareOutcome::WorkersBusy)
            return;
    }
}

std::optional<TPreparedPicture> TPicturePipeline::Take(const QString &path, const TResizeSettings &settings)
{
    std::optional<TPreparedPicture> prepared = FAhead.Take(path, settings);
    // A picture may fail to decode on a worker for want of memory while several are in flight
    // and yet decode on its own: the caller decodes it again.
    if (prepared && prepared->Verdict == PreparedVerdict::CannotOpen)
        return std::nullopt;
    return prepared;
}

} // namespace scalewise
