#pragma once

// The reactions of the resize controls as plain functions, and the texts those controls show:
// the window wires its boxes, buttons and labels to these, so every rule can be checked without
// a window. Hints are tool-tips, whose lines break at "\n".

#include "PictureSource.h"
#include "ResizeSettings.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace scalewise {

// ---- The factor boxes ---------------------------------------------------------------------------

// The whole-part box (spnRound) and the tenths box (spnZecimal).
struct TFactorBoxes {
    int Round;
    int Zecimal;
};

inline bool operator==(const TFactorBoxes &left, const TFactorBoxes &right)
{
    return left.Round == right.Round && left.Zecimal == right.Zecimal;
}

// The values both boxes take after the user stepped or typed the tenths box: a tenth below 0
// borrows from the whole part and 10 tenths carry into it, so the factor steps by 0.1 across
// whole numbers; the factor never steps below 1.0 and the whole part stays within 1 ... 10.
// Any other pair is returned unchanged.
TFactorBoxes RollTenthsOver(TFactorBoxes boxes);

// ---- The same-size boxes ------------------------------------------------------------------------

// The "Set 4/3" height for `width`: width / (4/3) rounded half to even, then held within
// minimum ... maximum (the height box's range).
int FourThirdsHeight(int width, int minimum, int maximum);

// ---- Quality ------------------------------------------------------------------------------------

// The rough file-size indicator for JPEG quality `quality`: q · (q / 50 + 1) rounded half to
// even, plus 20. The range 5 ... 95 gives 26 ... 296.
int FileSizeIndicator(int quality);
inline constexpr int FileSizeIndicatorMaximum = 296;

// The track bar's tick spacing and the range it shows highlighted.
inline constexpr int QualityTickInterval = 10;
inline constexpr int QualityHighlightFirst = 70;
inline constexpr int QualityHighlightLast = 90;

// ---- Mode visibility ----------------------------------------------------------------------------

// Which inputs a mode shows: the "x:" factor group, the "Output image size:" group, the
// distortion warning label and the fixed-side box spnWH.
struct TModeVisibility {
    bool FactorGroup;
    bool SizeGroup;
    bool DistortionWarning;
    bool SideBox;
};

inline bool operator==(const TModeVisibility &left, const TModeVisibility &right)
{
    return left.FactorGroup == right.FactorGroup && left.SizeGroup == right.SizeGroup &&
           left.DistortionWarning == right.DistortionWarning && left.SideBox == right.SideBox;
}

TModeVisibility VisibilityOf(ResizeMode mode);

// ---- Control texts ------------------------------------------------------------------------------

struct TControlText {
    const char *Control; // the control's object name
    const char *Caption; // empty when the control shows no caption of its own
    const char *Hint;    // empty when it has no hint
};

// The captions and hints of the resize controls, the job actions and the "Image" settings.
// Mode captions and hints are in ResizeModes.
inline constexpr TControlText ControlTexts[] = {
    {"grpModes", "I want to:", ""},
    {"grpFactor", "x:", ""},
    {"lblFactorPoint", ".", ""},
    {"spnRound", "", "How many times you want to increase/decrease the image"},
    {"spnZecimal", "", "How many times you want to increase/decrease the image"},
    {"grpSize", "Output image size:", "Size (in pixels)"},
    {"lblSizeTimes", " x ", ""},
    {"btnSetFourThirds", "Set 4/3",
     "Set 4/3 aspect ratio.\nMost computer screen and digital cameras uses this aspect ration."},
    {"lblDistorted", "IMAGE MAY GET DISTORTED",
     "In this mode, the aspect ratio of some images may be broken after resize."},
    {"spnWH", "", "(in pixels)"},
    {"lblQualityCaption", "Quality for the output images:",
     "Recommended: 75-95.\n\nFor best image quality we recommend you to set this to 90-95. If you "
     "want small files (for\nexample to send them over a slow internet connection) and you accept "
     "a little bit lower\nimage quality set this to 75-80. The higher image quality, the higher "
     "file size."},
    // The designed caption, replaced by the quality's number as soon as the quality is known.
    {"lblQuality", "JPEG quality", ""},
    {"lblFileSize", "Approximate file size (in KB):", "This is an inaccurate approximation."},
    {"actResize", "Resize selected",
     "Start the resizing process. \nOnly the pictures selected will be processed."},
    {"actAbort", "Abort", "Stop the batch resize process"},
    {"cmbResampleQ", "Resampling quality:",
     "Choose the filter for the resampling process.\nIf you don't understand this, leave it to its "
     "default state or experiment with different values (don't worry, you won't break nothing)."
     "\nFilters like B-Spline and Mitchell are better (it will give better image quality) but are "
     "also slower (it will take more time to convert many images).\nBox is the worst filter but "
     "is also the fastest.\n\nWe recommend B-Spline and Mitchell."},
    {"chkProtect", "Protect against invalid images",
     "If the image is higher than 10000 pixels than your computer may not\nhave enough memory to "
     "process it or it may be corrupt.\nIf this checkbox is checked, the program will ignore such "
     "huge images."},
    {"chkPreview", "Show preview panel",
     "Show the current processed image in a small preview window. This will slow down the program "
     "with about 5%."},
    {"chkAddFltName", "Add filter name at the image name",
     "Append the name of the filter used at the end of the resulted file's name.\nVery useful for "
     "comparing filters' quality."},
    {"chkOverwrite", "Overwrite existen images",
     "If this is NOT checked the program will not overwrite the images already existent in the "
     "output folder.\nRecommended: Checked"},
    {"chkKeepMetadata", "Keep metadata",
     "Copies the EXIF data (camera, date, orientation) and the colour profile of each picture into "
     "its resized copy."},
    {"chkSounds", "Use sounds", "Make a sond on 'COPY' event"},
    {"cmbFileType", "", "Select which type of pictures you want to process"},
};

// The texts of `control`, looked up while compiling: a control the table lacks does not
// compile.
consteval const TControlText &ControlText(std::string_view control)
{
    for (const TControlText &text : ControlTexts) {
        if (control == text.Control)
            return text;
    }
    throw std::logic_error("no texts for this control");
}

// ---- File-type list -----------------------------------------------------------------------------

struct TFileTypeEntry {
    const char *Caption;
    std::optional<PictureType> Type; // empty: every picture Scalewise lists
};

// In list order; the first is selected at start. Each entry's mask is PictureMask(Type).
inline constexpr std::array<TFileTypeEntry, 5> FileTypeList = {{
    {"Show all supported pictures (jpeg, jpg, gif, png, bmp)", std::nullopt},
    {"JPEG", PictureType::Jpeg},
    {"BITMAP", PictureType::Bitmap},
    {"PNG", PictureType::Png},
    {"GIF", PictureType::Gif},
}};

} // namespace scalewise
