/*
 * Tests AddSourceMetadata, which takes a source picture file and the JPEG bytes of its resized
 * copy. It returns the copy with the source's EXIF data and colour profile added, and the pixel
 * size tags set to the copy's size. Sources are built in memory with Exiv2, with zlib's CRC for
 * hand-made PNG chunks and with the JPEG encoder, then written to a temporary folder for each
 * test. The tests check what is carried over and what is left out, and that the pixels are
 * unchanged. They also check that sources without metadata give the copy back byte for byte, that
 * damage yields an error and no bytes, that nothing is printed on standard error, and that
 * concurrent calls agree with serial ones.
 */
#include "PictureMetadata.h"

#include "JpegCodec.h"
#include "PictureFixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

// Exiv2 0.27 hands its images over in std::auto_ptr, which C++17 deprecates.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <zlib.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace quarn;

namespace {

// The sources are 64x48 and the copy is 24x18, so the pixel size tags must change from the first
// size to the second.
constexpr int SourceWidth = 64;
constexpr int SourceHeight = 48;
constexpr int CopyWidth = 24;
constexpr int CopyHeight = 18;

// Exiv2 reads the bytes where they are: they must outlive the image.
std::unique_ptr<Exiv2::Image> OpenBytes(const QByteArray &bytes)
{
    // The XMP parser is set up before any image is opened, since these helpers read and write XMP
    // data.
    Exiv2::XmpParser::initialize();
    // ImageFactory hands back an auto_ptr, and release moves its ownership into the unique_ptr.
    std::unique_ptr<Exiv2::Image> image(
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.constData()), long(bytes.size()))
            .release());
    // A null image means Exiv2 found no format that it knows.
    if (!image)
        throw std::runtime_error("Exiv2 does not know the fixture's kind");
    return image;
}

QByteArray BytesOf(Exiv2::Image &image)
{
    // After writeMetadata, the image's I/O holds the rewritten file. It is opened, read whole and
    // closed again.
    Exiv2::BasicIo &io = image.io();
    io.open();
    const Exiv2::DataBuf data = io.read(io.size());
    io.close();
    return QByteArray(reinterpret_cast<const char *>(data.pData_), qsizetype(data.size_));
}

// The camera's EXIF data as a phone writes it for a portrait picture.
Exiv2::ExifData CameraExif(bool withPixelSize)
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = std::string("TestMaker");
    exif["Exif.Image.Model"] = std::string("TestCam");
    // The tests read this value back as the text "6".
    exif["Exif.Image.Orientation"] = std::uint16_t(6);
    exif["Exif.Photo.DateTimeOriginal"] = std::string("2024:05:06 07:08:09");
    // With withPixelSize false, the EXIF data lacks PixelXDimension and PixelYDimension, which
    // shows that the copy gains them anyway.
    if (withPixelSize) {
        exif["Exif.Photo.PixelXDimension"] = std::uint32_t(SourceWidth);
        exif["Exif.Photo.PixelYDimension"] = std::uint32_t(SourceHeight);
    }
    return exif;
}

QByteArray AdobeRgbProfile()
{
    return QColorSpace(QColorSpace::AdobeRgb).iccProfile();
}

QByteArray DisplayP3Profile()
{
    return QColorSpace(QColorSpace::DisplayP3).iccProfile();
}

QByteArray PlainJpeg(int width, int height)
{
    return EncodeJpeg(fixtures::PatternPicture(width, height), 90).Data;
}

// A nullopt Exif writes no EXIF data and an empty Profile writes no profile. WithXmpAndIptc adds
// one XMP title and one IPTC caption.
struct TJpegMetadata {
    std::optional<Exiv2::ExifData> Exif;
    QByteArray Profile;
    bool WithXmpAndIptc = false;
};

// A JPEG given metadata by Exiv2.
QByteArray JpegWith(const TJpegMetadata &metadata)
{
    // Each source starts as a plain 64x48 JPEG, and Exiv2 then writes the requested metadata into
    // it.
    const QByteArray plain = PlainJpeg(SourceWidth, SourceHeight);
    const auto image = OpenBytes(plain);
    if (metadata.Exif)
        image->setExifData(*metadata.Exif);
    if (!metadata.Profile.isEmpty()) {
        Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte *>(metadata.Profile.constData()),
                               long(metadata.Profile.size()));
        image->setIccProfile(profile);
    }
    if (metadata.WithXmpAndIptc) {
        image->xmpData()["Xmp.dc.title"] = std::string("A title");
        image->iptcData()["Iptc.Application2.Caption"] = std::string("A caption");
    }
    image->writeMetadata();
    return BytesOf(*image);
}

