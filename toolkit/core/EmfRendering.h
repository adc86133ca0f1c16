#pragma once

// Enhanced metafiles (EMF) turned into bitmaps. Our own code reads the header and checks the
// record chain; libemf2svg converts the records to SVG and Qt SVG paints that onto the bitmap.
//
// libemf2svg trusts the sizes and counts inside many records, so a crafted file can make it read
// outside its buffer. The conversion therefore runs in a child process of its own (fork): a crash
// or a hang there ends only the child, and the caller gets an error. The child writes the SVG
// into a pipe; it is stopped after a time limit and when its output grows beyond a size limit.

#include "PictureDecoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>

namespace quarn {

struct TEmfHeader {
    QRect Bounds;      // the drawing's extent in device pixels, as the header states it
    QRect Frame;       // the picture frame in hundredths of a millimetre
    QSize PixelSize;   // the frame at 96 pixels per inch: the size of the bitmap it becomes
    qsizetype Length;  // bytes up to and including the end-of-file record
};

// Reads the header record and walks the records up to the end-of-file record. Raises
// EInvalidGraphic("Metafile is not valid") when the data is no enhanced metafile or a record
// does not fit in it.
TEmfHeader ReadEmfHeader(QByteArrayView data);

// True when the data starts like a Windows metafile (WMF), with or without the placeable header.
bool IsWindowsMetafile(QByteArrayView data);

// The records converted to an SVG document of `size` pixels (libemf2svg keeps the aspect ratio
// inside it). Raises EInvalidGraphic when the conversion fails, crashes or takes too long.
QByteArray ConvertEmfToSvg(QByteArrayView data, QSize size);

// The metafile drawn at the top-left corner of a white Format_BGR888 bitmap of the header's pixel
// size; a metafile whose frame has no area gives a null bitmap. Raises EInvalidGraphic (also for
// a picture too large for memory). Painting needs a running QGuiApplication, for the fonts of
// text records; without one it raises as well.
QImage RenderEmf(QByteArrayView data);
QImage RenderEmfFile(const QString &path);

// The child process the converter runs in, open for tests.
namespace detail {

// Runs in the child: writes its result to the descriptor (WriteAll) and tells whether it worked.
using TIsolatedWork = std::function<bool(int output)>;

enum class TIsolatedOutcome { Done, Failed, Crashed, TimedOut, TooLarge, CannotStart };

struct TIsolatedResult {
    TIsolatedOutcome Outcome = TIsolatedOutcome::Failed;
    QByteArray Output; // what the child wrote, when Done
    int Code = 0;      // the signal that ended the child when Crashed, errno when CannotStart
};

// Runs `work` in a forked child and collects what it writes. The child is killed when it runs
// longer than `timeLimit` or writes more than `outputLimit` bytes, and is always reaped.
TIsolatedResult RunIsolated(const TIsolatedWork &work, std::chrono::milliseconds timeLimit,
                            qsizetype outputLimit);

bool WriteAll(int descriptor, const char *data, size_t length);

} // namespace detail

} // namespace quarn
