#pragma once

// The preview of one picture: the picture loaded through the picture format registry, turned
// upright by its EXIF orientation and, when it does not fit the preview box, resampled down into
// it. A picture with transparency is laid on white, as viewers show it. TPreviewPrefetcher
// prepares the previews of the pictures likely to be shown next on worker threads (the toolkit's
// TPreparedAhead), as many at once as the machine has cores; a prepared preview is handed out
// only when it was made from the same file, box and quality, so it is exactly the preview a load
// at that moment would give.

#include "FileStamp.h"
#include "PreparedAhead.h"

#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstddef>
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
// or taller than `box`, ResizeBitmapToFit with the quality's filter (its error text ignored). A
// picture with an alpha channel is laid on white first (ToOpaqueBgr888), so the preview never
// holds transparency and never shows the colours hidden under transparent pixels. Raises what
// the loader raises, EInvalidGraphic with the loader's text when it returns one, EInvalidGraphic
// when the file gives no pixels, and EInvalidGraphic when memory runs out laying it on white.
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

// How previews are prepared ahead: how many of the following pictures are asked for after each
// shown one, how many previews may be under way at once and how many are kept.
struct TPreparePlan {
    int LookAhead = 2;
    size_t WorkerLimit = 3;
    size_t Capacity = 3;
    bool operator==(const TPreparePlan &) const = default;
};

// The plan for a machine with `cores` processor cores (0, "unknown", counts as one). Every core
// prepares a picture: as many pictures are asked for ahead as there are cores, and never fewer
// than two, so that a quick hand finds the second one under way. One more worker than pictures
// asked for, and never fewer than three, lets the nearest picture start while the worker of one
// that gave way (a step back, another box) is still finishing. The previews kept hold the
// pictures asked for and the shown one's neighbour behind.
TPreparePlan PlanPreparing(unsigned cores);

// The plan for this machine, from std::thread::hardware_concurrency().
TPreparePlan PlanPreparingForThisMachine();

class TPreviewPrefetcher {
public:
    explicit TPreviewPrefetcher(TPreparePlan plan = PlanPreparingForThisMachine());
    // Waits for the previews still being prepared.
    ~TPreviewPrefetcher() = default;
    TPreviewPrefetcher(const TPreviewPrefetcher &) = delete;
    TPreviewPrefetcher &operator=(const TPreviewPrefetcher &) = delete;

    // Starts preparing the preview of `path` unless it is prepared or being prepared already.
    // WorkersBusy when every worker is in use: nothing was started, and the preview is loaded
    // when it is shown.
    quarn::TPrepareOutcome Prepare(const QString &path, QSize box, int quality);

    // Asks for the previews of `paths`, the nearest picture first. Asking stops at the first one
    // that finds every worker busy, so a picture further ahead never takes the worker that a
    // nearer one, wanted sooner, is waiting for. Returns how many were started.
    int PrepareInOrder(const QStringList &paths, QSize box, int quality);

    // The prepared preview of `path` for `box` and `quality`, waiting for it when it is still
    // being prepared. Nothing when none was prepared, the file changed since, or preparing it
    // failed (a load on the caller's thread then reports the failure).
    std::optional<TPreview> Take(const QString &path, QSize box, int quality);

    // Waits until every preview being prepared is complete.
    void Wait() const { FAhead.Wait(); }
    void Clear() { FAhead.Clear(); }
    int PendingCount() const { return static_cast<int>(FAhead.Count()); }
    // How many workers are still running, those of previews that gave way included.
    int RunningCount() const { return static_cast<int>(FAhead.RunningCount()); }

    // How many of the following pictures are asked for after each shown one.
    int LookAhead() const { return FPlan.LookAhead; }
    // How many previews are kept at most; the oldest gives way.
    size_t Capacity() const { return FAhead.Capacity(); }
    // How many previews may be under way at once, those that gave way included; beyond that
    // nothing new is started, so that quick clicking through a folder never piles up decoders.
    size_t WorkerLimit() const { return FAhead.WorkerLimit(); }

private:
    TPreparePlan FPlan;
    quarn::TPreparedAhead<TPreviewKey, TPreview> FAhead;
};

} // namespace sortlane
