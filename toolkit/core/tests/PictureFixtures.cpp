/*
 * Builds small picture files in memory for the loader tests: hand-assembled GIF, ICO, BMP, EMF and
 * placeable WMF byte layouts, pictures encoded by Qt's writers, lossless JPEG 2000 made by
 * OpenJPEG, and a JP2 wrapper with palette boxes. The Windows and GIF layouts use the
 * little-endian helper, while the JP2 boxes use the big-endian helper and Box. EncodeJpeg2000
 * sends OpenJPEG's output through three memory callbacks that share one TMemoryWriter cursor. The
 * scope classes change process-wide state: one restores the earlier picture memory limit when
 * destroyed, and the other creates a GUI application only when none exists yet.
 */
#include "PictureFixtures.h"

#include "OpenJpegHandles.h"
#include "PictureDecoding.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

namespace fixtures {

namespace {

// Appends the low `size` bytes of `value`, least significant first; for example 0x0102 with size 2
// appends 0x02 then 0x01.
void AppendLittleEndian(QByteArray &bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// Bits packed from the least significant end, as GIF's LZW stream wants them.
class TBitWriter {
public:
    // The code is ORed in at bit position FCount and whole bytes are flushed from the bottom. For
    // example, writing 4 then 1 at width 3 leaves the accumulator at 4 | 1 << 3 = 12 with 6 bits
    // pending and no byte yet. `code` must fit in `width` bits, or its high bits run into the next
    // code.
    void Write(unsigned code, int width)
    {
        FAccumulator |= code << FCount;
        FCount += width;
        while (FCount >= 8) {
            FBytes.append(char(FAccumulator & 0xFF));
            FAccumulator >>= 8;
            FCount -= 8;
        }
    }
    QByteArray Finish()
    {
        // A partly filled last byte goes out with zero high bits.
        if (FCount > 0)
            FBytes.append(char(FAccumulator & 0xFF));
        return FBytes;
    }

private:
    QByteArray FBytes;
    // Pending bits sit below bit FCount, and FCount stays under 8 between calls.
    unsigned FAccumulator = 0;
    int FCount = 0;
};

} // namespace

// Pixel (0,0) is (11, 7, 101) and pixel (1,0) is (48, 7, 114), so a shift of even one pixel
// changes every channel compared.
QImage PatternPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, QColor((x * 37 + 11) % 256, (y * 53 + 7) % 256,
                                               (x * 13 + y * 29 + 101) % 256));
    return picture;
}

// The bytes collect in `bytes` through the QBuffer, and a failed write throws with Qt's error
// text.
QByteArray EncodeWithQt(const QImage &picture, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture))
        throw std::runtime_error(writer.errorString().toStdString());
    return bytes;
}

QByteArray GifFile(const std::vector<std::vector<int>> &framesOfIndices, QSize screen,
                   const std::vector<QColor> &palette)
{
    QByteArray bytes("GIF89a");
    AppendLittleEndian(bytes, quint32(screen.width()), 2);
    AppendLittleEndian(bytes, quint32(screen.height()), 2);
    bytes.append(char(0x91)); // global colour table of 4 entries, 2 bits of colour resolution
    bytes.append(char(0));    // background colour
    bytes.append(char(0));    // aspect ratio
    for (int i = 0; i < 4; ++i) {
        // Missing palette entries become black, and any entries past the fourth are ignored.
        const QColor colour = i < int(palette.size()) ? palette[i] : QColor(Qt::black);
        bytes.append(char(colour.red())).append(char(colour.green())).append(char(colour.blue()));
    }
    // A minimum code size of 2 puts the clear code at 4 and the end code at 5, with codes starting
    // at 3 bits.
    constexpr unsigned ClearCode = 4, EndCode = 5;
    constexpr int CodeWidth = 3;
    for (const std::vector<int> &indices : framesOfIndices) {
        // Each frame is an image descriptor at (0,0) covering the whole screen, with flags 0, so
        // it has no local colour table.
        bytes.append(char(0x2C));
        AppendLittleEndian(bytes, 0, 2);
        AppendLittleEndian(bytes, 0, 2);
        AppendLittleEndian(bytes, quint32(screen.width()), 2);
        AppendLittleEndian(bytes, quint32(screen.height()), 2);
        bytes.append(char(0));
        bytes.append(char(2)); // minimum code size
        TBitWriter bits;
        for (size_t i = 0; i < indices.size(); ++i) {
            // After a clear code the decoder adds one table entry for the second code (entry 6),
            // so the codes never pass 7 and stay 3 bits wide. Indices must lie in 0..3.
            if (i % 2 == 0)
                bits.Write(ClearCode, CodeWidth);
            bits.Write(unsigned(indices[i]), CodeWidth);
        }
        bits.Write(EndCode, CodeWidth);
        const QByteArray data = bits.Finish();
        // The data is split into sub-blocks of up to 255 bytes, each prefixed by its length; 600
        // bytes become blocks of 255, 255 and 90.
        for (qsizetype offset = 0; offset < data.size(); offset += 255) {
            const QByteArray block = data.mid(offset, 255);
            bytes.append(char(block.size())).append(block);
        }
        // A zero-length block ends the frame's data, and 0x3B after the last frame ends the file.
        bytes.append(char(0));
    }
    bytes.append(char(0x3B));
    return bytes;
}

