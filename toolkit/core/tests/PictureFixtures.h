#pragma once

// Small generated picture files for the loader tests: every kind made in memory, written into a
// temporary folder by the test that needs it.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include <openjpeg.h>

class QGuiApplication;

namespace fixtures {

// A picture whose every pixel differs from its neighbours: red from x, green from y, blue from
// both. Format_BGR888.
QImage PatternPicture(int width, int height);

// The bytes Qt's writer gives for `format` ("bmp", "png", "ico").
QByteArray EncodeWithQt(const QImage &picture, const char *format);

// A GIF file of up to four colours, one image per frame (all frames the screen's size), written
// with 3-bit LZW codes and a clear code every second pixel so the code size never grows.
QByteArray GifFile(const std::vector<std::vector<int>> &framesOfIndices, QSize screen,
                   const std::vector<QColor> &palette);

// An icon file whose entries are the given pictures, each stored as PNG.
QByteArray IcoFile(const std::vector<QImage> &entries);

// A BMP file of `width` x `height` as its header states, with pixel rows for at least one pixel.
QByteArray BmpWithStatedSize(qint32 width, qint32 height);

// An enhanced metafile of `pixels` at 96 pixels per inch that fills `rectangle` (device pixels)
// with `colour` and no outline.
QByteArray EmfFile(QSize pixels, QRect rectangle, QColor colour);

// The first bytes of a placeable Windows metafile.
QByteArray PlaceableWmfFile();

// Writes `data` to `folder`/`name` and returns the path.
QString WriteFile(const QString &folder, const QString &name, const QByteArray &data);

// `count` bytes of a fixed pseudo-random sequence.
QByteArray RandomBytes(int count, unsigned seed);

// ---- JPEG 2000 made with OpenJPEG's encoder (lossless) ---------------------------------------

struct TJpeg2000Component {
    OPJ_UINT32 Dx = 1;
    OPJ_UINT32 Dy = 1;
    OPJ_UINT32 Precision = 8;
    bool Signed = false;
};

struct TJpeg2000Layout {
    bool Jp2 = true; // a JP2 file; otherwise a raw codestream
    OPJ_UINT32 X0 = 0, Y0 = 0;
    OPJ_UINT32 Width = 0, Height = 0; // the image area of the reference grid
    OPJ_COLOR_SPACE ColourSpace = OPJ_CLRSPC_SRGB;
    std::vector<TJpeg2000Component> Components;
    // The raw sample of `component` at its own sample position (column, row from 0).
    std::function<int(int component, int column, int row)> Sample;
};

// Columns (rows likewise) that a component sampled every `step` grid units has over the image
// area [origin, origin + length).
OPJ_UINT32 ComponentSamples(OPJ_UINT32 origin, OPJ_UINT32 length, OPJ_UINT32 step);

QByteArray EncodeJpeg2000(const TJpeg2000Layout &layout);

// A JP2 file around a one-component codestream whose samples index a palette of `columns`
// colour columns (four entries), each column mapped to a component of its own.
QByteArray PaletteJp2(const QByteArray &codestream, int width, int height, int columns);

// ---- Process-wide settings held for one test ---------------------------------------------------

// Lowers the picture memory limit and restores the earlier one at the end of the scope.
class TPictureMemoryLimitScope {
public:
    explicit TPictureMemoryLimitScope(qint64 bytes);
    ~TPictureMemoryLimitScope();

private:
    qint64 FEarlier;
};

// A QGuiApplication (offscreen unless a platform is chosen) for tests that paint text-capable
// drawings; created only when the process has no application object yet.
class TGuiApplicationScope {
public:
    TGuiApplicationScope();
    ~TGuiApplicationScope();

private:
    std::unique_ptr<QGuiApplication> FApplication;
};

} // namespace fixtures
