#pragma once

// The small-picture scan of the "Sort by size" page, without widgets: the threshold area, the
// default target folder, and the scan that measures every picture of a folder and moves those
// whose area is below the threshold into the target folder, telling a host what to log and show.
// While the window thread logs and moves one picture, worker threads decode the next ones, one
// per core; what the scan logs, decides and moves is the same as when it decodes one by one.

#include "FileUtilities.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace sortlane {

// width × height in 64 bits: the largest threshold, 100000 × 100000, does not fit in 32 bits.
qint64 ThresholdArea(int width, int height);

// The target folder offered for `sourceFolder` (with trail): the source folder followed by
// "Small pictures [", width, "x", height and "]", without a trail.
QString DefaultTargetFolder(const QString &sourceFolder, int width, int height);

// The colours of the scan's log lines.
namespace SmallPictureColour {
inline constexpr QRgb Black = 0x000000;
inline constexpr QRgb Orange = 0xFF7800;
inline constexpr QRgb DarkBlue = 0x30009E;
inline constexpr QRgb Blue = 0x0000FF;
inline constexpr QRgb Red = 0xFF0000;
} // namespace SmallPictureColour

// What the scan needs from the window it runs in.
class TSmallPictureHost {
public:
    virtual ~TSmallPictureHost() = default;

    // Appends one line to the log in `colour`; the text is shown as plain text.
    virtual void AddLogLine(const QString &text, const QColor &colour) = 0;
    // Shows `text` in the status line and repaints it at once.
    virtual void SetStatus(const QString &text) = 0;
    // Lets the window handle its pending events.
    virtual void ProcessEvents() = 0;
    // Re-reads the folder's file list after the scan moved pictures away.
    virtual void RereadFileList() = 0;
    // The long signal tone at the end of a scan with sounds on.
    virtual void Beep() = 0;
};

// Everything a scan works on, read once when it starts: later edits of the page or of the
// window's list do not reach a scan under way.
struct TSmallPictureJob {
    QString SourceFolder; // with trail
    QStringList Names;    // the file list's entries, in list order
    QString TargetFolder; // as typed; it must be a full path
    QSize Threshold;      // width and height; a picture of a smaller area is moved
    bool Sounds = false;
    // Decode the following pictures on worker threads, one per core, while the current one is
    // logged and moved; off, every picture is decoded on the scan's thread at its turn.
    bool DecodeAhead = true;
};

// How many pictures the scan decodes ahead at once on a machine with `cores` processor cores
// (0, "unknown", counts as one): one per core.
size_t ScanWorkers(unsigned cores);

// What the scan did with one entry of the list.
enum class TSmallPictureOutcome {
    Missing,     // the file was gone when its turn came
    NotLoadable, // not a picture kind the loaders read; only its "> " line is logged
    NotDecoded,  // the file gave no picture; it stays where it is
    Moved,       // smaller than the threshold and moved
    MoveFailed,  // smaller than the threshold, but the move did not happen
    Kept         // its area is the threshold's or larger
};

struct TSmallPictureResult {
    QString Path;
    TSmallPictureOutcome Outcome = TSmallPictureOutcome::Missing;
    QSize Size;                                             // set once the picture was decoded
    quarn::TFileOutcome Move = quarn::TFileOutcome::Done; // why a move failed
};

class TSmallPictureScan {
public:
    explicit TSmallPictureScan(TSmallPictureHost &host) : FHost(host) {}

    // Runs the scan: logs every entry, moves every picture whose area is below the threshold
    // into the target folder without ever replacing a file, and returns what it did per entry
    // in list order. An empty list logs only that the folder is empty. A target folder that
    // cannot be made (an empty or relative one included) is reported once in an error box, and
    // then every small picture fails to move; so does every small picture when the target
    // folder is the source folder. With DecodeAhead the next pictures are decoded on workers
    // (only their sizes are kept), each size used only when the file is still the one that was
    // decoded; the scan waits for the work still under way before it ends.
    std::vector<TSmallPictureResult> Run(const TSmallPictureJob &job);

private:
    TSmallPictureHost &FHost;
};

} // namespace sortlane
