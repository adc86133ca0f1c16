#include "Jpeg2000Bitmap.h"

#include "OpenJpegHandles.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <openjpeg.h>

namespace quarn {

namespace {

constexpr unsigned char Jp2Signature[8] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
constexpr unsigned char CodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};

QString UnknownFileTypeText()
{
    return QStringLiteral("Unknown JPEG 2000 file type");
}

QString DecodingFailedText()
{
    return QStringLiteral("JPEG 2000 image decoding failed");
}

// ---- Messages -----------------------------------------------------------------------------------

// OpenJPEG would print its messages; they are collected instead, a bounded number of them, since
// a damaged stream can repeat the same warning for every code block.
constexpr qsizetype MaximumDecoderMessages = 50;

void KeepMessage(const char *message, void *messages)
{
    // The handler is called from C code, so nothing may be thrown through it.
    try {
        auto *list = static_cast<QStringList *>(messages);
        if (message != nullptr && list->size() < MaximumDecoderMessages)
            list->append(QString::fromUtf8(message).trimmed());
    } catch (...) {
    }
}

void IgnoreMessage(const char *, void *) {}

// ---- Reading from memory --------------------------------------------------------------------

// The whole file is in memory; OpenJPEG reads, skips and seeks in it through these callbacks.
struct TMemoryReader {
    const unsigned char *Data;
    OPJ_SIZE_T Size;
    OPJ_SIZE_T Position;
};

OPJ_SIZE_T ReadFromMemory(void *buffer, OPJ_SIZE_T count, void *user)
{
    auto *reader = static_cast<TMemoryReader *>(user);
    const OPJ_SIZE_T remaining = reader->Size - reader->Position;
    if (remaining == 0)
        return static_cast<OPJ_SIZE_T>(-1); // the end of the data
    const OPJ_SIZE_T taken = std::min(count, remaining);
    std::memcpy(buffer, reader->Data + reader->Position, taken);
    reader->Position += taken;
    return taken;
}

OPJ_OFF_T SkipInMemory(OPJ_OFF_T count, void *user)
{
    auto *reader = static_cast<TMemoryReader *>(user);
    if (count < 0) {
        if (static_cast<OPJ_SIZE_T>(-count) > reader->Position)
            return -1;
        reader->Position -= static_cast<OPJ_SIZE_T>(-count);
        return count;
    }
    const OPJ_SIZE_T remaining = reader->Size - reader->Position;
    if (remaining == 0 && count > 0)
        return -1;
    const OPJ_SIZE_T skipped = std::min(static_cast<OPJ_SIZE_T>(count), remaining);
    reader->Position += skipped;
    return static_cast<OPJ_OFF_T>(skipped);
}

OPJ_BOOL SeekInMemory(OPJ_OFF_T position, void *user)
{
    auto *reader = static_cast<TMemoryReader *>(user);
    if (position < 0 || static_cast<OPJ_SIZE_T>(position) > reader->Size)
        return OPJ_FALSE;
    reader->Position = static_cast<OPJ_SIZE_T>(position);
    return OPJ_TRUE;
}

// ---- From components to pixels ------------------------------------------------------------

// Precisions above 31 bits do not fit OpenJPEG's 32-bit samples; 0 bits hold nothing.
constexpr OPJ_UINT32 MaximumPrecision = 31;

qint64 CeilingDivide(qint64 value, qint64 divisor)
{
    return (value + divisor - 1) / divisor;
}

// Turns one component's samples into 8-bit values.
class TSampleScaler {
public:
    explicit TSampleScaler(const opj_image_comp_t &component)
        : FOffset(component.sgnd ? qint64(1) << (component.prec - 1) : 0),
          FMaximum((qint64(1) << component.prec) - 1), FKeep(component.prec == 8)
    {
    }

