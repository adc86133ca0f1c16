#include "PictureLoading.h"

#include "EmfRendering.h"
#include "Jpeg2000Bitmap.h"
#include "JpegCodec.h"
#include "Resampler.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <utility>

namespace quarn {

namespace {

QString NotEnoughMemoryText()
{
    return QStringLiteral("Not enough memory to load the picture");
}

// Runs a loader's body; whatever it raises becomes the error text.
template <typename Body> QString Captured(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return NotEnoughMemoryText();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

// A regular file (links followed); directories, pipes and devices do not count, so a loader
// never waits on a pipe named like a picture.
bool PictureFileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The bitmap takes over a decoded picture that has pixels; one without pixels leaves it as it
// was.
void AdoptDecodedPicture(QImage &&decoded, TQuarnBitmap &bitmap)
{
    if (decoded.width() > 0 && decoded.height() > 0)
        bitmap = std::move(decoded);
}

// ---- Qt's readers -----------------------------------------------------------------------------

struct TQtReading {
    QImage Image;
    QString ErrorText;
};

enum class TImageChoice { First, Largest };

int BitsPerPixel(QImage::Format format)
{
    // A format the reader cannot tell in advance is counted at 32 bits, Qt's usual choice.
    return format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
}

// Picks the largest image of a multi-image file by the sizes the reader reports before
// decoding; the first one wins among equals.
void JumpToLargestImage(QImageReader &reader)
{
    const int count = reader.imageCount();
    int best = 0;
    qint64 bestArea = -1;
    for (int i = 0; i < count && reader.jumpToImage(i); ++i) {
        const QSize size = reader.size();
        const qint64 area = size.isValid() ? qint64(size.width()) * size.height() : 0;
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    reader.jumpToImage(best);
}

quint32 ReadLittleEndian32(QByteArrayView data, qsizetype offset)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data()) + offset;
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 |
           quint32(bytes[3]) << 24;
}

quint32 ReadBigEndian32(QByteArrayView data, qsizetype offset)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data()) + offset;
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 |
           quint32(bytes[3]);
}

quint16 ReadLittleEndian16(QByteArrayView data, qsizetype offset)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data()) + offset;
    return quint16(bytes[0] | bytes[1] << 8);
}

// A check of a file's own header before Qt's reader sees it: the error text, or empty text to
// let the reader go on.
using THeaderCheck = QString (*)(QByteArrayView data);