QByteArray IcoFile(const std::vector<QImage> &entries)
{
    std::vector<QByteArray> images;
    for (const QImage &entry : entries)
        images.push_back(EncodeWithQt(entry.convertToFormat(QImage::Format_ARGB32), "png"));
    QByteArray bytes;
    // Icon directory header: reserved 0, type 1, entry count.
    AppendLittleEndian(bytes, 0, 2);
    AppendLittleEndian(bytes, 1, 2);
    AppendLittleEndian(bytes, quint32(entries.size()), 2);
    // The first image starts after the 6-byte header and one 16-byte directory entry per picture;
    // with two entries that is at byte 38.
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // Sizes are stored modulo 256, so a 256-pixel side is written as 0.
        bytes.append(char(entries[i].width() % 256)).append(char(entries[i].height() % 256));
        bytes.append(char(0)).append(char(0));
        // One colour plane and 32 bits per pixel.
        AppendLittleEndian(bytes, 1, 2);
        AppendLittleEndian(bytes, 32, 2);
        AppendLittleEndian(bytes, quint32(images[i].size()), 4);
        AppendLittleEndian(bytes, offset, 4);
        offset += quint32(images[i].size());
    }
    for (const QByteArray &image : images)
        bytes.append(image);
    return bytes;
}

QByteArray BmpWithStatedSize(qint32 width, qint32 height)
{
    // The pixel data is always 64 bytes whatever size the header states, so large stated sizes
    // describe more pixels than the file holds.
    const QByteArray pixels(64, char(0x7F));
    QByteArray bytes("BM");
    // Total file size 14 + 40 + 64 = 118, with the pixels at offset 54 after a 40-byte info
    // header.
    AppendLittleEndian(bytes, quint32(14 + 40 + pixels.size()), 4);
    AppendLittleEndian(bytes, 0, 4);
    AppendLittleEndian(bytes, 14 + 40, 4);
    AppendLittleEndian(bytes, 40, 4);
    AppendLittleEndian(bytes, quint32(width), 4);
    // Negative values pass through the cast as their two's-complement bits.
    AppendLittleEndian(bytes, quint32(height), 4);
    AppendLittleEndian(bytes, 1, 2);  // planes
    AppendLittleEndian(bytes, 24, 2); // bits per pixel
    for (int i = 0; i < 6; ++i)       // compression, image size, resolution, colours
        AppendLittleEndian(bytes, 0, 4);
    return bytes + pixels;
}

