// Loading a 24-megapixel photo and fitting it into a preview box:
//   BM_LoadPicture/jpeg, BM_LoadPicture/png    LoadGraphicByExt of a 6000 x 4000 picture
//   BM_ResizeToFit/<filter>                     ResizeBitmapToFit of it into 1200 x 800
//   BM_DecodeJpeg/<12|24>MP/<reused|fresh>      DecodeJpeg of a 4000 x 3000 or 6000 x 4000 JPEG
//                                               held in memory, with the picture buffer pool
//                                               reusing blocks or every picture in a fresh one
// The pictures and their files are made once, outside the timed loops.

#include "BenchSupport.h"
#include "JpegCodec.h"
#include "PictureBuffers.h"
#include "PictureLoading.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

using bench::PhotoLikePicture;

namespace {

constexpr int PhotoWidth = 6000;
constexpr int PhotoHeight = 4000;


struct TPhotoFiles {
    TPhotoFiles()
        : Picture(PhotoLikePicture(PhotoWidth, PhotoHeight)),
          Jpeg(Folder.filePath(QStringLiteral("photo.jpg"))),
          Png(Folder.filePath(QStringLiteral("photo.png")))
    {
        const quarn::TJpegEncodeResult encoded = quarn::EncodeJpeg(Picture, 90);
        QFile jpeg(Jpeg);
        if (!encoded.ErrorText.isEmpty() || !jpeg.open(QIODevice::WriteOnly) ||
            jpeg.write(encoded.Data) != encoded.Data.size())
            throw std::runtime_error("cannot write the JPEG photo");
        if (!QImageWriter(Png, "png").write(Picture))
            throw std::runtime_error("cannot write the PNG photo");
    }

    QTemporaryDir Folder;
    QImage Picture;
    QString Jpeg;
    QString Png;
};

const TPhotoFiles &PhotoFiles()
{
    static const TPhotoFiles files;
    return files;
}

void LoadPicture(benchmark::State &state, bool png)
{
    const QString path = png ? PhotoFiles().Png : PhotoFiles().Jpeg;
    for (auto _ : state) {
        quarn::TQuarnBitmap bitmap;
        const QString error = quarn::LoadGraphicByExt(path, bitmap);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        benchmark::DoNotOptimize(bitmap.constBits());
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(PhotoWidth) * PhotoHeight / 1e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void ResizeToFit(benchmark::State &state, int filterIndex)
{
    const QImage &source = PhotoFiles().Picture;
    for (auto _ : state) {
        state.PauseTiming();
        quarn::TQuarnBitmap bitmap = source.copy();
        state.ResumeTiming();
        const QString error = quarn::ResizeBitmapToFit(bitmap, 1200, 800, filterIndex);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        benchmark::DoNotOptimize(bitmap.constBits());
    }
}

// The JPEG files decoded by BM_DecodeJpeg, in memory: 12 and 24 megapixels at quality 90.
struct TDecodeSources {
    TDecodeSources()
        : Twelve(EncodedPhoto(PhotoLikePicture(4000, 3000))),
          TwentyFour(EncodedPhoto(PhotoFiles().Picture))
    {
    }

    static QByteArray EncodedPhoto(const QImage &picture)
    {
        quarn::TJpegEncodeResult encoded = quarn::EncodeJpeg(picture, 90);
        if (!encoded.ErrorText.isEmpty())
            throw std::runtime_error("cannot encode the JPEG photo");
        return std::move(encoded.Data);
    }

    QByteArray Twelve;
    QByteArray TwentyFour;
};

const TDecodeSources &DecodeSources()
{
    static const TDecodeSources sources;
    return sources;
}

// Decodes the same JPEG again and again. With reuse on, each picture lands in the block the
// previous one gave back; with it off, each gets a new block that the system maps and
// page-faults in afresh.
void DecodeJpegInMemory(benchmark::State &state, int megapixels, bool reuse)
{
    const QByteArray &jpeg = megapixels == 12 ? DecodeSources().Twelve : DecodeSources().TwentyFour;
    quarn::SetPictureBufferReuse(reuse);
    quarn::ReleaseIdlePictureBuffers();
    for (auto _ : state) {
        const quarn::TJpegDecodeResult decoded = quarn::DecodeJpeg(jpeg);
        if (!decoded.ErrorText.isEmpty()) {
            state.SkipWithError(qPrintable(decoded.ErrorText));
            break;
        }
        benchmark::DoNotOptimize(decoded.Image.constBits());
    }
    quarn::SetPictureBufferReuse(true);
    quarn::ReleaseIdlePictureBuffers();
    state.counters["Mpx/s"] = benchmark::Counter(double(megapixels),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

// Sortlane's filter order, the order of the filter index.
constexpr const char *SortlaneFilterNames[] = {"Box",      "Triangle", "Hermite", "Bell",
                                               "B-Spline", "Lanczos3", "Mitchell"};

const bool Registered = [] {
    benchmark::RegisterBenchmark("BM_LoadPicture/jpeg", LoadPicture, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LoadPicture/png", LoadPicture, true)->Unit(benchmark::kMillisecond);
    for (int index = 0; index < 7; ++index)
        benchmark::RegisterBenchmark((std::string("BM_ResizeToFit/") + SortlaneFilterNames[index]).c_str(),
                                     ResizeToFit, index)
            ->Unit(benchmark::kMillisecond);
    for (const int megapixels : {12, 24})
        for (const bool reuse : {true, false})
            benchmark::RegisterBenchmark(("BM_DecodeJpeg/" + std::to_string(megapixels) + "MP/" +
                                          (reuse ? "reused" : "fresh")).c_str(),
                                         DecodeJpegInMemory, megapixels, reuse)
                ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