// The size a BMP header states. Qt's reader rejects a width of 0 with a general message; here it
// gets its own, and a size too large for memory is refused before any pixel is read.
QString CheckBmpHeader(QByteArrayView data)
{
    constexpr qsizetype FileHeaderSize = 14;
    constexpr quint32 CoreHeaderSize = 12; // OS/2 1.x: 16-bit sizes
    if (data.size() < FileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M')
        return QString();
    const quint32 infoSize = ReadLittleEndian32(data, FileHeaderSize);
    qint64 width = 0, height = 0;
    if (infoSize == CoreHeaderSize && data.size() >= FileHeaderSize + 8) {
        width = ReadLittleEndian16(data, 18);
        height = ReadLittleEndian16(data, 20);
    } else if (infoSize > CoreHeaderSize && data.size() >= FileHeaderSize + 12) {
        width = qint32(ReadLittleEndian32(data, 18));
        // A negative height marks rows stored top-down.
        height = std::abs(qint64(qint32(ReadLittleEndian32(data, 22))));
    } else {
        return QString();
    }
    if (width < 1 || height < 1)
        return QStringLiteral("Invalid image size!");
    if (ExceedsPictureMemoryLimit(width, height, 32))
        return PictureTooLargeText(width, height);
    return QString();
}

// ---- BMP information headers Qt's reader does not take -----------------------------------------
//
// Qt's reader takes the 12-byte core header, the 40-byte information header and the 108- and
// 124-byte V4 and V5 headers; any other size it reads as a core header, which gives garbage. Three
// more sizes are in use: the short OS/2 2.x header of 16 bytes (32-bit width and height, planes,
// bit count; the rest of the 64-byte OS/2 header left out, which means zero) and the 52- and
// 56-byte headers (the information header followed by the red, green and blue masks, and for 56
// the alpha mask). Such a file is rewritten in memory as one Qt reads: the short OS/2 header
// becomes an information header, and the other two become a V4 header that carries the masks.
// The palette and the pixel data follow the new header unchanged, and the pixel data offset in the
// file header moves by the growth of the header.

constexpr qsizetype BmpFileHeaderSize = 14;
constexpr qsizetype BmpPixelOffsetAt = 10;
constexpr quint32 BmpInfoHeaderSize = 40;
constexpr quint32 BmpV4HeaderSize = 108;
constexpr quint32 BmpRgb = 0;
constexpr quint32 BmpBitFields = 3;
constexpr quint32 BmpAlphaBitFields = 6; // bit fields with an alpha mask (Windows CE)

// Where each field lies, counted from the start of the information header.
constexpr qsizetype BmpWidthAt = 4;
constexpr qsizetype BmpHeightAt = 8;
constexpr qsizetype BmpPlanesAt = 12;
constexpr qsizetype BmpBitCountAt = 14;
constexpr qsizetype BmpCompressionAt = 16;
constexpr qsizetype BmpColoursUsedAt = 32;
constexpr qsizetype BmpMasksAt = 40;

// A header size that is rewritten, the size it becomes, and how many mask bytes it carries.
struct TBmpHeaderRewrite {
    quint32 Size;
    quint32 NewSize;
    qsizetype MaskBytes;
};
constexpr TBmpHeaderRewrite BmpHeaderRewrites[] = {
    {16, BmpInfoHeaderSize, 0},
    {52, BmpV4HeaderSize, 12},
    {56, BmpV4HeaderSize, 16},
};

const TBmpHeaderRewrite *FindBmpHeaderRewrite(quint32 headerSize)
{
    for (const TBmpHeaderRewrite &rewrite : BmpHeaderRewrites)
        if (rewrite.Size == headerSize)
            return &rewrite;
    return nullptr;
}

void WriteLittleEndian32(QByteArray &data, qsizetype offset, quint32 value)
{
    for (int byte = 0; byte < 4; ++byte)
        data[offset + byte] = char((value >> (8 * byte)) & 0xFF);
}

// The fields of a header that is to be rewritten, read with the zeros of the fields it leaves out.
struct TBmpFields {
    qint64 Width = 0;
    qint64 Height = 0;
    quint16 Planes = 0;
    quint16 BitCount = 0;
    quint32 Compression = BmpRgb;
    quint32 ColoursUsed = 0;
    quint32 PixelOffset = 0;
};

TBmpFields ReadBmpFields(QByteArrayView data, const TBmpHeaderRewrite &rewrite)
{
    const qsizetype header = BmpFileHeaderSize;
    TBmpFields fields;
    fields.PixelOffset = ReadLittleEndian32(data, BmpPixelOffsetAt);
    fields.Width = qint32(ReadLittleEndian32(data, header + BmpWidthAt));
    fields.Height = qint32(ReadLittleEndian32(data, header + BmpHeightAt));
    fields.Planes = ReadLittleEndian16(data, header + BmpPlanesAt);
    fields.BitCount = ReadLittleEndian16(data, header + BmpBitCountAt);
    if (rewrite.Size >= BmpInfoHeaderSize) {
        fields.Compression = ReadLittleEndian32(data, header + BmpCompressionAt);
        fields.ColoursUsed = ReadLittleEndian32(data, header + BmpColoursUsedAt);
    }
    return fields;
}

// The bytes of the palette: 4 per entry in all three headers (the OS/2 2.x palette has 4-byte
// entries as well, unlike the 3-byte entries of the core header).
qint64 BmpPaletteBytes(const TBmpFields &fields)
{
    const qint64 entries = fields.ColoursUsed != 0 ? qint64(fields.ColoursUsed)
                           : fields.BitCount <= 8  ? qint64(1) << fields.BitCount
                                                   : 0;
    return 4 * entries;
}

// Why the header and the layout it states cannot be a picture; empty text when they can.
QString BmpLayoutProblem(QByteArrayView data, const TBmpHeaderRewrite &rewrite, const TBmpFields &fields)
{
    const qint64 headerEnd = BmpFileHeaderSize + rewrite.Size;
    if (fields.Planes != 1)
        return QStringLiteral("The BMP header states %1 planes instead of 1").arg(fields.Planes);
    const bool bitFields = fields.Compression == BmpBitFields || fields.Compression == BmpAlphaBitFields;
    if (bitFields && fields.BitCount != 16 && fields.BitCount != 32)
        return QStringLiteral("BMP bit fields need 16 or 32 bits per pixel, not %1").arg(fields.BitCount);
    if (bitFields && rewrite.MaskBytes == 0)
        return QStringLiteral("The BMP header holds no colour masks");
    if (fields.PixelOffset < headerEnd + BmpPaletteBytes(fields) || fields.PixelOffset >= quint64(data.size()))
        return QStringLiteral("The BMP pixel data offset %1 does not fit the header and the file").arg(fields.PixelOffset);
    // Pixel data that ends early is left to Qt's reader, which keeps the rows it has, as it does
    // for the other headers.
    return QString();
}

// The V4 header fields after the 40 bytes of the information header: four masks, the colour
// space, its end points and gammas, all zero but the masks.
void PlaceBmpMasks(QByteArray &converted, QByteArrayView data, const TBmpHeaderRewrite &rewrite,
                   const TBmpFields &fields)
{
    const qsizetype header = BmpFileHeaderSize;
    const bool bitFields = fields.Compression == BmpBitFields || fields.Compression == BmpAlphaBitFields;
    // Without bit fields the masks mean nothing; Qt would still take an alpha mask of a 32-bit
    // picture as transparency, so they are left out.
    if (!bitFields)
        return;
    for (qsizetype at = 0; at < rewrite.MaskBytes; at += 4)
        WriteLittleEndian32(converted, header + BmpMasksAt + at, ReadLittleEndian32(data, header + BmpMasksAt + at));
    WriteLittleEndian32(converted, header + BmpCompressionAt, BmpBitFields);
}

// Replaces the file `data` by its rewritten form when its header has one of the sizes above, or
// gives the error text when that header is cut short or does not fit the rest of the file. Files
// with other headers are left as they are, to Qt's reader.
QString StandardBmpHeader(QByteArray &data)
{
    const qsizetype header = BmpFileHeaderSize;
    if (data.size() < header + 4 || data[0] != 'B' || data[1] != 'M')
        return QString();
    const TBmpHeaderRewrite *rewrite = FindBmpHeaderRewrite(ReadLittleEndian32(data, header));
    if (rewrite == nullptr)
        return QString();
    if (data.size() < header + qsizetype(rewrite->Size))
        return QStringLiteral("The BMP header is cut short: %1 of %2 bytes")
            .arg(data.size() - header)
            .arg(rewrite->Size);
    const TBmpFields fields = ReadBmpFields(data, *rewrite);
    if (const QString problem = BmpLayoutProblem(data, *rewrite, fields); !problem.isEmpty())
        return problem;

    const qsizetype growth = qsizetype(rewrite->NewSize - rewrite->Size);
    QByteArray converted;
    converted.reserve(data.size() + growth);
    converted.append(data.first(header));
    QByteArray newHeader(qsizetype(rewrite->NewSize), '\0');
    // The fields both headers share keep their place; the short OS/2 header has only the first
    // four, and zero in the rest means what it meant there (no compression, a full palette).
    const qsizetype shared = std::min<qsizetype>(rewrite->Size, BmpInfoHeaderSize);
    newHeader.replace(0, shared, data.sliced(header, shared));
    converted.append(newHeader);
    converted.append(data.sliced(header + rewrite->Size));
    WriteLittleEndian32(converted, header, rewrite->NewSize);
    PlaceBmpMasks(converted, data, *rewrite, fields);
    WriteLittleEndian32(converted, BmpPixelOffsetAt, quint32(fields.PixelOffset + growth));
    WriteLittleEndian32(converted, 2, quint32(converted.size()));
    data = std::move(converted);
    return QString();
}

// The chunk structure of a PNG file up to its end chunk. libpng would first try to allocate or
// skip the stated length of a chunk that runs past the end of the file (up to 2 GB), which takes
// long for a damaged file of a few bytes.
QString CheckPngChunks(QByteArrayView data)
{
    constexpr qsizetype SignatureSize = 8;
    constexpr qsizetype ChunkOverhead = 12; // length, type and checksum
    constexpr quint32 MaximumChunkLength = 0x7FFFFFFF;
    qsizetype offset = SignatureSize;
    while (data.size() - offset >= ChunkOverhead) {
        const quint32 length = ReadBigEndian32(data, offset);
        if (length > MaximumChunkLength || qint64(length) > data.size() - offset - ChunkOverhead)
            return QStringLiteral("A PNG chunk extends beyond the end of the file");
        const QByteArrayView type = data.sliced(offset + 4, 4);
        offset += ChunkOverhead + qsizetype(length);
        if (type == QByteArrayView("IEND"))
            break;
    }
    return QString();
}

// Turns a file's bytes into a form Qt's reader takes: the error text, or empty text.
using TDataRewrite = QString (*)(QByteArray &data);

// Reads `path` into memory and decodes it with Qt's reader for `format` only: the reader
// neither guesses the format from the content nor falls back to another one. The header check
// runs on the file as it is, before any rewrite, so a size too large for memory is refused
// before a copy is made.
TQtReading ReadWithQt(const QString &path, const char *format, TImageChoice choice,
                      THeaderCheck checkHeader = nullptr, TDataRewrite rewrite = nullptr)
{
    QByteArray data;
    if (const QString error = ReadPictureFile(path, data); !error.isEmpty())
        return {QImage(), error};
    if (checkHeader != nullptr) {
        const QString problem = checkHeader(data);
        if (!problem.isEmpty())
            return {QImage(), problem};
    }
    if (rewrite != nullptr) {
        const QString problem = rewrite(data);
        if (!problem.isEmpty())
            return {QImage(), problem};
    }

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    ApplyReaderAllocationLimit();
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    if (choice == TImageChoice::Largest)
        JumpToLargestImage(reader);

    const QSize size = reader.size();
    if (size.isValid() &&
        ExceedsPictureMemoryLimit(size.width(), size.height(), BitsPerPixel(reader.imageFormat())))
        return {QImage(), PictureTooLargeText(size.width(), size.height())};
    QImage image;
    if (!reader.read(&image))
        return {QImage(), reader.errorString()};
    return {std::move(image), QString()};
}

TQtReading ReadBmp(const QString &path)
{
    TQtReading reading = ReadWithQt(path, "bmp", TImageChoice::First, CheckBmpHeader, StandardBmpHeader);
    if (reading.ErrorText.isEmpty() && (reading.Image.width() < 1 || reading.Image.height() < 1))
        return {QImage(), QStringLiteral("Invalid image size!")};
    return reading;
}

TQtReading ReadPng(const QString &path)
{
    return ReadWithQt(path, "png", TImageChoice::First, CheckPngChunks);
}

TQtReading ReadGif(const QString &path)
{
    return ReadWithQt(path, "gif", TImageChoice::First);
}

TQtReading ReadIcon(const QString &path)
{
    return ReadWithQt(path, "ico", TImageChoice::Largest);
}

QImage ReadOrRaise(TQtReading reading)
{
    if (!reading.ErrorText.isEmpty())
        throw EInvalidGraphic(reading.ErrorText);
    return std::move(reading.Image);
}

QByteArray ReadWholeFile(const QString &path)
{
    QByteArray data;
    if (const QString error = ReadPictureFile(path, data); !error.isEmpty())
        throw EInvalidGraphic(error);
    return data;
}

// ---- The picture format registry --------------------------------------------------------------

using TRegisteredReader = QImage (*)(const QString &path);

QImage ReadRegisteredBitmap(const QString &path)
{
    return ReadOrRaise(ReadBmp(path));
}

QImage ReadRegisteredIcon(const QString &path)
{
    ReadOrRaise(ReadIcon(path));
    throw EInvalidGraphic(QStringLiteral("Cannot assign an icon to a bitmap"));
}

QImage ReadRegisteredMetafile(const QString &path)
{
    const QByteArray data = ReadWholeFile(path);
    if (!IsWindowsMetafile(data))
        ReadEmfHeader(data);
    throw EInvalidGraphic(QStringLiteral("Cannot assign a metafile to a bitmap"));
}

QImage ReadRegisteredJpeg(const QString &path)
{
    TJpegDecodeResult decoded = DecodeJpegFile(path, PictureMemoryLimit());
    if (!decoded.ErrorText.isEmpty())
        throw EInvalidGraphic(decoded.ErrorText);
    return std::move(decoded.Image);
}

QImage ReadRegisteredGif(const QString &path)
{
    return ReadOrRaise(ReadGif(path));
}

QImage ReadRegisteredPng(const QString &path)
{
    return ReadOrRaise(ReadPng(path));
}

QImage ReadRegisteredJpeg2000(const QString &path)
{
    TJpeg2000Bitmap picture;
    picture.LoadFromFile(path);
    return picture.TakeBitmap();
}

struct TRegisteredFormat {
    std::string_view Extension; // lower case, without the dot
    TRegisteredReader Read;
};

constexpr std::array<TRegisteredFormat, 11> PictureFormatRegistry = {{
    {"bmp", ReadRegisteredBitmap},
    {"ico", ReadRegisteredIcon},
    {"emf", ReadRegisteredMetafile},
    {"wmf", ReadRegisteredMetafile},
    {"jpeg", ReadRegisteredJpeg},
    {"jpg", ReadRegisteredJpeg},
    {"gif", ReadRegisteredGif},
    {"png", ReadRegisteredPng},
    {"jp2", ReadRegisteredJpeg2000},
    {"j2k", ReadRegisteredJpeg2000},
    {"jpc", ReadRegisteredJpeg2000},
}};

const TRegisteredFormat *FindRegisteredFormat(const QString &extension)
{
    const QString lower = extension.toLower();
    for (const TRegisteredFormat &format : PictureFormatRegistry)
        if (lower == QLatin1String(format.Extension.data(), qsizetype(format.Extension.size())))
            return &format;
    return nullptr;
}

QString FileDoesNotExistText(const QString &path)
{
    return QStringLiteral("File does not exist: ") + path;
}

qint64 ClampToInt(qint64 value)
{
    return std::clamp<qint64>(value, INT_MIN, INT_MAX);
}

} // namespace