QByteArray EmfFile(QSize pixels, QRect rectangle, QColor colour)
{
    // Every EMF record is its type and then its size including the 8-byte record header.
    auto record = [](quint32 type, const QByteArray &payload) {
        QByteArray bytes;
        AppendLittleEndian(bytes, type, 4);
        AppendLittleEndian(bytes, quint32(8 + payload.size()), 4);
        return bytes + payload;
    };
    auto words = [](std::initializer_list<qint64> values) {
        QByteArray bytes;
        for (const qint64 value : values)
            AppendLittleEndian(bytes, quint32(value), 4);
        return bytes;
    };
    // Red in the low byte, then green, then blue.
    const quint32 colourRef = quint32(colour.red()) | quint32(colour.green()) << 8 |
                              quint32(colour.blue()) << 16;
    constexpr quint32 CreateBrushIndirect = 39, SelectObject = 37, CreatePen = 38,
                      Rectangle = 43, EndOfFile = 14, NullPen = 5;
    QByteArray body;
    // Object 1 is a solid brush of the colour and object 2 a null pen, and both are selected
    // before the rectangle is drawn.
    body += record(CreateBrushIndirect, words({1, 0, colourRef, 0}));
    body += record(SelectObject, words({1}));
    body += record(CreatePen, words({2, NullPen, 0, 0, 0}));
    body += record(SelectObject, words({2}));
    // QRect's right() and bottom() are inclusive, so one is added to give the exclusive edges the
    // record uses.
    body += record(Rectangle, words({rectangle.left(), rectangle.top(), rectangle.right() + 1,
                                     rectangle.bottom() + 1}));
    // The last word is this record's own size, 8 + 12 = 20.
    body += record(EndOfFile, words({0, 16, 20}));

    // The frame in hundredths of a millimetre that 96 pixels per inch turn back into `pixels`.
    const qint64 frameWidth = (qint64(pixels.width()) * 2540 + 48) / 96;
    // Rounded to the nearest unit; 100 pixels give (254000 + 48) / 96 = 2646.
    const qint64 frameHeight = (qint64(pixels.height()) * 2540 + 48) / 96;
    QByteArray header;
    // Bounds are inclusive, hence the minus one.
    header += words({0, 0, pixels.width() - 1, pixels.height() - 1}); // bounds
    header += words({0, 0, frameWidth, frameHeight});                  // frame
    // The record count of 7 is the header plus the six body records. The total byte size starts as
    // 0 and is filled in afterwards.
    header += words({0x464D4520, 0x10000, 0, 7});                      // signature ... records
    // Three handles: index 0 and the two objects the body creates.
    AppendLittleEndian(header, 3, 2);                                  // handles
    AppendLittleEndian(header, 0, 2);
    header += words({0, 0, 0});                  // description, palette
    header += words({1920, 1080, 508, 286});     // reference device: pixels and millimetres
    header += words({0, 0, 0, 508000, 286000});  // pixel format, OpenGL, micrometres
    QByteArray file = record(1, header) + body;
    const QByteArray total = words({file.size()});
    // Byte 48 is the header's total-size field: 8 bytes of record header, 16 of bounds, 16 of
    // frame, then 4 each of signature and version.
    file.replace(48, 4, total);
    return file;
}

QByteArray PlaceableWmfFile()
{
    QByteArray bytes;
    // Placeable header: key, handle 0, a box from (0,0) to (1000,1000), then reserved and checksum
    // words.
    AppendLittleEndian(bytes, 0x9AC6CDD7, 4);
    AppendLittleEndian(bytes, 0, 2);
    for (const int value : {0, 0, 1000, 1000})
        AppendLittleEndian(bytes, quint32(value), 2);
    AppendLittleEndian(bytes, 1440, 2); // units per inch
    AppendLittleEndian(bytes, 0, 4);
    AppendLittleEndian(bytes, 0, 2);    // checksum (not checked)
    AppendLittleEndian(bytes, 1, 2);    // memory metafile
    AppendLittleEndian(bytes, 9, 2);    // header words
    AppendLittleEndian(bytes, 0x0300, 2);
    // The 9-word header plus the 3-word end record.
    AppendLittleEndian(bytes, 12, 4);   // size in words
    AppendLittleEndian(bytes, 0, 2);
    AppendLittleEndian(bytes, 3, 4);    // largest record
    AppendLittleEndian(bytes, 0, 2);
    AppendLittleEndian(bytes, 3, 4);    // end record: size 3 words, function 0
    AppendLittleEndian(bytes, 0, 2);
    return bytes;
}

QString WriteFile(const QString &folder, const QString &name, const QByteArray &data)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    // WriteOnly truncates an existing file, and a short write counts as failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw std::runtime_error("cannot write a fixture file");
    return path;
}

QByteArray RandomBytes(int count, unsigned seed)
{
    // The same seed always yields the same bytes. Only the low byte of each 32-bit output is used.
    std::mt19937 generator(seed);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator() & 0xFF);
    return bytes;
}

// ---- JPEG 2000 ------------------------------------------------------------------------------

