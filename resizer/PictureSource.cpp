/*
 * Decodes a picture chosen by its extension. The lowercase suffix is looked up in
 * PictureExtensions to find a PictureType, and Decoders then gives that type's decode function:
 * the JPEG codec directly, or a toolkit loader through a template adapter.
 * DecodePictureByExtension adds a file-existence check and turns exceptions into error text. A
 * failed result carries no image and no warning. PictureMask builds ";"-joined file patterns from
 * the same extension table.
 */
#include "PictureSource.h"

#include "JpegCodec.h"
#include "PictureDecoding.h"
#include "PictureLoading.h"

#include <QFileInfo>
#include <QStringList>

#include <new>

namespace scalewise {

namespace {

// The JPEG decoder is called directly rather than through the toolkit's loader, which drops
// the decoder's warning: the job reports a picture whose data ends early.
TDecodedPicture DecodeJpegPicture(const QString &path)
{
    quarn::TJpegDecodeResult decoded = quarn::DecodeJpegFile(path, quarn::PictureMemoryLimit());
    return {std::move(decoded.Image), decoded.ErrorText, decoded.WarningText};
}

// The loader fills the image and returns error text, which is empty on success; the adapter gives
// it the shape of a decode function.
template <quarn::TPictureLoader Load> TDecodedPicture DecodeWithLoader(const QString &path)
{
    TDecodedPicture result;
    result.ErrorText = Load(path, result.Image);
    return result;
}

using TDecoder = TDecodedPicture (*)(const QString &path);

struct TTypeDecoder {
    PictureType Type;
    TDecoder Decode;
};

// A decoded extension whose type has no row here finds no decoder and is treated as unsupported.
constexpr std::array<TTypeDecoder, 4> Decoders = {{
    {PictureType::Jpeg, DecodeJpegPicture},
    {PictureType::Bitmap, DecodeWithLoader<quarn::LoadBmpFile>},
    {PictureType::Png, DecodeWithLoader<quarn::LoadPngFile>},
    {PictureType::Gif, DecodeWithLoader<quarn::LoadGifFile>},
}};

// Only the suffix after the last point counts: "Photo.JPG" gives "jpg" and the JPEG decoder, and
// "a.tar.png" gives PNG. "jp" is skipped because it is not decoded, so such a file is unsupported
// although listed.
TDecoder FindDecoder(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const TPictureExtension &entry : PictureExtensions) {
        if (!entry.Decoded || extension != QLatin1String(entry.Extension))
            continue;
        for (const TTypeDecoder &decoder : Decoders) {
            if (decoder.Type == entry.Type)
                return decoder.Decode;
        }
    }
    return nullptr;
}

} // namespace

// With no type, the patterns follow table order. With a type, they follow PlaceInTypeMask: for
// JPEG, places 0, 1 and 2 give "jpeg", "jpg", "jp".
QString PictureMask(std::optional<PictureType> type)
{
    QStringList patterns;
    if (!type) {
        for (const TPictureExtension &entry : PictureExtensions)
            patterns << QStringLiteral("*.") + QLatin1String(entry.Extension);
        return patterns.join(u';');
    }
    // Each type holds a handful of extensions: looking for each place in turn is enough.
    for (int place = 0; place < static_cast<int>(PictureExtensions.size()); ++place) {
        for (const TPictureExtension &entry : PictureExtensions) {
            if (entry.Type == *type && entry.PlaceInTypeMask == place)
                patterns << QStringLiteral("*.") + QLatin1String(entry.Extension);
        }
    }
    return patterns.join(u';');
}

bool HasDecodableExtension(const QString &path)
{
    return FindDecoder(path) != nullptr;
}

TDecodedPicture DecodePictureByExtension(const QString &path)
{
    const TDecoder decode = FindDecoder(path);
    if (!decode)
        return {QImage(), QStringLiteral("Unsupported file type"), QString()};
    // The extension is checked first, so an unsupported type is reported even for a missing file.
    if (!QFileInfo(path).isFile())
        return {QImage(), QStringLiteral("File does not exist: ") + path, QString()};
    TDecodedPicture result;
    try {
        result = decode(path);
    } catch (const std::bad_alloc &) {
        result = {QImage(), QStringLiteral("Not enough memory to decode the picture"), QString()};
    } catch (const std::exception &error) {
        result = {QImage(), QString::fromUtf8(error.what()), QString()};
    }
    // A picture without pixels cannot be resized, whatever the loader said.
    if (result.ErrorText.isEmpty() && (result.Image.width() < 1 || result.Image.height() < 1))
        result.ErrorText = QStringLiteral("Empty picture");
    // Clearing both fields keeps the rule that a result with an error never carries an image or a
    // warning.
    if (!result.ErrorText.isEmpty()) {
        result.Image = QImage();
        result.WarningText.clear();
    }
    return result;
}

} // namespace scalewise