// ---- Kinds ------------------------------------------------------------------------------------

QString PictureExtension(const QString &path)
{
    const QString upper = path.toUpper();
    const qsizetype nameStart = upper.lastIndexOf(u'/') + 1;
    const qsizetype dot = upper.lastIndexOf(u'.');
    return dot >= nameStart ? upper.mid(dot) : QString();
}

const TPictureKindRow *PictureKindOf(const QString &path)
{
    const QString extension = PictureExtension(path);
    if (extension.isEmpty())
        return nullptr;
    for (const TPictureKindRow &row : PictureKinds)
        for (const std::string_view candidate : row.Extensions)
            if (!candidate.empty() &&
                extension == QLatin1String(candidate.data(), qsizetype(candidate.size())))
                return &row;
    return nullptr;
}

namespace {

bool IsOfKind(const QString &path, TPictureKind kind)
{
    const TPictureKindRow *row = PictureKindOf(path);
    return row != nullptr && row->Kind == kind;
}

} // namespace

bool IsJpegFile(const QString &path) { return IsOfKind(path, TPictureKind::Jpeg); }
bool IsJpeg2000File(const QString &path) { return IsOfKind(path, TPictureKind::Jpeg2000); }
bool IsBmpFile(const QString &path) { return IsOfKind(path, TPictureKind::Bmp); }
bool IsGifFile(const QString &path) { return IsOfKind(path, TPictureKind::Gif); }
bool IsPngFile(const QString &path) { return IsOfKind(path, TPictureKind::Png); }
bool IsIcoFile(const QString &path) { return IsOfKind(path, TPictureKind::Ico); }
bool IsEmfFile(const QString &path) { return IsOfKind(path, TPictureKind::Emf); }