QByteArray PngChunk(const char *type, const QByteArray &data)
{
    // The CRC covers the type and the data but not the length, and the length counts data bytes
    // only. So a chunk with N data bytes is 12 + N bytes long.
    QByteArray typeAndData = QByteArray(type, 4) + data;
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += typeAndData;
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(typeAndData.constData()), uInt(typeAndData.size()))),
                 crc.data());
    return chunk + crc;
}

// A PNG whose colour profile Qt writes as an iCCP chunk and whose EXIF data stands in an eXIf
// chunk in front of the pixel data.
QByteArray PngWithProfileAndExif(const QByteArray &profile, const Exiv2::ExifData &exif)
{
    QImage picture = fixtures::PatternPicture(SourceWidth, SourceHeight).convertToFormat(QImage::Format_RGB32);
    picture.setColorSpace(QColorSpace::fromIccProfile(profile));
    QByteArray png = fixtures::EncodeWithQt(picture, "png");
    Exiv2::Blob tiff;
    // The EXIF data is encoded as a big-endian TIFF block, the form an eXIf chunk carries.
    Exiv2::ExifParser::encode(tiff, Exiv2::bigEndian, exif);
    const QByteArray exifChunk =
        PngChunk("eXIf", QByteArray(reinterpret_cast<const char *>(tiff.data()), qsizetype(tiff.size())));
    // The IDAT chunk's length field starts four bytes before its type. If IDAT is missing, indexOf
    // gives -1 and the position is -5, which the check below 8 catches because it would lie inside
    // the PNG signature.
    const qsizetype pixelData = png.indexOf("IDAT") - 4;
    if (pixelData < 8 || !png.contains("iCCP"))
        throw std::runtime_error("the PNG fixture lacks its chunks");
    // Inserting at the chunk start places eXIf as a whole chunk in front of the first IDAT.
    return png.insert(pixelData, exifChunk);
}

// A JPEG whose EXIF segment holds a directory of three entries of noise: no entry is readable.
QByteArray JpegWithGarbledExif()
{
    const QByteArray tiff = QByteArray("II*\0\x08\0\0\0\x03\0", 10) + fixtures::RandomBytes(236, 5);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The segment length counts its own two bytes plus the payload: 6 + 10 + 236 = 252 payload
    // bytes give 254, written high byte first.
    segment += char((payload.size() + 2) >> 8);
    segment += char((payload.size() + 2) & 0xFF);
    // Offset 2 puts the segment right after the two-byte start-of-image marker.
    return PlainJpeg(SourceWidth, SourceHeight).insert(2, segment + payload);
}

struct TReadBack {
    Exiv2::ExifData Exif;
    QByteArray Profile;
    bool HasXmp = false;
    bool HasIptc = false;
};

TReadBack ReadBack(const QByteArray &jpeg)
{
    const auto image = OpenBytes(jpeg);
    image->readMetadata();
    TReadBack read;
    read.Exif = image->exifData();
    if (image->iccProfileDefined())
        read.Profile = QByteArray(reinterpret_cast<const char *>(image->iccProfile()->pData_),
                                  qsizetype(image->iccProfile()->size_));
    // XMP counts as present whether Exiv2 parsed it into entries or kept only the raw packet.
    read.HasXmp = !image->xmpData().empty() || !image->xmpPacket().empty();
    read.HasIptc = !image->iptcData().empty();
    return read;
}

// The text of `key`, or "(none)".
std::string ExifText(const Exiv2::ExifData &exif, const char *key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? std::string("(none)") : found->toString();
}

// Standard error's output while the test holds it, read back into a string at the end.
class TStandardErrorCapture {
public:
    // stderr is flushed first, so text already buffered goes to the real stream. The saved
    // descriptor lets Restore put fd 2 back, and the deleter closes the temporary file.
    TStandardErrorCapture()
        : FFile(std::tmpfile(), &std::fclose)
    {
        std::fflush(stderr);
        FSaved = dup(STDERR_FILENO);
        dup2(fileno(FFile.get()), STDERR_FILENO);
    }
    // Restores standard error on destruction if Text was never called.
    ~TStandardErrorCapture() { Restore(); }

