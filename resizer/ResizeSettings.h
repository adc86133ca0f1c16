#pragma once

// The settings a resize job reads, and the rules that turn them into a factor, a target size
// and an output file name. Plain values: the window and the command line both fill them.

#include <QString>

#include <array>
#include <optional>

namespace scalewise {

enum class ResizeMode { DecreaseTimes, IncreaseTimes, SameSize, SameWidth, SameHeight };

struct TResizeModeInfo {
    ResizeMode Mode;
    const char *Caption;
    const char *CommandLineName;
};

// In their on-screen order.
inline constexpr std::array<TResizeModeInfo, 5> ResizeModes = {{
    {ResizeMode::DecreaseTimes, "Decrease image size x times", "decrease"},
    {ResizeMode::IncreaseTimes, "Increase image size x times (magnify)", "increase"},
    {ResizeMode::SameSize, "Make all images of the same width and height", "same-size"},
    {ResizeMode::SameWidth, "Make all images of the same width:", "same-width"},
    {ResizeMode::SameHeight, "Make all images of the same height:", "same-height"},
}};

inline constexpr int DefaultFilterIndex = 6; // "B-Spline"
inline constexpr int MinimumQuality = 5;
inline constexpr int MaximumQuality = 95;
inline constexpr int HugePictureSide = 10000;
// The largest side a JPEG file can hold (libjpeg's limit).
inline constexpr int MaximumJpegSide = 65500;

struct TResizeSettings {
    // Empty only when a hand-edited settings file turned every mode off.
    std::optional<ResizeMode> Mode = ResizeMode::DecreaseTimes;
    int Round = 2;      // spnRound, whole part of the factor
    int Zecimal = 0;    // spnZecimal, tenths of the factor
    int Width = 200;    // spnWidth
    int Height = 10;    // spnHeight
    int WH = 600;       // spnWH, the fixed side
    int FilterIndex = DefaultFilterIndex;
    int Quality = 74;   // trkQuality
    bool ShowPreview = true;
    bool Protect = true;
    bool AddFilterName = false;
    bool Overwrite = true;
};

// The factor x: 1.0 when both boxes are 0, otherwise whole part + tenths / 10.
double ResizeFactor(const TResizeSettings &settings);

// True when the mode does not use the factor, or the factor is above 1.
bool IsFactorValid(const TResizeSettings &settings);

// Sides may come out below 1 or very large; the caller decides what to do with them.
struct TTargetSize {
    long long Width = 0;
    long long Height = 0;
};

// The size a W x H picture is resized to; empty when no mode is chosen.
std::optional<TTargetSize> ComputeTargetSize(const TResizeSettings &settings, int width,
                                             int height);

// Nearest integer, halves to the even neighbour.
double RoundHalfEven(double value);

// Output folder + name without its last extension (+ " " + filter name) + ".jpg".
QString OutputPath(const QString &outputFolder, const QString &picturePath,
                   const TResizeSettings &settings);

// The filter index made valid: an index outside the table falls back to "B-Spline".
int EffectiveFilterIndex(const TResizeSettings &settings);

} // namespace scalewise