bool IsLoadableImage(const QString &path)
{
    const TPictureKindRow *row = PictureKindOf(path);
    return row != nullptr && row->Loadable;
}

// ---- Loaders ----------------------------------------------------------------------------------

QString LoadBmpFile(const QString &path, TQuarnBitmap &bitmap)
{
    return Captured([&] {
        TQtReading reading = ReadBmp(path);
        if (reading.ErrorText.isEmpty())
            bitmap = std::move(reading.Image);
        return reading.ErrorText;
    });
}

QString LoadJpegFile(const QString &path, TQuarnBitmap &bitmap)
{
    return Captured([&] {
        TJpegDecodeResult decoded = DecodeJpegFile(path, PictureMemoryLimit());
        if (!decoded.ErrorText.isEmpty())
            return decoded.ErrorText;
        // decoded.WarningText (data ending early, say) leaves a usable picture: it is kept.
        AdoptDecodedPicture(std::move(decoded.Image), bitmap);
        return QString();
    });
}

QString LoadJpeg2000File(const QString &path, TQuarnBitmap &bitmap)
{
    return Captured([&] {
        TJpeg2000Bitmap picture;
        picture.LoadFromFile(path);
        AdoptDecodedPicture(picture.TakeBitmap(), bitmap);
        return QString();
    });
}

