// The batch's outputs carry the source's EXIF data and colour profile, or none when the settings
// strip them; the pixels are the same either way.

#include "FakeJobHost.h"
#include "JpegCodec.h"
#include "ResizeJob.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Exiv2 0.27 hands its images over in std::auto_ptr, which C++17 deprecates.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace scalewise {
namespace {

using testing::TFakeHost;

// Opens the file through the Exiv2 factory and moves its image out of the returned auto_ptr with
// release(), so the caller holds it in a unique_ptr. QFile::encodeName turns the path into the
// file-system encoding.
std::unique_ptr<Exiv2::Image> OpenPicture(const QString &path)
{
    std::unique_ptr<Exiv2::Image> image(
        Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
    // Exiv2 fills exifData() and iccProfile() only after readMetadata, so both the writer and the
    // checks below depend on this call.
    image->readMetadata();
    return image;
}

// A 40 x 30 phone photo shot upright: stored on its side with orientation 6, from "TestCam",
// in Display P3 colours.
QByteArray PortraitPhotoProfile()
{
    // Built anew from Qt's Display P3 colour space on each call, so the profile written into the
    // photo and the one the test expects come from the same source.
    return QColorSpace(QColorSpace::DisplayP3).iccProfile();
}

// Writes the pixels first through the project's own JPEG encoder at quality 90. It then reopens
// the file with Exiv2 and adds the EXIF tags and the ICC profile, which writeMetadata stores back
// into the file.
void WritePortraitPhoto(const QString &path)
{
    // Each pixel's colour comes from its position, so the picture has no flat areas: (39, 29) is
    // (234, 232, 90), and every channel stays within 0 to 255.
    QImage picture(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture.setPixel(x, y, qRgb(x * 6, y * 8, 90));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray jpeg = quarn::EncodeJpeg(picture, 90).Data;
    ASSERT_EQ(file.write(jpeg), jpeg.size());
    file.close();
    // The metadata is added after the file is closed, so Exiv2 works on the finished JPEG and does
    // not touch its pixels.
    const auto image = OpenPicture(path);
    Exiv2::ExifData exif;
    exif["Exif.Image.Model"] = std::string("TestCam");
    // Orientation 6 is stored as a 16-bit value, the EXIF SHORT type. The job must keep it without
    // turning the pixels, as the size check below shows.
    exif["Exif.Image.Orientation"] = std::uint16_t(6);
    // These dimensions record the stored 40 x 30; the kept run expects 20 for the width, so the
    // job rewrites the value to match the new size.
    exif["Exif.Photo.PixelXDimension"] = std::uint32_t(40);
    exif["Exif.Photo.PixelYDimension"] = std::uint32_t(30);
    image->setExifData(exif);
    const QByteArray profile = PortraitPhotoProfile();
    // The profile's bytes go into an Exiv2 byte buffer, whose size is a long in this Exiv2
    // version.
    Exiv2::DataBuf profileData(reinterpret_cast<const Exiv2::byte *>(profile.constData()),
                               static_cast<long>(profile.size()));
    image->setIccProfile(profileData);
    image->writeMetadata();
}

// Returns an empty array when the file cannot be opened, instead of stopping the test here.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the same job twice on one source, kept first and then stripped. The order matters: the kept
// run's pixels become the reference that the stripped run must match.
TEST(OutputMetadata, KeptUnlessStrippedAndThePixelsStayTheSame)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WritePortraitPhoto(folder.filePath("portrait.jpg"));
    const QString output = folder.filePath("Output/portrait.jpg");

    QImage pixelsKept;
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "stripped");
        // A fresh host for each run, so the log and the settings start anew and LogAfterHeader
        // sees only this run.
        TFakeHost host;
        host.Folder = folder.path();
        host.Entries = host.Selected = QStringList{"portrait.jpg"};
        // With the default factor of 2, the stored 40 x 30 becomes 20 x 15.
        host.Settings.Mode = ResizeMode::DecreaseTimes; // factor 2: 20 x 15
        host.Settings.KeepMetadata = keep;
        TResizeJob job(host);
        ASSERT_EQ(job.RunBatchJob(), JobEnd::Finished);
        ASSERT_TRUE(host.LogAfterHeader().contains("File resized and saved as: " + output))
            << host.Log.join('\n').toStdString();

        const auto image = OpenPicture(output);
        const Exiv2::ExifData &exif = image->exifData();
        const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        const auto model = exif.findKey(Exiv2::ExifKey("Exif.Image.Model"));
        const auto width = exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension"));
        // Kept: orientation and model pass through unchanged, while the pixel width now reads 20,
        // the resized width.
        if (keep) {
            ASSERT_NE(orientation, exif.end());
            EXPECT_EQ(orientation->toLong(), 6);
            ASSERT_NE(model, exif.end());
            EXPECT_EQ(model->toString(), "TestCam");
            ASSERT_NE(width, exif.end());
            EXPECT_EQ(width->toLong(), 20);
            ASSERT_TRUE(image->iccProfileDefined());
            const Exiv2::DataBuf *profile = image->iccProfile();
            // The profile must match byte for byte, not only in colour space.
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(profile->pData_), profile->size_),
                      PortraitPhotoProfile());
        } else {
            // Stripped: no EXIF key at all and no ICC profile is left.
            EXPECT_TRUE(exif.empty());
            EXPECT_FALSE(image->iccProfileDefined());
        }

        const quarn::TJpegDecodeResult decoded = quarn::DecodeJpeg(ReadAll(output));
        ASSERT_TRUE(decoded.ErrorText.isEmpty());
        EXPECT_EQ(decoded.Image.size(), QSize(20, 15)); // stored size: the picture is not turned
        // The first pass stores its pixels; the second must decode to the same image, so the
        // metadata choice never changes the encoded pixels.
        if (keep)
            pixelsKept = decoded.Image;
        else
            EXPECT_EQ(decoded.Image, pixelsKept);
    }
}

} // namespace
} // namespace scalewise

#pragma GCC diagnostic pop
