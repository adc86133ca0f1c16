#include "JpegCodec.h"

#include "OpaquePixels.h"
#include "PictureBuffers.h"
#include "PictureDecoding.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace quarn {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. We jump back to
// the setjmp of the running operation with the library's message saved.
struct TJpegErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    char Warning[JMSG_LENGTH_MAX];
};

void JumpBackOnError(j_common_ptr info)
{
    auto *manager = reinterpret_cast<TJpegErrorManager *>(info->err);
    manager->Base.format_message(info, manager->Message);
    std::longjmp(manager->Jump, 1);
}

// Warnings (level -1) are kept, the first one only; trace messages are ignored.
void KeepFirstWarning(j_common_ptr info, int level)
{
    auto *manager = reinterpret_cast<TJpegErrorManager *>(info->err);
    if (level < 0 && manager->Warning[0] == '\0')
        manager->Base.format_message(info, manager->Warning);
    if (level < 0)
        manager->Base.num_warnings++;
}

// Clears a compress or decompress structure and gives it an error manager that jumps back.
template <typename Info> void PrepareInfo(Info &info, TJpegErrorManager &manager)
{
    std::memset(&info, 0, sizeof info);
    std::memset(&manager, 0, sizeof manager);
    jpeg_std_error(&manager.Base);
    manager.Base.error_exit = JumpBackOnError;
    manager.Base.emit_message = KeepFirstWarning;
    info.err = &manager.Base;
}

// CMYK from Adobe applications is stored inverted; other writers store it plainly.
void ConvertCmykRowToBgr(const JSAMPLE *cmyk, uchar *bgr, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgr[0] = static_cast<uchar>(y * k / 255);
        bgr[1] = static_cast<uchar>(m * k / 255);
        bgr[2] = static_cast<uchar>(c * k / 255);
    }
}