    unsigned char operator()(OPJ_INT32 sample) const
    {
        // A signed component is moved up into 0 ... 2^p - 1. Values that a damaged stream puts
        // outside that range are held at its ends, so they cannot wrap around.
        const qint64 value = std::clamp(qint64(sample) + FOffset, qint64(0), FMaximum);
        if (FKeep)
            return static_cast<unsigned char>(value);
        return static_cast<unsigned char>(value * 255 / FMaximum);
    }

private:
    qint64 FOffset;
    qint64 FMaximum;
    bool FKeep;
};

// Where each pixel of the image area finds its sample in one component. A component sampled
// every dx columns covers columns i·dx ... i·dx + dx − 1 of the reference grid with sample i;
// its first sample is number ceil(x0 / dx). Indices are held inside the component, which also
// covers the partial blocks at the image's left and top edges.
std::vector<OPJ_UINT32> SampleIndices(qint64 origin, qint64 length, OPJ_UINT32 step,
                                      OPJ_UINT32 samples)
{
    std::vector<OPJ_UINT32> indices(static_cast<size_t>(length));
    const qint64 first = CeilingDivide(origin, step);
    for (qint64 i = 0; i < length; ++i)
        indices[static_cast<size_t>(i)] = static_cast<OPJ_UINT32>(
            std::clamp((origin + i) / step - first, qint64(0), qint64(samples) - 1));
    return indices;
}

unsigned char ClampToByte(double value)
{
    return static_cast<unsigned char>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

// sYCC to RGB with the full-range coefficients, each result rounded to the nearest integer
// (halves to the even neighbour) and held inside 0 ... 255.
void ConvertYccToRgb(unsigned char &first, unsigned char &second, unsigned char &third)
{
    const double y = first, cb = second - 128.0, cr = third - 128.0;
    first = ClampToByte(y + 1.402 * cr);
    second = ClampToByte(y - 0.34414 * cb - 0.71414 * cr);
    third = ClampToByte(y + 1.772 * cb);
}

QImage GreyPaletteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = qRgb(i, i, i);
    image.setColorTable(palette);
    return image;
}

// Reads a big-endian number of `bytes` bytes at `at`.
quint64 BigEndian(QByteArrayView data, qsizetype at, int bytes)
{
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

// Finds the box of type `type` among the boxes in data[begin, end); gives its contents as
// [contentBegin, contentEnd), or false when there is none or the boxes are damaged.
bool FindBox(QByteArrayView data, qsizetype begin, qsizetype end, const char (&type)[5],
             qsizetype &contentBegin, qsizetype &contentEnd)
{
    constexpr qsizetype HeaderBytes = 8;
    constexpr qsizetype LongLengthBytes = 8;
    qsizetype at = begin;
    while (end - at >= HeaderBytes) {
        const quint64 length = BigEndian(data, at, 4);
        qsizetype header = HeaderBytes;
        qsizetype boxEnd = end; // a length of 0 runs to the end
        if (length == 1) {
            if (end - at < HeaderBytes + LongLengthBytes)
                return false;
            const quint64 longLength = BigEndian(data, at + HeaderBytes, 8);
            header += LongLengthBytes;
            if (longLength < quint64(header) || longLength > quint64(end - at))
                return false;
            boxEnd = at + qsizetype(longLength);
        } else if (length != 0) {
            if (length < quint64(header) || length > quint64(end - at))
                return false;
            boxEnd = at + qsizetype(length);
        }
        if (std::memcmp(data.data() + at + 4, type, 4) == 0) {
            contentBegin = at + header;
            contentEnd = boxEnd;
            return true;
        }
        at = boxEnd;
    }
    return false;
}

// The number of colour columns of a JP2 file's palette (0 without one). While it decodes,
// OpenJPEG turns the palette's index component into that many full-size components, so they
// count against the memory limit before decoding starts.
int PaletteColumns(QByteArrayView data)
{
    qsizetype headerBegin = 0, headerEnd = 0, paletteBegin = 0, paletteEnd = 0;
    if (Jpeg2000ContainerOf(data) != TJpeg2000Container::Jp2 ||
        !FindBox(data, 0, data.size(), "jp2h", headerBegin, headerEnd) ||
        !FindBox(data, headerBegin, headerEnd, "pclr", paletteBegin, paletteEnd))
        return 0;
    constexpr qsizetype ColumnCountAt = 2; // after the two-byte entry count
    if (paletteEnd - paletteBegin <= ColumnCountAt)
        return 0;
    return static_cast<unsigned char>(data[paletteBegin + ColumnCountAt]);
}

// The checks that must hold before OpenJPEG decodes: sane components, and a picture that fits
// the memory limit together with the decoder's own buffers (every component as 32-bit samples,
// the components a palette adds included).
void CheckHeader(const opj_image_t &image, int paletteColumns)
{
    if (image.numcomps == 0 || image.comps == nullptr || image.x1 <= image.x0 ||
        image.y1 <= image.y0)
        throw EJpeg2000Error(DecodingFailedText());
    const qint64 width = qint64(image.x1) - image.x0;
    const qint64 height = qint64(image.y1) - image.y0;
    // A palette decides the bitmap's form only after decoding; the largest form is assumed.
    const int bitsPerPixel = paletteColumns > 0 ? 32 : image.numcomps == 3 ? 24 : image.numcomps == 4 ? 32 : 8;
    if (ExceedsPictureMemoryLimit(width, height, bitsPerPixel))
        throw EJpeg2000Error(PictureTooLargeText(width, height));

    const qint64 bitmapBytes = width * height * bitsPerPixel / 8;
    const qint64 sampleBudget = (PictureMemoryLimit() - bitmapBytes) / 4;
    qint64 samples = 0;
    qint64 largestComponent = 0;
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t &component = image.comps[c];
        if (component.dx == 0 || component.dy == 0 || component.prec == 0 ||
            component.prec > MaximumPrecision)
            throw EJpeg2000Error(DecodingFailedText());
        const qint64 columns =
            CeilingDivide(image.x1, component.dx) - CeilingDivide(image.x0, component.dx);
        const qint64 rows =
            CeilingDivide(image.y1, component.dy) - CeilingDivide(image.y0, component.dy);
        if (rows != 0 && columns > (sampleBudget - samples) / rows)
            throw EJpeg2000Error(PictureTooLargeText(width, height));
        samples += columns * rows;
        largestComponent = std::max(largestComponent, columns * rows);
    }
    if (largestComponent != 0 && paletteColumns > (sampleBudget - samples) / largestComponent)
        throw EJpeg2000Error(PictureTooLargeText(width, height));
}

QImage ToBitmap(const opj_image_t &image)
{
    const qint64 width = qint64(image.x1) - image.x0;
    const qint64 height = qint64(image.y1) - image.y0;
    if (width <= 0 || height <= 0)
        return QImage();

    const OPJ_UINT32 count = image.numcomps;
    const int used = count == 3 || count == 4 ? int(count) : 1;
    const bool ycc = image.color_space == OPJ_CLRSPC_SYCC && used >= 3;

    struct TComponentView {
        const opj_image_comp_t *Component;
        TSampleScaler Scale;
        std::vector<OPJ_UINT32> Columns;
        std::vector<OPJ_UINT32> Rows;
    };
    std::vector<TComponentView> views;
    views.reserve(static_cast<size_t>(used));
    for (int c = 0; c < used; ++c) {
        const opj_image_comp_t &component = image.comps[c];
        if (component.data == nullptr || component.w == 0 || component.h == 0 ||
            component.dx == 0 || component.dy == 0 || component.prec == 0 ||
            component.prec > MaximumPrecision)
            throw EJpeg2000Error(DecodingFailedText());
        views.push_back({&component, TSampleScaler(component),
                         SampleIndices(image.x0, width, component.dx, component.w),
                         SampleIndices(image.y0, height, component.dy, component.h)});
    }

    QImage bitmap = used == 3   ? QImage(int(width), int(height), QImage::Format_BGR888)
                    : used == 4 ? QImage(int(width), int(height), QImage::Format_ARGB32)
                                : GreyPaletteImage(int(width), int(height));
    if (bitmap.isNull())
        throw EJpeg2000Error(PictureTooLargeText(width, height));

    // One row of 8-bit values per component, filled and then packed into the bitmap's row.
    std::vector<std::vector<unsigned char>> rows(static_cast<size_t>(used),
                                                 std::vector<unsigned char>(size_t(width)));
    for (qint64 y = 0; y < height; ++y) {
        for (int c = 0; c < used; ++c) {
            const TComponentView &view = views[c];
            const OPJ_INT32 *source =
                view.Component->data + size_t(view.Rows[size_t(y)]) * view.Component->w;
            unsigned char *target = rows[c].data();
            for (qint64 x = 0; x < width; ++x)
                target[x] = view.Scale(source[view.Columns[size_t(x)]]);
        }
        if (ycc)
            for (qint64 x = 0; x < width; ++x)
                ConvertYccToRgb(rows[0][x], rows[1][x], rows[2][x]);

        uchar *line = bitmap.scanLine(int(y));
        if (used == 3) {
            for (qint64 x = 0; x < width; ++x) {
                line[3 * x] = rows[2][x];
                line[3 * x + 1] = rows[1][x];
                line[3 * x + 2] = rows[0][x];
            }
        } else if (used == 4) {
            auto *pixels = reinterpret_cast<QRgb *>(line);
            for (qint64 x = 0; x < width; ++x)
                pixels[x] = qRgba(rows[0][x], rows[1][x], rows[2][x], rows[3][x]);
        } else {
            std::memcpy(line, rows[0].data(), size_t(width));
        }
    }
    return bitmap;
}

QImage DecodeJpeg2000(QByteArrayView data, QStringList &messages)
{
    const TJpeg2000Container container = Jpeg2000ContainerOf(data);
    if (container == TJpeg2000Container::Unknown)
        throw EJpeg2000Error(UnknownFileTypeText());

    TOpjCodecPointer codec(opj_create_decompress(container == TJpeg2000Container::Jp2 ? OPJ_CODEC_JP2
                                                                                  : OPJ_CODEC_J2K));
    if (!codec)
        throw EJpeg2000Error(DecodingFailedText());
    opj_set_info_handler(codec.get(), IgnoreMessage, nullptr);
    opj_set_warning_handler(codec.get(), KeepMessage, &messages);
    opj_set_error_handler(codec.get(), KeepMessage, &messages);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        throw EJpeg2000Error(DecodingFailedText());

    TMemoryReader reader{reinterpret_cast<const unsigned char *>(data.data()),
                         static_cast<OPJ_SIZE_T>(data.size()), 0};
    TOpjStreamPointer stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        throw EJpeg2000Error(DecodingFailedText());
    opj_stream_set_read_function(stream.get(), ReadFromMemory);
    opj_stream_set_skip_function(stream.get(), SkipInMemory);
    opj_stream_set_seek_function(stream.get(), SeekInMemory);
    opj_stream_set_user_data(stream.get(), &reader, nullptr);
    opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(data.size()));

