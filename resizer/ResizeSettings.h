#pragma once

// The settings a resize job reads, and the rules that turn them into a factor, a target size
// and an output file name. Plain values: the window and the command line both fill them.

#include "ScalewiseSettings.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace scalewise {

enum class ResizeMode { DecreaseTimes, IncreaseTimes, SameSize, SameWidth, SameHeight };

struct TResizeModeInfo {
    ResizeMode Mode;
    const char *Caption;
    // The radio button's tool-tip; lines break at "\n".
    const char *Hint;
    const char *CommandLineName;
    // The radio button's key in the settings file.
    const char *SettingKey;
};

// In their on-screen order.
inline constexpr std::array<TResizeModeInfo, 5> ResizeModes = {{
    {ResizeMode::DecreaseTimes, "Decrease image size x times",
     "This will make each output image x times smaller.", "decrease", "radXDecrease"},
    {ResizeMode::IncreaseTimes, "Increase image size x times (magnify)",
     "This will magnify each output image x times.", "increase", "radXIncrease"},
    {ResizeMode::SameSize, "Make all images of the same width and height",
     "This will make all output images to have the same width and height.\n"
     "You must specify the width and height in the red box.\n"
     "You may distort your images if they have a ratio different from the one choused.",
     "same-size", "radSameSize"},
    {ResizeMode::SameWidth, "Make all images of the same width:",
     "This will make all output images to have the same width.\n"
     "You must specify the width (in pixels) in the blue box.",
     "same-width", "radSameWidth"},
    {ResizeMode::SameHeight, "Make all images of the same height:",
     "This will make all output images to have the same height\n"
     "You must specify the height (in pixels) in the blue box.",
     "same-height", "radSameHeight"},
}};

// The row of `mode` in ResizeModes.
constexpr const TResizeModeInfo &ResizeModeInfo(ResizeMode mode)
{
    return ResizeModes[static_cast<std::size_t>(mode)];
}

static_assert(
    [] {
        for (std::size_t at = 0; at < ResizeModes.size(); ++at) {
            if (static_cast<std::size_t>(ResizeModes[at].Mode) != at)
                return false;
        }
        return true;
    }(),
    "ResizeModes lists the modes in the order of their enumeration");

// The mode a settings file without mode keys gives: the mode keys' defaults applied in the
// order they are stored, the last one that is on winning.
consteval std::optional<ResizeMode> DefaultResizeMode()
{
    std::optional<ResizeMode> mode;
    for (const quarn::TSettingKey &row : ScalewiseSettingKeys) {
        for (const TResizeModeInfo &info : ResizeModes) {
            if (std::string_view(row.Key) == info.SettingKey && row.Default != 0)
                mode = info.Mode;
        }
    }
    return mode;
}

inline constexpr int DefaultFilterIndex = ScalewiseSetting("Settings", "cmbResampleQ").Default;
inline constexpr int MinimumQuality = ScalewiseSetting("Settings", "trkQuality").Minimum;
inline constexpr int MaximumQuality = ScalewiseSetting("Settings", "trkQuality").Maximum;
inline constexpr int HugePictureSide = 10000;
// The largest side a JPEG file can hold (libjpeg's limit).
inline constexpr int MaximumJpegSide = 65500;

// A fresh value holds the defaults of the settings table.
struct TResizeSettings {
    // Empty only when a hand-edited settings file turned every mode off.
    std::optional<ResizeMode> Mode = DefaultResizeMode();
    int Round = ScalewiseSetting("Settings", "spnRound").Default;     // whole part of the factor
    int Zecimal = ScalewiseSetting("Settings", "spnZecimal").Default; // tenths of the factor
    int Width = ScalewiseSetting("Settings", "spnWidth").Default;
    int Height = HeightBox.Default;
    int WH = ScalewiseSetting("Settings", "spnWH").Default;           // the fixed side
    int FilterIndex = DefaultFilterIndex;
    int Quality = ScalewiseSetting("Settings", "trkQuality").Default;
    bool ShowPreview = ScalewiseSetting("Settings", "chkPreview").Default != 0;
    bool Protect = ScalewiseSetting("Settings", "chkProtect").Default != 0;
    // "Add filter name at the image name" is not stored and starts off.
    bool AddFilterName = false;
    bool Overwrite = ScalewiseSetting("Settings", "chkOverwrite").Default != 0;
    // The source's EXIF data and colour profile go into the output.
    bool KeepMetadata = true;

    // Work prepared for one set of settings is used only when the settings are still the same.
    bool operator==(const TResizeSettings &) const = default;
};

// The settings a job uses when nothing is stored or given.
inline TResizeSettings DefaultResizeSettings()
{
    return TResizeSettings{};
}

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

// The output names a picture may take, tried in turn when a name is already used by an
// earlier picture of the same job: `attempt` 0 is OutputPath; 1 keeps the picture's own
// extension ("photo.png" gives "photo.png.jpg"); 2 and on add " (2)", " (3)" ... after it.
QString OutputPathCandidate(const QString &outputFolder, const QString &picturePath,
                            const TResizeSettings &settings, int attempt);

// The filter index made valid: an index outside the table falls back to "B-Spline".
int EffectiveFilterIndex(const TResizeSettings &settings);

} // namespace scalewise
