#include "PictureSource.h"

#include "JpegCodec.h"

#include <QFileInfo>
#include <QImageReader>

#include <array>
#include <mutex>

namespace scalewise {

namespace {

enum class Decoder { Jpeg, QtReader };

struct TDecoderEntry {
    const char *Extension; // lower case, without the point
    Decoder Kind;
    const char *QtFormat;  // for Qt's readers
};

constexpr std::array<TDecoderEntry, 5> Decoders = {{
    {"jpg", Decoder::Jpeg, nullptr},
    {"jpeg", Decoder::Jpeg, nullptr},
    {"bmp", Decoder::QtReader, "bmp"},
    {"gif", Decoder::QtReader, "gif"},
    {"png", Decoder::QtReader, "png"},
}};

const TDecoderEntry *FindDecoder(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const TDecoderEntry &entry : Decoders) {
        if (extension == QLatin1String(entry.Extension))
            return &entry;
    }
    return nullptr;
}

TDecodedPicture DecodeWithQtReader(const QString &path, const char *format)
{
    // Qt refuses pictures above 256 MB by default; large photos are ordinary here, and a
    // picture that really does not fit in memory still fails cleanly.
    static std::once_flag raisedLimit;
    std::call_once(raisedLimit, [] { QImageReader::setAllocationLimit(4096); });

    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    TDecodedPicture result;
    if (!reader.read(&result.Image)) {
        result.Image = QImage();
        result.ErrorText = reader.errorString();
    }
    return result;
}

} // namespace

bool HasDecodableExtension(const QString &path)
{
    return FindDecoder(path) != nullptr;
}

TDecodedPicture DecodePictureByExtension(const QString &path)
{
    const TDecoderEntry *entry = FindDecoder(path);
    if (!entry)
        return {QImage(), QStringLiteral("Unsupported file type")};
    if (entry->Kind == Decoder::QtReader)
        return DecodeWithQtReader(path, entry->QtFormat);
    quarn::TJpegDecodeResult jpeg = quarn::DecodeJpegFile(path);
    return {std::move(jpeg.Image), jpeg.ErrorText};
}

TPicturePrefetch::~TPicturePrefetch()
{
    if (FPending.valid())
        FPending.wait();
}

void TPicturePrefetch::Start(const QString &path)
{
    if (FPending.valid())
        FPending.wait();
    FPath = path;
    FPending = std::async(std::launch::async, [path] { return DecodePictureByExtension(path); });
}

TDecodedPicture TPicturePrefetch::Take(const QString &path)
{
    if (FPending.valid()) {
        TDecodedPicture decoded = FPending.get();
        if (FPath == path)
            return decoded;
    }
    return DecodePictureByExtension(path);
}

} // namespace scalewise