namespace {

// Cursor for the OpenJPEG callbacks: Bytes grows to cover the furthest position reached, while
// seeks may move Position back to overwrite earlier bytes.
struct TMemoryWriter {
    QByteArray Bytes;
    qsizetype Position = 0;
};

OPJ_SIZE_T WriteToMemory(void *buffer, OPJ_SIZE_T count, void *user)
{
    auto *writer = static_cast<TMemoryWriter *>(user);
    // The buffer is grown first so the copy always fits. The full count is reported as written.
    const qsizetype end = writer->Position + qsizetype(count);
    if (end > writer->Bytes.size())
        writer->Bytes.resize(end);
    std::memcpy(writer->Bytes.data() + writer->Position, buffer, count);
    writer->Position = end;
    return count;
}

// A skip moves forward and extends Bytes to the new position.
OPJ_OFF_T SkipInMemory(OPJ_OFF_T count, void *user)
{
    auto *writer = static_cast<TMemoryWriter *>(user);
    writer->Position += qsizetype(count);
    if (writer->Position > writer->Bytes.size())
        writer->Bytes.resize(writer->Position);
    return count;
}

OPJ_BOOL SeekInMemory(OPJ_OFF_T position, void *user)
{
    auto *writer = static_cast<TMemoryWriter *>(user);
    // Seeks always report success, even beyond the current end, which grows the buffer.
    writer->Position = qsizetype(position);
    if (writer->Position > writer->Bytes.size())
        writer->Bytes.resize(writer->Position);
    return OPJ_TRUE;
}

// Discards OpenJPEG's messages.
void Quiet(const char *, void *) {}

OPJ_UINT32 CeilingDivide(OPJ_UINT32 value, OPJ_UINT32 divisor)
{
    // Rounds up; for example 7 / 2 gives 4.
    return (value + divisor - 1) / divisor;
}

} // namespace

OPJ_UINT32 ComponentSamples(OPJ_UINT32 origin, OPJ_UINT32 length, OPJ_UINT32 step)
{
    // For example, origin 1, length 5, step 2 gives ceil(6/2) − ceil(1/2) = 3 − 1 = 2 samples, at
    // grid columns 2 and 4.
    return CeilingDivide(origin + length, step) - CeilingDivide(origin, step);
}

QByteArray EncodeJpeg2000(const TJpeg2000Layout &layout)
{
    const auto count = OPJ_UINT32(layout.Components.size());
    std::vector<opj_image_cmptparm_t> parameters(count);
    // The smallest side of the image and of any component limits how many resolution levels are
    // allowed below.
    OPJ_UINT32 smallestSide = std::min(layout.Width, layout.Height);
    for (OPJ_UINT32 c = 0; c < count; ++c) {
        const TJpeg2000Component &component = layout.Components[c];
        opj_image_cmptparm_t &parameter = parameters[c];
        // Zeroes the fields not set here.
        std::memset(&parameter, 0, sizeof parameter);
        parameter.dx = component.Dx;
        parameter.dy = component.Dy;
        parameter.w = ComponentSamples(layout.X0, layout.Width, component.Dx);
        parameter.h = ComponentSamples(layout.Y0, layout.Height, component.Dy);
        // A component's origin is the image origin divided by its step, rounded up.
        parameter.x0 = CeilingDivide(layout.X0, component.Dx);
        parameter.y0 = CeilingDivide(layout.Y0, component.Dy);
        parameter.prec = component.Precision;
        parameter.sgnd = component.Signed ? 1 : 0;
        smallestSide = std::min({smallestSide, parameter.w, parameter.h});
    }
    quarn::TOpjImagePointer image(
        opj_image_create(count, parameters.data(), layout.ColourSpace));
    if (!image)
        throw std::runtime_error("opj_image_create failed");
    // The image area on the reference grid, which the component sizes above were derived from.
    image->x0 = layout.X0;
    image->y0 = layout.Y0;
    image->x1 = layout.X0 + layout.Width;
    image->y1 = layout.Y0 + layout.Height;
    for (OPJ_UINT32 c = 0; c < count; ++c) {
        opj_image_comp_t &component = image->comps[c];
        for (OPJ_UINT32 row = 0; row < component.h; ++row)
            for (OPJ_UINT32 column = 0; column < component.w; ++column)
                component.data[row * component.w + column] = layout.Sample(int(c), int(column), int(row));
    }

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    // One layer at rate 0 with distortion allocation, the reversible wavelet and no colour
    // transform keep every sample exact and separate per component.
    settings.tcp_rates[0] = 0; // lossless
    settings.cp_disto_alloc = 1;
    settings.irreversible = 0;
    settings.tcp_mct = 0;
    // Every resolution level must keep at least one sample.
    int resolutions = 1;
    // For smallestSide 10: 5, 2 and 1 are positive, so the loop stops at 4 resolutions when 10 >>
    // 4 is 0. The count is capped at 6.
    while (resolutions < 6 && (smallestSide >> resolutions) > 0)
        ++resolutions;
    settings.numresolution = resolutions;

    quarn::TOpjCodecPointer codec(
        opj_create_compress(layout.Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    if (!opj_setup_encoder(codec.get(), &settings, image.get()))
        throw std::runtime_error("opj_setup_encoder failed");

    TMemoryWriter writer;
    // A 64 KiB buffer, and OPJ_FALSE makes it an output stream. `writer` must outlive the stream,
    // and no free function is given for it.
    quarn::TOpjStreamPointer stream(opj_stream_create(1 << 16, OPJ_FALSE));
    opj_stream_set_write_function(stream.get(), WriteToMemory);
    opj_stream_set_skip_function(stream.get(), SkipInMemory);
    opj_stream_set_seek_function(stream.get(), SeekInMemory);
    opj_stream_set_user_data(stream.get(), &writer, nullptr);
    // All three steps must succeed before `writer.Bytes` holds the file.
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get()))
        throw std::runtime_error("OpenJPEG could not encode the test picture");
    return writer.Bytes;
}