// Everything libjpeg touches lives in the caller's frame: no object with a destructor is
// created between the setjmp and a possible longjmp here.
bool RunDecompress(jpeg_decompress_struct &info, TJpegErrorManager &errors, const uchar *data,
                   unsigned long size, qint64 maxImageBytes, QImage &image,
                   std::vector<JSAMPLE> &cmykRow, bool &outOfMemory, bool &tooLarge)
{
    if (setjmp(errors.Jump))
        return false;
    jpeg_create_decompress(&info);
    // libjpeg's working memory (coefficient buffers of progressive pictures, for instance) is
    // held to the same limit as the pixels; above it libjpeg reports an error instead.
    if (maxImageBytes > 0)
        info.mem->max_memory_to_use = static_cast<long>(maxImageBytes);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);

    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&info);

    if (maxImageBytes > 0) {
        const qint64 rowBytes = (qint64(info.output_width) * 3 + 3) / 4 * 4;
        if (rowBytes * qint64(info.output_height) > maxImageBytes) {
            tooLarge = true;
            return false;
        }
    }

    // Pooled memory: a batch decodes picture after picture of the same size, and a block used
    // before is not page-faulted in again.
    image = NewPooledImage(static_cast<int>(info.output_width),
                           static_cast<int>(info.output_height), QImage::Format_BGR888);
    if (image.isNull()) {
        outOfMemory = true;
        return false;
    }
    if (cmyk)
        cmykRow.resize(static_cast<size_t>(info.output_width) * 4);

    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        uchar *line = image.scanLine(static_cast<int>(info.output_scanline));
        if (cmyk) {
            JSAMPROW row = cmykRow.data();
            jpeg_read_scanlines(&info, &row, 1);
            ConvertCmykRowToBgr(cmykRow.data(), line, info.output_width, info.saw_Adobe_marker);
        } else {
            JSAMPROW row = line;
            jpeg_read_scanlines(&info, &row, 1);
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

// A destination that grows a QByteArray owned by the caller, so nothing is left to free when
// encoding stops half-way.
struct TByteArrayDestination {
    jpeg_destination_mgr Base;
    QByteArray *Output;
};

constexpr qsizetype DestinationChunk = 1 << 16;

void StartByteArrayDestination(j_compress_ptr info)
{
    auto *destination = reinterpret_cast<TByteArrayDestination *>(info->dest);
    destination->Output->resize(DestinationChunk);
    destination->Base.next_output_byte = reinterpret_cast<JOCTET *>(destination->Output->data());
    destination->Base.free_in_buffer = static_cast<size_t>(DestinationChunk);
}

boolean GrowByteArrayDestination(j_compress_ptr info)
{
    auto *destination = reinterpret_cast<TByteArrayDestination *>(info->dest);
    const qsizetype used = destination->Output->size();
    bool grown = true;
    try {
        destination->Output->resize(used * 2);
    } catch (const std::bad_alloc &) {
        grown = false;
    }
    // Report the failure the library's way, outside the handler, so it unwinds by longjmp only.
    if (!grown)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    destination->Base.next_output_byte = reinterpret_cast<JOCTET *>(destination->Output->data() + used);
    destination->Base.free_in_buffer = static_cast<size_t>(used);
    return TRUE;
}

void FinishByteArrayDestination(j_compress_ptr info)
{
    auto *destination = reinterpret_cast<TByteArrayDestination *>(info->dest);
    destination->Output->resize(destination->Output->size() -
                                static_cast<qsizetype>(destination->Base.free_in_buffer));
}

bool RunCompress(jpeg_compress_struct &info, TJpegErrorManager &errors,
                 TByteArrayDestination &destination, const QImage &image, int quality)
{
    if (setjmp(errors.Jump))
        return false;
    jpeg_create_compress(&info);
    info.dest = &destination.Base;
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

TJpegDecodeResult DecodeJpeg(QByteArrayView data, qint64 maxImageBytes)
{
    TJpegDecodeResult result;
    if (data.isEmpty()) {
        result.ErrorText = QStringLiteral("Empty JPEG file");
        return result;
    }
    jpeg_decompress_struct info;
    TJpegErrorManager errors;
    PrepareInfo(info, errors);

    QImage image;
    std::vector<JSAMPLE> cmykRow;
    bool outOfMemory = false;
    bool tooLarge = false;
    const bool decoded = RunDecompress(info, errors, reinterpret_cast<const uchar *>(data.data()),
                                       static_cast<unsigned long>(data.size()), maxImageBytes,
                                       image, cmykRow, outOfMemory, tooLarge);
    const qint64 width = info.output_width, height = info.output_height;
    jpeg_destroy_decompress(&info);

    if (!decoded) {
        if (tooLarge)
            result.ErrorText = PictureTooLargeText(width, height);
        else if (outOfMemory)
            result.ErrorText = QStringLiteral("Not enough memory to decode the JPEG picture");
        else
            result.ErrorText = QString::fromLocal8Bit(errors.Message);
        return result;
    }
    result.Image = std::move(image);
    result.WarningText = QString::fromLocal8Bit(errors.Warning);
    return result;
}

TJpegDecodeResult DecodeJpegFile(const QString &path, qint64 maxImageBytes)
{
    // The file is read, not mapped: a mapped file that another program shortens while it is
    // decoded would end the process with a bus error.
    QByteArray bytes;
    if (const QString error = ReadPictureFile(path, bytes); !error.isEmpty()) {
        TJpegDecodeResult result;
        result.ErrorText = error;
        return result;
    }
    return DecodeJpeg(bytes, maxImageBytes);
}

TJpegEncodeResult EncodeJpeg(const QImage &image, int quality)
{
    TJpegEncodeResult result;
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        result.ErrorText = QStringLiteral("Empty picture");
        return result;
    }
    const QImage pixels = image.format() == QImage::Format_BGR888
                              ? image
                              : ToOpaqueBgr888(image);
    if (pixels.isNull()) {
        result.ErrorText = QStringLiteral("Not enough memory to encode the picture");
        return result;
    }

    jpeg_compress_struct info;
    TJpegErrorManager errors;
    PrepareInfo(info, errors);

    QByteArray output;
    TByteArrayDestination destination{};
    destination.Base.init_destination = StartByteArrayDestination;
    destination.Base.empty_output_buffer = GrowByteArrayDestination;
    destination.Base.term_destination = FinishByteArrayDestination;
    destination.Output = &output;

    const bool encoded = RunCompress(info, errors, destination, pixels, quality);
    jpeg_destroy_compress(&info);
    if (!encoded) {
        result.ErrorText = QString::fromLocal8Bit(errors.Message);
        return result;
    }
    result.Data = std::move(output);
    return result;
}

} // namespace quarn