    std::string Text()
    {
        // Restoring first flushes what is buffered and stops later output from landing in the
        // file, so the read sees all the captured text.
        Restore();
        std::string text;
        std::rewind(FFile.get());
        for (int c = std::fgetc(FFile.get()); c != EOF; c = std::fgetc(FFile.get()))
            text += char(c);
        return text;
    }

private:
    void Restore()
    {
        // FSaved is -1 once restored, so a second call, such as the destructor after Text, does
        // nothing.
        if (FSaved < 0)
            return;
        std::fflush(stderr);
        dup2(FSaved, STDERR_FILENO);
        close(FSaved);
        FSaved = -1;
    }

    std::unique_ptr<std::FILE, decltype(&std::fclose)> FFile;
    int FSaved = -1;
};

class PictureMetadataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A temporary folder that failed to open would make every Write fail, so the test stops
        // here.
        ASSERT_TRUE(FDir.isValid());
        FCopy = PlainJpeg(CopyWidth, CopyHeight);
        ASSERT_FALSE(FCopy.isEmpty());
    }

    QString Write(const QString &name, const QByteArray &bytes) { return fixtures::WriteFile(FDir.path(), name, bytes); }

    QTemporaryDir FDir;
    QByteArray FCopy; // the resized picture, as the encoder wrote it
};

} // namespace

TEST_F(PictureMetadataTest, SourcesWithMetadataGiveItToTheCopy)
{
    const struct {
        const char *Name;
        QByteArray Source;
        const char *Orientation;
        const char *Model;
        const char *DateTimeOriginal;
        QByteArray Profile;
        bool PixelSizeExpected;
    } cases[] = {
        {"camera.jpg", JpegWith({CameraExif(true), AdobeRgbProfile()}), "6", "TestCam", "2024:05:06 07:08:09",
         AdobeRgbProfile(), true},
        // A source without a pixel size in its EXIF data gets one for the copy.
        {"no-size.jpg", JpegWith({CameraExif(false), DisplayP3Profile()}), "6", "TestCam", "2024:05:06 07:08:09",
         DisplayP3Profile(), true},
        {"exif-only.jpg", JpegWith({CameraExif(true), {}}), "6", "TestCam", "2024:05:06 07:08:09", {}, true},
        // A profile alone adds no EXIF data.
        {"profile-only.jpg", JpegWith({std::nullopt, AdobeRgbProfile()}), "(none)", "(none)", "(none)",
         AdobeRgbProfile(), false},
        {"camera.png", PngWithProfileAndExif(DisplayP3Profile(), CameraExif(true)), "6", "TestCam",
         "2024:05:06 07:08:09", DisplayP3Profile(), true},
    };
    // The copy's pixels are decoded before any metadata is added, to compare with each result.
    const QImage pixelsBefore = DecodeJpeg(FCopy).Image;
    ASSERT_FALSE(pixelsBefore.isNull());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TMetadataResult result = AddSourceMetadata(Write(QString::fromLatin1(c.Name), c.Source), FCopy,
                                                         CopyWidth, CopyHeight);
        ASSERT_TRUE(result.ErrorText.isEmpty()) << result.ErrorText.toStdString();
        // A result equal to the copy would mean no metadata was written, which none of these
        // sources should allow.
        ASSERT_NE(result.Data, FCopy) << "the metadata was not written";

        const TReadBack read = ReadBack(result.Data);
        EXPECT_EQ(ExifText(read.Exif, "Exif.Image.Orientation"), c.Orientation);
        EXPECT_EQ(ExifText(read.Exif, "Exif.Image.Model"), c.Model);
        EXPECT_EQ(ExifText(read.Exif, "Exif.Photo.DateTimeOriginal"), c.DateTimeOriginal);
        // The profile must match the source's byte for byte, and must be empty when the source had
        // none.
        EXPECT_EQ(read.Profile, c.Profile);
        // The pixel size tags hold the copy's 24 and 18 wherever EXIF data exists, including the
        // no-size case that lacked them. The profile-only source gets no tags.
        EXPECT_EQ(ExifText(read.Exif, "Exif.Photo.PixelXDimension"),
                  c.PixelSizeExpected ? std::to_string(CopyWidth) : "(none)");
        EXPECT_EQ(ExifText(read.Exif, "Exif.Photo.PixelYDimension"),
                  c.PixelSizeExpected ? std::to_string(CopyHeight) : "(none)");

        // The metadata goes beside the picture data: the pixels decode exactly as before.
        const TJpegDecodeResult decoded = DecodeJpeg(result.Data);
        ASSERT_TRUE(decoded.ErrorText.isEmpty()) << decoded.ErrorText.toStdString();
        EXPECT_TRUE(decoded.WarningText.isEmpty()) << decoded.WarningText.toStdString();
        EXPECT_EQ(decoded.Image, pixelsBefore);
    }
}