QString LoadGifFile(const QString &path, TQuarnBitmap &bitmap)
{
    return Captured([&] {
        TQtReading reading = ReadGif(path);
        if (reading.ErrorText.isEmpty())
            bitmap = std::move(reading.Image);
        return reading.ErrorText;
    });
}

QString LoadPngFile(const QString &path, TQuarnBitmap &bitmap)
{
    return Captured([&] {
        TQtReading reading = ReadPng(path);
        if (reading.ErrorText.isEmpty())
            bitmap = std::move(reading.Image);
        return reading.ErrorText;
    });
}

QString LoadIcoFile(const QString &path, TQuarnBitmap &bitmap)
{
    return Captured([&] {
        const TQtReading reading = ReadIcon(path);
        if (!reading.ErrorText.isEmpty())
            return reading.ErrorText;
        QImage canvas(reading.Image.size(), QImage::Format_ARGB32);
        if (canvas.isNull())
            return NotEnoughMemoryText();
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.drawImage(QPoint(0, 0), reading.Image);
        painter.end();
        bitmap = std::move(canvas);
        return QString();
    });
}

QString LoadEmfFile(const QString &path, TQuarnBitmap &bitmap)
{
    try {
        bitmap = RenderEmfFile(path);
    } catch (const std::bad_alloc &) {
        throw EInvalidGraphic(NotEnoughMemoryText());
    }
    return QString();
}

