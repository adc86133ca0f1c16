#pragma once

// What the benchmarks share: a photo-like test picture and an application for the widgets.

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace bench {

// Smooth colour gradients under a soft vignette, a few hard-edged shapes and sensor-like noise;
// the same every run.
inline QImage PhotoLikePicture(int width, int height, unsigned seed = 20240612u)
{
    QImage image(width, height, QImage::Format_BGR888);
    std::mt19937 generator(seed);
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

// The widgets need an application. Each widget benchmark makes its own and ends it before it
// returns, while every Qt part it used is still there to be shut down; an application left to
// the end of the program would be destroyed after parts of Qt it relies on. The offscreen
// platform is used unless another is asked for.
class TApplicationScope {
public:
    TApplicationScope()
    {
        if (QCoreApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        FApplication = std::make_unique<QApplication>(FArgumentCount, FArguments);
    }

    // False when some other part of the program made an application without widgets.
    bool Usable() const { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

private:
    int FArgumentCount = 1;
    char FName[11] = "benchmarks";
    char *FArguments[2] = {FName, nullptr};
    std::unique_ptr<QApplication> FApplication;
};

} // namespace bench
