#pragma once

// The part of resizing a picture that depends only on the file and the settings: decoding, the
// checks that need nothing but the picture and the settings, resampling and encoding to JPEG
// bytes. It touches neither the host, the output folder nor a job's state, so a batch can do it
// for several pictures at once on worker threads; the job then finishes each picture in list
// order on its own thread.

#include "JpegCodec.h"
#include "PictureSource.h"
#include "PreparedAhead.h"
#include "ResizeSettings.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace scalewise {

// How many pictures a batch prepares at once, and how many threads each one's resampling
// uses: together never more threads than cores.
struct TPipelinePlan {
    int PicturesInFlight = 1;
    int ResampleThreads = 1;
    bool operator==(const TPipelinePlan &) const = default;
};

// At most four pictures at once, so that memory stays bounded by a few decoded pictures
// whatever their size; the cores left over go to each picture's resampling. `requestedInFlight`
// above 0 overrides the count in flight; `cores` 0 (unknown) counts as one.
TPipelinePlan PlanPipeline(unsigned cores, int requestedInFlight = 0);

// What the picture-and-settings checks decided, in the order the job reports them.
enum class PreparedVerdict {
    CannotOpen,    // the picture did not decode
    Huge,          // both sides above HugePictureSide while protection is on
    InvalidFactor, // a factor mode with a factor of 1 or less
    NoMode,        // no resize mode is chosen
    TargetRefused, // the target size is too small or too large for a JPEG file
    Resizable,
};

struct TPreparedPicture {
    TDecodedPicture Decoded;
    PreparedVerdict Verdict = PreparedVerdict::CannotOpen;
    TTargetSize Target; // set from TargetRefused on
    // The output file's bytes when they were made ahead; empty when they are still to be made.
    std::optional<QByteArray> OutputBytes;
    // Why the source's metadata is missing from OutputBytes; empty when it was kept or not wanted.
    QString MetadataWarning;
};

// The output of a resizable picture, or why there is none.
struct TEncodedOutput {
    QByteArray Data;
    QString ResizeErrorLine; // the log line when resampling failed
    QString EncodeError;     // the encoder's error text when encoding failed
    // Why the source's metadata could not be added; the output is then saved without it.
    QString MetadataWarning;
    bool Succeeded() const { return ResizeErrorLine.isEmpty() && EncodeError.isEmpty(); }
};

// The checks on a decoded picture, without resampling.
TPreparedPicture ClassifyPicture(TDecodedPicture decoded, const TResizeSettings &settings);

// The log line that refuses a target size; empty when the size is one a JPEG file can take.
QString TargetSizeRefusal(const TTargetSize &size, const QString &picturePath);

// Resamples `picture` to `target` with the settings' filter and encodes the result.
TEncodedOutput ResizeAndEncode(const QImage &picture, const TTargetSize &target,
                               const TResizeSettings &settings, const QString &picturePath);

// The encode step: the resized picture as the output file's bytes, with the EXIF data and the
// colour profile of the picture at `picturePath` when the settings keep metadata. A source
// whose metadata cannot be read or written still gives the picture, with MetadataWarning set.
TEncodedOutput EncodeOutput(const QImage &resized, const TResizeSettings &settings,
                            const QString &picturePath);

struct TPrepareOptions {
    // Where the outputs go; with overwriting off, a picture whose output is already there is
    // only decoded and checked, since it will most likely be skipped.
    QString OutputFolder;
    int ResampleThreads = 1;
};

// Decodes and checks the picture and, when it is resizable, resamples and encodes it: all of
// a picture's work that is safe on a worker thread.
TPreparedPicture PreparePicture(const QString &picturePath, const TResizeSettings &settings,
                                const TPrepareOptions &options);

// Pictures of a batch prepared ahead on worker threads, several at once. A picture is handed
// out only when it was prepared for the same settings from the file as it is now; otherwise
// (nothing prepared, the settings or the file changed, the worker failed) Take has nothing
// and the caller does the work itself.
class TPicturePipeline {
public:
    TPicturePipeline(const TPipelinePlan &plan, const QString &outputFolder);
    TPicturePipeline(const TPicturePipeline &) = delete;
    TPicturePipeline &operator=(const TPicturePipeline &) = delete;
    // Waits for the workers still running; what they made is dropped.
    ~TPicturePipeline() = default;

    // Starts preparing the pictures at `paths[from]` and after, up to the count in flight,
    // those already prepared for `settings` left as they are.
    void PrepareFrom(const QStringList &paths, qsizetype from, const TResizeSettings &settings);
    // The picture prepared for `path` and `settings`, waiting for it while it is under way.
    std::optional<TPreparedPicture> Take(const QString &path, const TResizeSettings &settings);
    // Waits until every worker is done.
    void Wait() const { FAhead.Wait(); }
    // Waits for every worker and drops everything prepared.
    void Clear() { FAhead.Clear(); }
    size_t RunningCount() const { return FAhead.RunningCount(); }

private:
    TPipelinePlan FPlan;
    quarn::TPreparedAhead<TResizeSettings, TPreparedPicture> FAhead;
};

} // namespace scalewise
