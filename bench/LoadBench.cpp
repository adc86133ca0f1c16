// Loading a 24-megapixel photo and fitting it into a preview box:
//   BM_LoadPicture/jpeg, BM_LoadPicture/png    LoadGraphicByExt of a 6000 x 4000 picture
//   BM_ResizeToFit/<filter>                     ResizeBitmapToFit of it into 1200 x 800
// The picture and its two files are made once, outside the timed loops.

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

namespace {

constexpr int PhotoWidth = 6000;
constexpr int PhotoHeight = 4000;

// Smooth colour gradients under a soft vignette, a few hard-edged shapes and sensor-like noise;
// the same every run.
QImage PhotoLikePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    std::mt19937 generator(20240612u);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        const float v = float(y) / float(height);
        for (int x = 0; x < width; ++x) {
            const float u = float(x) / float(width);
            const float vignette = 1.0f - 0.5f * ((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
            float blue = 70.0f + 140.0f * v;
            float green = 100.0f + 70.0f * std::sin(5.0f * u + 3.0f * v);
            float red = 110.0f + 110.0f * u * (1.0f - v);
            const float dx = u - 0.65f, dy = v - 0.4f;
            if (dx * dx + dy * dy < 0.015f)
                blue = green = red = 235.0f;
            if (v > 0.7f && v < 0.78f && (x / 9) % 2 == 0)
                blue = green = red = 20.0f;
            const float channels[3] = {blue, green, red};
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = uchar(std::clamp(channels[c] * vignette + noise(generator), 0.0f, 255.0f));
        }
    }
    return image;
}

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