QString LoadGraphicByExt(const QString &path, TQuarnBitmap &bitmap)
{
    if (!PictureFileExists(path))
        return FileDoesNotExistText(path);
    if (const TPictureKindRow *row = PictureKindOf(path))
        return row->Load(path, bitmap);
    return QStringLiteral("Unsupported graphic format: ") + path;
}

bool IsRegisteredExtension(const QString &extension)
{
    return FindRegisteredFormat(extension) != nullptr;
}

QString LoadGraphicRegistered(const QString &path, TQuarnBitmap &bitmap)
{
    if (!PictureFileExists(path))
        return FileDoesNotExistText(path);
    const QString extension = PictureExtension(path).mid(1).toLower();
    const TRegisteredFormat *format = FindRegisteredFormat(extension);
    if (format == nullptr)
        throw EUnknownGraphicExtension(
            QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
    QImage picture;
    try {
        picture = format->Read(path);
    } catch (const std::bad_alloc &) {
        throw EInvalidGraphic(NotEnoughMemoryText());
    }
    AdoptDecodedPicture(std::move(picture), bitmap);
    return QString();
}

// ---- Resizing ---------------------------------------------------------------------------------

qint64 RoundedQuotient(qint64 numerator, qint64 denominator)
{
    qint64 quotient = numerator / denominator;
    const qint64 remainder = std::abs(numerator % denominator);
    // Compared without doubling the remainder, which could overflow.
    if (remainder >= std::abs(denominator) - remainder)
        quotient += (numerator < 0) != (denominator < 0) ? -1 : 1;
    return quotient;
}

QSize SizeToFit(QSize picture, QSize box)
{
    const qint64 width = picture.width(), height = picture.height();
    const qint64 boxWidth = box.width(), boxHeight = box.height();
    if (width < 1 || height < 1)
        return box;
    const double boxRatio = double(boxWidth) / double(boxHeight);
    const double pictureRatio = double(width) / double(height);
    if (boxRatio == pictureRatio)
        return box;
    if (boxRatio > pictureRatio)
        return QSize(int(ClampToInt(RoundedQuotient(boxHeight * width, height))), box.height());
    return QSize(box.width(), int(ClampToInt(RoundedQuotient(boxWidth * height, width))));
}

QString ResizeBitmap(TQuarnBitmap &bitmap, int width, int height, int filterIndex)
{
    if (filterIndex < 0 || filterIndex >= int(SortlaneFilterOrder.size()))
        return QStringLiteral("Invalid filter index: %1").arg(filterIndex);
    const ResamplingFilter &filter = FilterTable[size_t(SortlaneFilterOrder[size_t(filterIndex)])];

    QImage resized;
    if (width > 0 && height > 0) {
        resized = QImage(width, height, QImage::Format_BGR888);
        if (resized.isNull())
            return QStringLiteral("Not enough memory for a picture of %1 x %2 pixels")
                .arg(width)
                .arg(height);
    }
    const QString error = TryResampleBitmap(bitmap, resized, filter.Kernel, filter.Support);
    // A refused picture still gives way to the new bitmap, which is then black.
    if (!error.isEmpty() && !resized.isNull())
        resized.fill(0);
    bitmap = std::move(resized);
    return error;
}

QString ResizeBitmapToFit(TQuarnBitmap &bitmap, int boxWidth, int boxHeight, int filterIndex)
{
    const QSize size = SizeToFit(bitmap.size(), QSize(boxWidth, boxHeight));
    return ResizeBitmap(bitmap, size.width(), size.height(), filterIndex);
}

} // namespace quarn
