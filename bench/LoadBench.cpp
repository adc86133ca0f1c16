// Loading a 24-megapixel photo and fitting it into a preview box:
//   BM_LoadPicture/jpeg, BM_LoadPicture/png    LoadGraphicByExt of a 6000 x 4000 picture
//   BM_ResizeToFit/<filter>                     ResizeBitmapToFit of it into 1200 x 800
// The picture and its two files are made once, outside the timed loops.

#include "BenchSupport.h"
#include "JpegCodec.h"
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
    return true;
}();

} // namespace
