#include "PictureSource.h"

#include "PictureLoading.h"

#include <QFileInfo>

#include <array>

namespace scalewise {

namespace {

struct TDecoderEntry {
    const char *Extension; // lower case, without the point
    quarn::TPictureLoader Load;
};

// Scalewise reads these five extensions only, each with the toolkit's loader of its kind.
constexpr std::array<TDecoderEntry, 5> Decoders = {{
    {"jpg", quarn::LoadJpegFile},
    {"jpeg", quarn::LoadJpegFile},
    {"bmp", quarn::LoadBmpFile},
    {"gif", quarn::LoadGifFile},
    {"png", quarn::LoadPngFile},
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
    if (!QFileInfo(path).isFile())
        return {QImage(), QStringLiteral("File does not exist: ") + path};
    TDecodedPicture result;
    try {
        result.ErrorText = entry->Load(path, result.Image);
    } catch (const std::exception &error) {
        result.ErrorText = QString::fromUtf8(error.what());
    }
    // A picture without pixels cannot be resized, whatever the loader said.
    if (result.ErrorText.isEmpty() && (result.Image.width() < 1 || result.Image.height() < 1))
        result.ErrorText = QStringLiteral("Empty picture");
    if (!result.ErrorText.isEmpty())
        result.Image = QImage();
    return result;
}

TPicturePrefetch::~TPicturePrefetch()
{
    Wait();
}

void TPicturePrefetch::Wait()
{
    if (FPending.valid())
        FPending.wait();
}

void TPicturePrefetch::Start(const QString &path)
{
    Wait();
    FPath = path;
    FStamp = quarn::FileStampOf(path);
    FPending = std::async(std::launch::async, [path] { return DecodePictureByExtension(path); });
}

TDecodedPicture TPicturePrefetch::Take(const QString &path)
{
    if (FPending.valid()) {
        TDecodedPicture decoded = FPending.get();
        if (FPath == path && quarn::FileStampOf(path) == FStamp)
            return decoded;
    }
    return DecodePictureByExtension(path);
}

} // namespace scalewise
