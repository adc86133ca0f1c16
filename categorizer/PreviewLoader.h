#pragma once

// The preview of one picture: the picture loaded through the picture format registry, turned
// upright by its EXIF orientation and, when it does not fit the preview box, resampled down into
// it. TPreviewPrefetcher prepares the previews of the pictures likely to be shown next on worker
// threads (the toolkit's TPreparedAhead); a prepared preview is handed out only when it was made
// from the same file, box and quality, so it is exactly the preview a load at that moment would
// give.

#include "FileStamp.h"
#include "PreparedAhead.h"

#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QString>

#include <optional>

namespace sortlane {

using quarn::FileStampOf;
using quarn::TFileStamp;

struct TPreview {
    QImage Bitmap;     // what the preview box shows, upright
    QSize PictureSize; // the picture's own size, width and height as stored in the file
};

// The mirroring and quarter turn that show the picture in `path` upright, from its EXIF
// orientation as Qt's reader of the file's kind reports it; none when the file has no such tag
// or Qt has no reader that knows it.
QImageIOHandler::Transformations UprightTransformation(const QString &path);

// `bitmap` mirrored (Mirror left to right, Flip top to bottom) and then, for Rotate90, turned a
// quarter clockwise: the order in which Qt describes the eight EXIF orientations.
QImage TurnUpright(const QImage &bitmap, QImageIOHandler::Transformations transformation);

// Loads `path` with LoadGraphicRegistered and turns it upright; when the upright picture is wider
// or taller than `box`, ResizeBitmapToFit with the quality's filter (its error text ignored).
// Raises what the loader raises, EInvalidGraphic with the loader's text when it returns one, and
// EInvalidGraphic when the file gives no pixels.
TPreview LoadPreview(const QString &path, QSize box, int quality);

// The info line after `path` failed to load, naming the file.
QString LoadFailureInfo(const QString &path);

// The error box after `path` failed to load with the text `reason`: "Cannot load picture!", the
// path and the reason on lines of their own (the path once, when the reason holds it already).
QString LoadFailureMessage(const QString &path, const QString &reason);

// The settings a preview is made with besides its file.
struct TPreviewKey {
    QSize Box;
    int Quality = 0;
    bool operator==(const TPreviewKey &) const = default;
};

class TPreviewPrefetcher {
public:
    TPreviewPrefetcher();
    // Waits for the previews still being prepared.
    ~TPreviewPrefetcher() = default;
    TPreviewPrefetcher(const TPreviewPrefetcher &) = delete;
    TPreviewPrefetcher &operator=(const TPreviewPrefetcher &) = delete;

    // Starts preparing the preview of `path` unless it is prepared or being prepared already.
    void Prepare(const QString &path, QSize box, int quality);

    // The prepared preview of `path` for `box` and `quality`, waiting for it when it is still
    // being prepared. Nothing when none was prepared, the file changed since, or preparing it
    // failed (a load on the caller's thread then reports the failure).
    std::optional<TPreview> Take(const QString &path, QSize box, int quality);

    // Waits until every preview being prepared is complete.
    void Wait() const { FAhead.Wait(); }
    void Clear() { FAhead.Clear(); }
    int PendingCount() const { return static_cast<int>(FAhead.Count()); }

    // How many previews are kept at most; the oldest gives way.
    static constexpr size_t Capacity = 3;
    // How many previews may be under way at once, those that gave way included; beyond that
    // nothing new is started, so that quick clicking through a folder never piles up decoders.
    static constexpr size_t WorkerLimit = 3;

private:
    quarn::TPreparedAhead<TPreviewKey, TPreview> FAhead;
};

} // namespace sortlane