// ---- Scopes -----------------------------------------------------------------------------------

TPictureMemoryLimitScope::TPictureMemoryLimitScope(qint64 bytes)
    : FEarlier(quarn::PictureMemoryLimit())
{
    // The earlier limit is already saved in FEarlier before it is replaced.
    quarn::SetPictureMemoryLimit(bytes);
}

TPictureMemoryLimitScope::~TPictureMemoryLimitScope()
{
    quarn::SetPictureMemoryLimit(FEarlier);
}

TGuiApplicationScope::TGuiApplicationScope()
{
    // An existing application is reused, and FApplication stays empty, so the destructor deletes
    // nothing.
    if (QCoreApplication::instance() != nullptr)
        return;
    // A platform chosen through the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication keeps references to argc and argv for its lifetime.
    static int argumentCount = 1;
    static char name[] = "toolkit_core_tests";
    static char *arguments[] = {name, nullptr};
    FApplication = std::make_unique<QGuiApplication>(argumentCount, arguments);
}

TGuiApplicationScope::~TGuiApplicationScope() = default;

namespace {

// `value` as `bytes` bytes, most significant first.
QByteArray BigEndian(quint32 value, int bytes)
{
    QByteArray out;
    // For example, 0x0102 over 2 bytes gives 01 then 02.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
    return out;
}

// A JP2 box: its length, its four-letter type and its contents.
QByteArray Box(const char *type, const QByteArray &contents)
{
    // The length counts the 8-byte box header as well as the contents.
    return BigEndian(quint32(8 + contents.size()), 4) + QByteArray(type, 4) + contents;
}

} // namespace

QByteArray PaletteJp2(const QByteArray &codestream, int width, int height, int columns)
{
    // Height comes before width, followed by one component.
    const QByteArray header = Box("ihdr", BigEndian(height, 4) + BigEndian(width, 4) + BigEndian(1, 2) +
                                              QByteArray("\x07\x07\x00\x00", 4));
    const QByteArray colour = Box("colr", QByteArray("\x01\x00\x00", 3) + BigEndian(17, 4));
    constexpr int Entries = 4;
    // Palette box: entry count, column count, one byte per column, then the entries.
    QByteArray palette = BigEndian(Entries, 2) + char(columns) + QByteArray(columns, '\x07');
    for (int entry = 0; entry < Entries; ++entry)
        for (int column = 0; column < columns; ++column)
            palette += char((entry * 40 + column) & 0xFF);
    QByteArray mapping;
    for (int column = 0; column < columns; ++column)
        mapping += BigEndian(0, 2) + char(1) + char(column);
    const QByteArray signature = QByteArray::fromHex("0000000C6A5020200D0A870A");
    const QByteArray type = Box("ftyp", QByteArray("jp2 \0\0\0\0jp2 ", 12));
    // The signature, then ftyp, then the header box (ihdr first), then the codestream box.
    return signature + type + Box("jp2h", header + colour + Box("pclr", palette) + Box("cmap", mapping)) +
           Box("jp2c", codestream);
}

} // namespace fixtures
