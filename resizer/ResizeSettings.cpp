/*
 * Turns a resize job's settings into a factor, a target size for each picture and the output file
 * names. ResizeFactor reads the factor from the whole-part and tenths boxes, and ComputeTargetSize
 * applies it, or the fixed sides, according to the chosen mode. Every side computed from a real
 * number goes through SideFromReal, so it is rounded half to even and held within a finite range.
 * OutputPath and OutputPathCandidate build names from the output folder and the picture's name,
 * adding a filter name taken through EffectiveFilterIndex, so any stored index still names a table
 * entry.
 */
#include "ResizeSettings.h"

#include "BasicRoutines.h"
#include "Resampler.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace scalewise {

double ResizeFactor(const TResizeSettings &settings)
{
    // Two zero boxes give 1.0 instead of 0, so the division in DecreaseTimes never divides by
    // zero.
    if (settings.Round == 0 && settings.Zecimal == 0)
        return 1.0;
    // Example: Round 2 and Zecimal 5 give 2.5; Round 0 and Zecimal 3 give 0.3.
    return settings.Round + settings.Zecimal / 10.0;
}

bool IsFactorValid(const TResizeSettings &settings)
{
    const bool usesFactor = settings.Mode == ResizeMode::DecreaseTimes ||
                            settings.Mode == ResizeMode::IncreaseTimes;
    // Modes that ignore the factor always pass; Round 1 with Zecimal 0 gives exactly 1.0, which
    // fails because a factor must be above 1.
    return !usesFactor || ResizeFactor(settings) > 1.0;
}

double RoundHalfEven(double value)
{
    // The default floating-point rounding mode is to nearest with ties to even.
    return std::nearbyint(value);
}

namespace {

// Sides far beyond any picture are held at a bound that still reads as "too large".
long long SideFromReal(double value)
{
    constexpr double Bound = 1e15;
    // NaN is checked before the clamp because std::clamp passes NaN through, and a NaN cast to an
    // integer is undefined.
    if (std::isnan(value))
        return 0;
    // The clamp keeps the cast within long long's range; rounding ties to even turns 2.5 into 2
    // and 3.5 into 4.
    return static_cast<long long>(RoundHalfEven(std::clamp(value, -Bound, Bound)));
}

} // namespace

std::optional<TTargetSize> ComputeTargetSize(const TResizeSettings &settings, int width,
                                             int height)
{
    if (!settings.Mode)
        return std::nullopt;
    const double x = ResizeFactor(settings);
    const double w = width;
    const double h = height;
    switch (*settings.Mode) {
    case ResizeMode::IncreaseTimes:
        // Example: a 640 x 480 picture at x 2.5 gives 1600 x 1200.
        return TTargetSize{SideFromReal(w * x), SideFromReal(h * x)};
    case ResizeMode::DecreaseTimes:
        // Example: a 640 x 480 picture at x 2.5 gives 256 x 192.
        return TTargetSize{SideFromReal(w / x), SideFromReal(h / x)};
    case ResizeMode::SameSize:
        // The picture's own size is ignored, so its proportions may change.
        return TTargetSize{settings.Width, settings.Height};
    case ResizeMode::SameWidth: {
        // Example: with an 800 x 600 picture and WH 600, aspect is about 1.333 and the height is
        // 450. A height of 0 gives an infinite aspect and a height of 0; 0 x 0 gives NaN and a
        // height of 0.
        const double aspect = w / h;
        return TTargetSize{settings.WH, SideFromReal(settings.WH / aspect)};
    }
    case ResizeMode::SameHeight: {
        // Example: with an 800 x 600 picture and WH 600, aspect is 0.75 and the width is 800.
        const double aspect = h / w;
        return TTargetSize{SideFromReal(settings.WH / aspect), settings.WH};
    }
    }
    // Reached only when Mode holds a value outside the enumerators.
    return std::nullopt;
}

int EffectiveFilterIndex(const TResizeSettings &settings)
{
    const int count = static_cast<int>(quarn::FilterTable.size());
    // An index outside 0 to the table size minus one falls back to the default, never to the
    // nearest entry.
    return settings.FilterIndex >= 0 && settings.FilterIndex < count ? settings.FilterIndex
                                                                     : DefaultFilterIndex;
}

namespace {

QString FilterNameSuffix(const TResizeSettings &settings)
{
    // With the option off, the name gets nothing added.
    if (!settings.AddFilterName)
        return {};
    return u' ' + QString::fromLatin1(quarn::FilterTable[EffectiveFilterIndex(settings)].Name);
}

} // namespace

QString OutputPath(const QString &outputFolder, const QString &picturePath,
                   const TResizeSettings &settings)
{
    return outputFolder + quarn::FileNameNoExt(picturePath) + FilterNameSuffix(settings) +
           QStringLiteral(".jpg");
}

QString OutputPathCandidate(const QString &outputFolder, const QString &picturePath,
                            const TResizeSettings &settings, int attempt)
{
    if (attempt <= 0)
        return OutputPath(outputFolder, picturePath, settings);
    // Unlike OutputPath, this keeps the picture's own extension in the name.
    QString path = outputFolder + QFileInfo(picturePath).fileName() + FilterNameSuffix(settings);
    // Attempt 1 gets no number; attempt 2 adds " (2)".
    if (attempt >= 2)
        path += QStringLiteral(" (%1)").arg(attempt);
    return path + QStringLiteral(".jpg");
}

} // namespace scalewise
