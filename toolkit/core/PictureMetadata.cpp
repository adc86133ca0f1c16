#include "PictureMetadata.h"

#include <QFile>

// Exiv2 0.27 hands its images and data sources over in std::auto_ptr, which C++17 deprecates;
// they are moved into std::unique_ptr at once.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

namespace quarn {

namespace {

using TExivImage = std::unique_ptr<Exiv2::Image>;

// EXIF tags that carry other metadata inside the EXIF block (XMP, IPTC, Photoshop resources) or
// the colour profile, which goes into the copy as its own ICC profile instead.
constexpr const char *LeftOutExifKeys[] = {
    "Exif.Image.XMLPacket",
    "Exif.Image.IPTCNAA",
    "Exif.Image.ImageResources",
    "Exif.Image.InterColorProfile",
};

enum class TSide { Width, Height };

struct TSizeTag {
    const char *Key;
    TSide Side;
    bool AddedWhenMissing; // the pixel size of the EXIF block proper is always written
};

constexpr TSizeTag SizeTags[] = {
    {"Exif.Photo.PixelXDimension", TSide::Width, true},
    {"Exif.Photo.PixelYDimension", TSide::Height, true},
    {"Exif.Image.ImageWidth", TSide::Width, false},
    {"Exif.Image.ImageLength", TSide::Height, false},
};

// The XMP toolkit inside Exiv2 must be set up once before several threads use the library, and
// Exiv2's log would print every oddity of a damaged file on standard error; errors come back as
// exceptions anyway.
void PrepareExiv2()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

// The picture file at `path`, or nullptr when Exiv2 does not know its kind (and so reads no
// metadata from it). The path goes to a file reader directly: ImageFactory::open(path) would
// take "-" for standard input and "http://..." for a web address.
TExivImage OpenSourceFile(const QString &path)
{
    Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(QFile::encodeName(path).toStdString()));
    return TExivImage(Exiv2::ImageFactory::open(io).release());
}

// The JPEG bytes as an Exiv2 image. Exiv2 reads them where they are, so they must outlive the
// image; writing the metadata makes a new buffer of Exiv2's own and leaves them untouched.
TExivImage OpenJpegBytes(const QByteArray &jpeg)
{
    if (jpeg.isEmpty())
        throw std::invalid_argument("the resized picture is empty");
    TExivImage image(Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(jpeg.constData()),
                                               static_cast<long>(jpeg.size()))
                         .release());
    if (!image || image->imageType() != Exiv2::ImageType::jpeg)
        throw std::invalid_argument("the resized picture is not a JPEG file");
    return image;
}

void LeaveOutForeignMetadata(Exiv2::ExifData &exif)
{
    for (const char *key : LeftOutExifKeys) {
        const auto found = exif.findKey(Exiv2::ExifKey(key));
        if (found != exif.end())
            exif.erase(found);
    }
}

// The size tags state the copy's pixel size, not the source's.
void StateCopySize(Exiv2::ExifData &exif, int width, int height)
{
    for (const TSizeTag &tag : SizeTags) {
        if (!tag.AddedWhenMissing && exif.findKey(Exiv2::ExifKey(tag.Key)) == exif.end())
            continue;
        exif[tag.Key] = static_cast<std::uint32_t>(tag.Side == TSide::Width ? width : height);
    }
}

QByteArray BytesOf(Exiv2::BasicIo &io)
{
    if (io.open() != 0)
        throw std::runtime_error("the written picture could not be read back");
    const long size = io.size();
    const Exiv2::byte *data = io.mmap();
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    io.munmap();
    io.close();
    return bytes;
}

TMetadataResult CopyMetadata(const QString &sourcePath, const QByteArray &jpeg, int width, int height)
{
    const TExivImage source = OpenSourceFile(sourcePath);
    if (!source)
        return {jpeg, {}};
    source->readMetadata();

    Exiv2::ExifData exif = source->exifData();
    LeaveOutForeignMetadata(exif);
    const bool hasProfile = source->iccProfileDefined();
    if (exif.empty() && !hasProfile)
        return {jpeg, {}};

    const TExivImage copy = OpenJpegBytes(jpeg);
    copy->clearMetadata();
    if (!exif.empty()) {
        StateCopySize(exif, width, height);
        // Keeping the source's byte order keeps maker notes readable by their makers' tools.
        if (source->byteOrder() != Exiv2::invalidByteOrder)
            copy->setByteOrder(source->byteOrder());
        copy->setExifData(exif);
    }
    if (hasProfile) {
        const Exiv2::DataBuf *sourceProfile = source->iccProfile();
        Exiv2::DataBuf profile(sourceProfile->pData_, sourceProfile->size_);
        copy->setIccProfile(profile, true);
    }
    copy->writeMetadata();
    return {BytesOf(copy->io()), {}};
}

TMetadataResult Failure(const QString &sourcePath, const char *reason)
{
    return {QByteArray(), QStringLiteral("The metadata of %1 could not be copied: %2")
                              .arg(sourcePath, QString::fromLocal8Bit(reason))};
}

} // namespace

TMetadataResult AddSourceMetadata(const QString &sourcePath, const QByteArray &jpeg, int width, int height)
{
    try {
        PrepareExiv2();
        return CopyMetadata(sourcePath, jpeg, width, height);
    } catch (const Exiv2::AnyError &error) {
        return Failure(sourcePath, error.what());
    } catch (const std::bad_alloc &) {
        return Failure(sourcePath, "not enough memory");
    } catch (const std::exception &error) {
        return Failure(sourcePath, error.what());
    } catch (...) {
        return Failure(sourcePath, "unknown error");
    }
}

} // namespace quarn

#pragma GCC diagnostic pop