TEST_F(PictureMetadataTest, ImageSizeTagsAreUpdatedOnlyWhenPresent)
{
    Exiv2::ExifData withImageSize = CameraExif(true);
    withImageSize["Exif.Image.ImageWidth"] = std::uint32_t(SourceWidth);
    // ImageLength is stored as a 16-bit value; the text comparison holds for either integer type.
    withImageSize["Exif.Image.ImageLength"] = std::uint16_t(SourceHeight);
    // ImageWidth and ImageLength, when present, are set to the copy's 24 and 18. When absent they
    // stay absent.
    const struct {
        const char *Name;
        Exiv2::ExifData Exif;
        const char *ImageWidth;
        const char *ImageLength;
    } cases[] = {
        {"with.jpg", withImageSize, "24", "18"},
        {"without.jpg", CameraExif(true), "(none)", "(none)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TMetadataResult result =
            AddSourceMetadata(Write(QString::fromLatin1(c.Name), JpegWith({c.Exif, {}})), FCopy, CopyWidth, CopyHeight);
        ASSERT_TRUE(result.ErrorText.isEmpty()) << result.ErrorText.toStdString();
        const TReadBack read = ReadBack(result.Data);
        EXPECT_EQ(ExifText(read.Exif, "Exif.Image.ImageWidth"), c.ImageWidth);
        EXPECT_EQ(ExifText(read.Exif, "Exif.Image.ImageLength"), c.ImageLength);
    }
}

TEST_F(PictureMetadataTest, XmpAndIptcAreNotCopied)
{
    // The aggregate order is Exif, Profile, WithXmpAndIptc, so the true asks for XMP and IPTC
    // data.
    const QByteArray source = JpegWith({CameraExif(true), AdobeRgbProfile(), true});
    const TReadBack sourceRead = ReadBack(source);
    // The source must really hold XMP and IPTC data, or their absence in the result would prove
    // nothing.
    ASSERT_TRUE(sourceRead.HasXmp);
    ASSERT_TRUE(sourceRead.HasIptc);

    const TMetadataResult result = AddSourceMetadata(Write("tagged.jpg", source), FCopy, CopyWidth, CopyHeight);
    ASSERT_TRUE(result.ErrorText.isEmpty()) << result.ErrorText.toStdString();
    const TReadBack read = ReadBack(result.Data);
    // EXIF still arrives, so the missing XMP and IPTC come from leaving them out, not from a
    // failed write.
    EXPECT_EQ(ExifText(read.Exif, "Exif.Image.Model"), "TestCam");
    EXPECT_FALSE(read.HasXmp);
    EXPECT_FALSE(read.HasIptc);
}

TEST_F(PictureMetadataTest, SourcesWithoutMetadataGiveTheCopyBackUnchanged)
{
    QImage untagged = fixtures::PatternPicture(SourceWidth, SourceHeight);
    const struct {
        const char *Name;
        QByteArray Source;
    } cases[] = {
        {"plain.jpg", PlainJpeg(SourceWidth, SourceHeight)},
        {"plain.png", fixtures::EncodeWithQt(untagged, "png")},
        {"plain.bmp", fixtures::EncodeWithQt(untagged, "bmp")},
        // A JPEG with XMP and IPTC data alone carries nothing that is copied.
        {"xmp-only.jpg", JpegWith({std::nullopt, {}, true})},
        // Exiv2 skips every entry of a garbled EXIF directory (and would say so on stderr).
        {"garbled-exif.jpg", JpegWithGarbledExif()},
        // A kind the metadata library does not know holds no metadata for it.
        {"noise.jpg", fixtures::RandomBytes(4096, 7)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Write(QString::fromLatin1(c.Name), c.Source);
        // The capture starts just before the call, so only output made during AddSourceMetadata is
        // checked.
        TStandardErrorCapture errors;
        const TMetadataResult result = AddSourceMetadata(path, FCopy, CopyWidth, CopyHeight);
        EXPECT_TRUE(result.ErrorText.isEmpty()) << result.ErrorText.toStdString();
        // The bytes must be equal, not just the pixels: nothing is rewritten when there is nothing
        // to copy.
        EXPECT_EQ(result.Data, FCopy);
        EXPECT_EQ(errors.Text(), "") << "the metadata library printed on standard error";
    }
}

TEST_F(PictureMetadataTest, DamagedSourcesGiveAnErrorTextAndNoBytes)
{
    const QByteArray tagged = JpegWith({CameraExif(true), AdobeRgbProfile()});
    // This is the position of the EXIF identifier; 40 bytes beyond it still falls inside the EXIF
    // segment.
    const qsizetype exifSegment = tagged.indexOf("Exif");
    ASSERT_GT(exifSegment, 0);
    const struct {
        const char *Name;
        QByteArray Source;
    } cases[] = {
        // Cut inside the EXIF segment.
        {"truncated.jpg", tagged.left(exifSegment + 40)},
        // A JPEG start followed by noise.
        {"noise-after-start.jpg", QByteArray("\xFF\xD8\xFF\xE1\x7F\xFF", 6) + fixtures::RandomBytes(4096, 11)},
        {"empty.jpg", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Write(QString::fromLatin1(c.Name), c.Source);
        TStandardErrorCapture errors;
        const TMetadataResult result = AddSourceMetadata(path, FCopy, CopyWidth, CopyHeight);
        EXPECT_FALSE(result.ErrorText.isEmpty());
        // The error text must name the source file.
        EXPECT_TRUE(result.ErrorText.contains(QString::fromLatin1(c.Name))) << result.ErrorText.toStdString();
        // Data is empty on every error, so a failure cannot be mistaken for an unchanged copy.
        EXPECT_TRUE(result.Data.isEmpty());
        EXPECT_EQ(errors.Text(), "") << "the metadata library printed on standard error";
    }
}

TEST_F(PictureMetadataTest, AMissingSourceOrACopyThatIsNoJpegIsAnError)
{
    const QString tagged = Write("camera.jpg", JpegWith({CameraExif(true), AdobeRgbProfile()}));
    const struct {
        const char *Name;
        QString Source;
        QByteArray Copy;
    } cases[] = {
        {"missing source", FDir.filePath("missing.jpg"), FCopy},
        {"copy is a PNG", tagged, fixtures::EncodeWithQt(fixtures::PatternPicture(CopyWidth, CopyHeight), "png")},
        {"copy is empty", tagged, QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A missing source, a PNG copy and an empty copy must each give an error text and no
        // bytes.
        const TMetadataResult result = AddSourceMetadata(c.Source, c.Copy, CopyWidth, CopyHeight);
        EXPECT_FALSE(result.ErrorText.isEmpty());
        EXPECT_TRUE(result.Data.isEmpty());
    }
}

TEST_F(PictureMetadataTest, ConcurrentCallsOnDifferentFilesGiveTheSameBytesAsOneAtATime)
{
    constexpr int Threads = 6;
    constexpr int Rounds = 8;
    std::vector<QString> sources;
    std::vector<QByteArray> expected;
    // Even indices use JPEG sources, and at % 3 == 0 holds for 0 but not for 2 or 4, so only
    // source 0 has pixel size tags. Odd indices use PNG sources.
    for (int at = 0; at < Threads; ++at) {
        const QByteArray source = at % 2 == 0
                                      ? JpegWith({CameraExif(at % 3 == 0), AdobeRgbProfile()})
                                      : PngWithProfileAndExif(DisplayP3Profile(), CameraExif(true));
        sources.push_back(Write(QStringLiteral("source%1").arg(at), source));
        // The expected bytes come from a single call made before any thread starts.
        const TMetadataResult alone = AddSourceMetadata(sources.back(), FCopy, CopyWidth, CopyHeight);
        ASSERT_TRUE(alone.ErrorText.isEmpty()) << alone.ErrorText.toStdString();
        expected.push_back(alone.Data);
    }

    // Each thread appends only to its own vector, while FCopy and sources are only read, so the
    // threads share no state they write.
    std::vector<std::vector<QByteArray>> results(Threads);
    {
        // Each jthread joins when the vector leaves this block, so every thread has finished
        // before the results are checked.
        std::vector<std::jthread> workers;
        for (int at = 0; at < Threads; ++at) {
            workers.emplace_back([&, at] {
                for (int round = 0; round < Rounds; ++round)
                    results[at].push_back(AddSourceMetadata(sources[at], FCopy, CopyWidth, CopyHeight).Data);
            });
        }
    }
    for (int at = 0; at < Threads; ++at) {
        ASSERT_EQ(results[at].size(), std::size_t(Rounds));
        for (const QByteArray &data : results[at])
            EXPECT_EQ(data, expected[at]) << "thread " << at;
    }
}

#pragma GCC diagnostic pop
