#pragma once

// Picture loading by file type. The kind of a picture comes from its file name's extension alone
// (the content is never sniffed for it); each kind has its decoder:
//   JPEG       libjpeg through JpegCodec, at full scale
//   JPEG 2000  OpenJPEG through TJpeg2000Bitmap
//   BMP, GIF, PNG, ICO   Qt's image readers, each forced to its own format
//   EMF        libemf2svg and Qt SVG (EmfRendering)
// Loaders report failure through the error text they return, empty on success; the EMF loader
// and LoadGraphicRegistered raise EInvalidGraphic (or a class derived from it) instead.
//
// Every decoder refuses a picture above PictureMemoryLimit() with an error text. The Qt readers'
// process-wide allocation limit (QImageReader::setAllocationLimit) is set to the same amount
// before they are first used, so large photos load although Qt's default limit is 256 MB.

#include "PictureDecoding.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <string_view>

namespace quarn {

// The bitmap every loader fills. A fresh one is null (0 × 0). A loader replaces its size, pixel
// format and pixels on success and leaves it untouched on failure. The format is the decoder's:
//  - JPEG: Format_BGR888 (greyscale and CMYK pictures converted);
//  - JPEG 2000: Format_BGR888, Format_ARGB32 or Format_Indexed8 with a grey palette
//    (see TJpeg2000Bitmap);
//  - BMP, GIF, PNG: what Qt's reader gives (Format_RGB32 for opaque true colour, Format_ARGB32
//    with alpha, Format_Indexed8 for palettes, Format_Grayscale8 and so on);
//  - ICO: Format_ARGB32 with the icon's transparency kept;
//  - EMF: Format_BGR888 on white.
using TQuarnBitmap = QImage;

// ---- The per-kind loaders -------------------------------------------------------------------

// A header that gives a width or height below 1 yields "Invalid image size!".
QString LoadBmpFile(const QString &path, TQuarnBitmap &bitmap);
// A picture whose data ends early is kept as libjpeg decodes it (the missing rows grey), as
// picture viewers do; libjpeg's warning is not an error. A decoded picture without pixels
// leaves the bitmap untouched with an empty error text.
QString LoadJpegFile(const QString &path, TQuarnBitmap &bitmap);
// As LoadJpegFile for a picture without pixels; the errors are TJpeg2000Bitmap's messages.
QString LoadJpeg2000File(const QString &path, TQuarnBitmap &bitmap);
// The first frame of an animated GIF.
QString LoadGifFile(const QString &path, TQuarnBitmap &bitmap);
QString LoadPngFile(const QString &path, TQuarnBitmap &bitmap);
// The largest image of the icon file (by the sizes in its directory; the first of equally large
// ones), drawn at the top-left corner of a transparent bitmap of its size.
QString LoadIcoFile(const QString &path, TQuarnBitmap &bitmap);
// Raises EInvalidGraphic on failure instead of returning a text (see RenderEmf).
QString LoadEmfFile(const QString &path, TQuarnBitmap &bitmap);

using TPictureLoader = QString (*)(const QString &path, TQuarnBitmap &bitmap);

// ---- Picture kinds --------------------------------------------------------------------------

enum class TPictureKind { Jpeg, Jpeg2000, Bmp, Gif, Png, Ico, Emf };

struct TPictureKindRow {
    TPictureKind Kind;
    std::array<std::string_view, 5> Extensions; // upper case with the dot; unused places empty
    bool Loadable;                              // counted by IsLoadableImage
    TPictureLoader Load;
};

// The kinds in the order LoadGraphicByExt tries them.
inline constexpr std::array<TPictureKindRow, 7> PictureKinds = {{
    {TPictureKind::Jpeg, {".JPG", ".JPEG", ".JPE", ".JFIF", ".JP"}, true, LoadJpegFile},
    {TPictureKind::Jpeg2000, {".J2K", ".JPC", ".JP2"}, true, LoadJpeg2000File},
    {TPictureKind::Bmp, {".BMP"}, true, LoadBmpFile},
    {TPictureKind::Gif, {".GIF"}, true, LoadGifFile},
    {TPictureKind::Png, {".PNG"}, true, LoadPngFile},
    {TPictureKind::Ico, {".ICO"}, false, LoadIcoFile},
    {TPictureKind::Emf, {".EMF"}, false, LoadEmfFile},
}};

// The extension of the file name in `path` (after the last '/'): from its last dot to its end,
// dot included, upper-cased; empty when the name has no dot.
QString PictureExtension(const QString &path);

// The row of the kind whose extensions include the path's, or nullptr.
const TPictureKindRow *PictureKindOf(const QString &path);

bool IsJpegFile(const QString &path);
bool IsJpeg2000File(const QString &path);
bool IsBmpFile(const QString &path);
bool IsGifFile(const QString &path);
bool IsPngFile(const QString &path);
bool IsIcoFile(const QString &path);
bool IsEmfFile(const QString &path);
// True for JPEG, JPEG 2000, BMP, GIF and PNG; false for ICO, EMF and everything else.
bool IsLoadableImage(const QString &path);

// ---- The two dispatchers ----------------------------------------------------------------------

// "File does not exist: " + path when there is no file; the loader of the first kind whose test
// is true otherwise; "Unsupported graphic format: " + path when no kind matches. The EMF loader's
// raised errors pass through.
QString LoadGraphicByExt(const QString &path, TQuarnBitmap &bitmap);

// Loads through the picture format registry (lower-case extensions without the dot):
//   bmp: bitmap reader; ico: icon reader; emf, wmf: metafile reader; jpeg, jpg: JPEG decoder;
//   gif: GIF decoder; png: PNG decoder; jp2, j2k, jpc: TJpeg2000Bitmap.
// Returns "File does not exist: " + path when there is no file. Raises
// EUnknownGraphicExtension for an extension without a row, EJpeg2000Error for JPEG 2000
// failures and EInvalidGraphic for the other decoders' failures and for icons and metafiles,
// which are read but cannot become a bitmap. The bitmap is untouched whenever it raises.
QString LoadGraphicRegistered(const QString &path, TQuarnBitmap &bitmap);

// True when the registry has a row for `extension` (without the dot, any letter case).
bool IsRegisteredExtension(const QString &extension);

// ---- Resizing ---------------------------------------------------------------------------------

// Resamples the bitmap in place to width × height with filter `filterIndex` in Sortlane's order
// (0 "Box", 1 "Triangle", 2 "Hermite", 3 "Bell", 4 "B-Spline", 5 "Lanczos3", 6 "Mitchell"). The
// bitmap becomes a 24-bit picture of that size; when the resampler refuses the picture its text
// is returned and the new pixels are black. An index outside 0 ... 6 and a size that cannot be
// allocated return an error text and leave the bitmap untouched.
QString ResizeBitmap(TQuarnBitmap &bitmap, int width, int height, int filterIndex);

// ResizeBitmap to the size that SizeToFit gives; a picture smaller than the box is enlarged.
QString ResizeBitmapToFit(TQuarnBitmap &bitmap, int boxWidth, int boxHeight, int filterIndex);

// The size a picture of `picture` pixels gets in `box` with its aspect ratio kept. The ratios are
// compared as floating-point quotients: equal gives the box; a relatively wider box keeps the
// box's height, a relatively taller box its width, and the other side is computed in 64-bit
// integers, rounded to the nearest integer with halves away from zero. A picture without pixels
// gets the box.
QSize SizeToFit(QSize picture, QSize box);

// numerator / denominator rounded to the nearest integer, halves away from zero.
qint64 RoundedQuotient(qint64 numerator, qint64 denominator);

} // namespace quarn