    opj_image_t *header = nullptr;
    const bool headerRead = opj_read_header(stream.get(), codec.get(), &header);
    const TOpjImagePointer image(header);
    if (!headerRead || !image)
        throw EJpeg2000Error(DecodingFailedText());
    CheckHeader(*image, PaletteColumns(data));

    if (!opj_decode(codec.get(), stream.get(), image.get()) ||
        !opj_end_decompress(codec.get(), stream.get()))
        throw EJpeg2000Error(DecodingFailedText());
    return ToBitmap(*image);
}

} // namespace

TJpeg2000Container Jpeg2000ContainerOf(QByteArrayView data)
{
    if (data.size() < qsizetype(sizeof Jp2Signature))
        return TJpeg2000Container::Unknown;
    if (std::memcmp(data.data(), Jp2Signature, sizeof Jp2Signature) == 0)
        return TJpeg2000Container::Jp2;
    if (std::memcmp(data.data(), CodestreamStart, sizeof CodestreamStart) == 0)
        return TJpeg2000Container::Codestream;
    return TJpeg2000Container::Unknown;
}

void TJpeg2000Bitmap::LoadFromData(QByteArrayView data)
{
    FDecoderMessages.clear();
    try {
        FBitmap = DecodeJpeg2000(data, FDecoderMessages);
    } catch (const std::bad_alloc &) {
        throw EJpeg2000Error(QStringLiteral("Not enough memory to decode the JPEG 2000 picture"));
    }
}

void TJpeg2000Bitmap::LoadFromFile(const QString &path)
{
    QByteArray data;
    if (const QString error = ReadPictureFile(path, data); !error.isEmpty())
        throw EJpeg2000Error(error);
    LoadFromData(data);
}

QImage TJpeg2000Bitmap::TakeBitmap()
{
    return std::exchange(FBitmap, QImage());
}

} // namespace quarn
