/*
 * Tests the pure helpers behind the resize window's controls: the roll-over of the factor boxes,
 * the 4:3 height, the file-size bar, the inputs each mode shows, the control texts and the
 * file-type list. Most tests walk a table of cases and print the case's reason or input when it
 * fails. Where limits matter, they are read from the settings keys returned by ScalewiseSetting,
 * so the tests follow the same ranges the settings file stores.
 */
#include "PictureSource.h"
#include "ResizeControls.h"
#include "ScalewiseSettings.h"

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <string_view>

using namespace scalewise;

// RollTenthsOver gets the boxes as they stand after a single spin, so Zecimal can be -1 or 10. It
// carries that into Round: for example {2, 10} becomes {3, 0}. At the ends 1.0 cannot fall, and
// 10.9 stepped up falls back to 10.0.
TEST(RollTenthsOver, StepsAcrossWholeNumbersWithinOneToTen)
{
    const struct {
        TFactorBoxes After;    // the boxes right after the user's step
        TFactorBoxes Expected; // what they must show
        // Printed with a failing case, so the message says which rule broke.
        const char *Why;
    } cases[] = {
        {{1, -1}, {1, 0}, "1.0 stepped down stays 1.0"},
        {{10, 10}, {10, 0}, "10.9 stepped up gives 10.0"},
        {{2, -1}, {1, 9}, "2.0 stepped down gives 1.9"},
        {{10, -1}, {9, 9}, "10.0 stepped down gives 9.9"},
        {{2, 10}, {3, 0}, "2.9 stepped up gives 3.0"},
        {{1, 10}, {2, 0}, "1.9 stepped up gives 2.0"},
        {{0, 0}, {0, 0}, "0.0 typed in stays for the factor check to refuse"},
        {{0, -1}, {1, 9}, "the whole part cannot go below 1"},
        {{2, 5}, {2, 5}, "an ordinary value is left alone"},
        {{1, 0}, {1, 0}, "1.0 itself is left alone"},
        {{10, 9}, {10, 9}, "10.9 itself is left alone"},
    };
    for (const auto &c : cases) {
        const TFactorBoxes result = RollTenthsOver(c.After);
        EXPECT_EQ(result.Round, c.Expected.Round) << c.Why;
        EXPECT_EQ(result.Zecimal, c.Expected.Zecimal) << c.Why;
    }
}

// Walks every Round and Zecimal pair inside the two keys' ranges, for both step directions, and
// checks that the result stays inside those ranges.
TEST(RollTenthsOver, EveryStepFromEveryFactorLandsOnAStoredFactor)
{
    // Whatever single step the user takes from a factor the boxes can show, the boxes end on
    // a factor of 1.0 ... 10.9 whose tenths digit fits the settings file.
    constexpr const quarn::TSettingKey &round = ScalewiseSetting("Settings", "spnRound");
    // Both references point into the settings key table, so a change to a stored range changes
    // this test too.
    constexpr const quarn::TSettingKey &zecimal = ScalewiseSetting("Settings", "spnZecimal");
    for (int whole = round.Minimum; whole <= round.Maximum; ++whole) {
        for (int tenths = zecimal.Minimum; tenths <= zecimal.Maximum; ++tenths) {
            for (const int step : {-1, 1}) {
                // tenths + step can leave the Zecimal range, for example 9 + 1 = 10, which is
                // exactly the input RollTenthsOver has to repair.
                const TFactorBoxes result = RollTenthsOver({whole, tenths + step});
                EXPECT_GE(result.Round, round.Minimum) << whole << "." << tenths << " " << step;
                EXPECT_LE(result.Round, round.Maximum) << whole << "." << tenths << " " << step;
                EXPECT_GE(result.Zecimal, zecimal.Minimum) << whole << "." << tenths << " " << step;
                EXPECT_LE(result.Zecimal, zecimal.Maximum) << whole << "." << tenths << " " << step;
                // The factor moves by one tenth, except at the two ends, where it stays or
                // (10.9 up) falls to 10.0.
                const int before = whole * 10 + tenths;
                // The factor counted in tenths: 2.9 gives 29 and 10.9 gives 109.
                const int after = result.Round * 10 + result.Zecimal;
                // Only steps that stay within 1.0 to 10.9 (10 to 109 tenths) must move by exactly
                // one. For example, 1.0 stepped down gives 9 and is checked only against the
                // ranges above.
                if (before + step >= 10 && before + step <= 109) {
                    EXPECT_EQ(after, before + step) << whole << "." << tenths << " " << step;
                }
            }
        }
    }
}

// FourThirdsHeight takes three quarters of the width, rounds halves to the even neighbour and then
// clamps to the given range. For example, 1366 gives 1024.5 and then 1024, while 30000 gives
// 22500, which clamps to the 20000 expected with HeightBox's maximum.
TEST(FourThirdsHeight, RoundsHalfToEvenThenKeepsTheHeightBoxRange)
{
    const struct {
        int Width, Minimum, Maximum, Expected;
    } cases[] = {
        {200, HeightBox.Minimum, HeightBox.Maximum, 150},
        {1366, HeightBox.Minimum, HeightBox.Maximum, 1024}, // 1024.5 goes to the even neighbour
        {11, HeightBox.Minimum, HeightBox.Maximum, 10},     // 8.25 gives 8, below the box
        {11, 1, 100, 8},
        {10, HeightBox.Minimum, HeightBox.Maximum, 10},     // 7.5 gives 8, below the box
        {10, 1, 100, 8},
        {1022, 1, 20000, 766},                              // 766.5 goes down to 766
        {1026, 1, 20000, 770},                              // 769.5 goes up to 770
        {20000, HeightBox.Minimum, HeightBox.Maximum, 15000},
        {30000, HeightBox.Minimum, HeightBox.Maximum, 20000},
    };
    // The width in the message identifies the failing row.
    for (const auto &c : cases)
        EXPECT_EQ(FourThirdsHeight(c.Width, c.Minimum, c.Maximum), c.Expected) << c.Width;
}

// Pins a few bar lengths exactly, then checks that the top quality fills the bar and that the
// length rises strictly from each quality to the next.
TEST(FileSizeIndicator, KnownQualitiesAndAFullBarAtTheTop)
{
    const struct {
        int Quality, Expected;
    } cases[] = {{5, 26}, {50, 120}, {74, 204}, {95, 296}, {15, 40}, {25, 58}};
    for (const auto &c : cases)
        EXPECT_EQ(FileSizeIndicator(c.Quality), c.Expected) << c.Quality;

    // The quality range comes from the trkQuality key, so the check covers every value the slider
    // can store.
    constexpr const quarn::TSettingKey &quality = ScalewiseSetting("Settings", "trkQuality");
    EXPECT_EQ(FileSizeIndicator(quality.Maximum), FileSizeIndicatorMaximum);
    // A strict less-than, so two neighbouring qualities with the same bar length fail too.
    for (int q = quality.Minimum; q < quality.Maximum; ++q)
        EXPECT_LT(FileSizeIndicator(q), FileSizeIndicator(q + 1)) << "the bar grows with quality " << q;
}

// The factor modes show only the factor group. SameSize shows the size group together with the
// distortion warning. SameWidth and SameHeight show only the single side box.
TEST(VisibilityOf, EachModeShowsItsOwnInputs)
{
    const struct {
        ResizeMode Mode;
        TModeVisibility Expected;
    } cases[] = {
        {ResizeMode::DecreaseTimes, {true, false, false, false}},
        {ResizeMode::IncreaseTimes, {true, false, false, false}},
        {ResizeMode::SameSize, {false, true, true, false}},
        {ResizeMode::SameWidth, {false, false, false, true}},
        {ResizeMode::SameHeight, {false, false, false, true}},
    };
    for (const auto &c : cases) {
        const TModeVisibility shown = VisibilityOf(c.Mode);
        // The mode's caption names the failing case in the message.
        const char *caption = ResizeModeInfo(c.Mode).Caption;
        EXPECT_EQ(shown.FactorGroup, c.Expected.FactorGroup) << caption;
        EXPECT_EQ(shown.SizeGroup, c.Expected.SizeGroup) << caption;
        EXPECT_EQ(shown.DistortionWarning, c.Expected.DistortionWarning) << caption;
        EXPECT_EQ(shown.SideBox, c.Expected.SideBox) << caption;
    }
}

TEST(ControlTexts, HintsBreakLinesWithLineFeedsOnly)
{
    // Tool-tips break at "\n"; a carriage return would show as a stray character.
    for (const TControlText &text : ControlTexts) {
        // The texts are C strings read as string_view, so find scans up to the terminating null.
        EXPECT_EQ(std::string_view(text.Hint).find('\r'), std::string_view::npos) << text.Control;
        EXPECT_EQ(std::string_view(text.Caption).find('\r'), std::string_view::npos) << text.Control;
    }
    for (const TResizeModeInfo &mode : ResizeModes)
        EXPECT_EQ(std::string_view(mode.Hint).find('\r'), std::string_view::npos) << mode.Caption;

    // Each control name is checked before it is inserted, so the second occurrence of a name is
    // the one reported.
    QSet<QString> controls;
    for (const TControlText &text : ControlTexts) {
        EXPECT_FALSE(controls.contains(QString::fromLatin1(text.Control))) << "listed twice: " << text.Control;
        controls.insert(QString::fromLatin1(text.Control));
    }
}

// Compares whole hints character for character, so every "\n" and "\n\n" break, every space and
// every spelling must stay as written.
TEST(ControlTexts, MultiLineHintsKeepEveryOtherCharacter)
{
    const struct {
        const char *Hint;
        const char *Expected;
    } cases[] = {
        {ControlText("chkOverwrite").Hint,
         "If this is NOT checked the program will not overwrite the images already existent in the output "
         "folder.\nRecommended: Checked"},
        {ControlText("lblQualityCaption").Hint,
         "Recommended: 75-95.\n\nFor best image quality we recommend you to set this to 90-95. If you want "
         "small files (for\nexample to send them over a slow internet connection) and you accept a little "
         "bit lower\nimage quality set this to 75-80. The higher image quality, the higher file size."},
        {ControlText("btnSetFourThirds").Hint,
         "Set 4/3 aspect ratio.\nMost computer screen and digital cameras uses this aspect ration."},
        {ResizeModeInfo(ResizeMode::SameHeight).Hint,
         "This will make all output images to have the same height\nYou must specify the height (in "
         "pixels) in the blue box."},
        {ControlText("actResize").Hint, "Start the resizing process. \nOnly the pictures selected will be processed."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(std::string_view(c.Hint), std::string_view(c.Expected));
    // Single-line texts are pinned too, including the caption in capitals.
    EXPECT_EQ(std::string_view(ControlText("lblDistorted").Caption), "IMAGE MAY GET DISTORTED");
    EXPECT_EQ(std::string_view(ControlText("grpSize").Hint), "Size (in pixels)");
    EXPECT_EQ(std::string_view(ControlText("spnWH").Hint), "(in pixels)");
}

// The first row covers all supported pictures, and its mask orders the extensions differently from
// the JPEG row's mask. PictureMask builds each ";"-joined mask from a row's Type.
TEST(FileTypeList, CaptionsAndMasksFromTheOneExtensionTable)
{
    const struct {
        const char *Caption;
        const char *Mask;
    } expected[] = {
        {"Show all supported pictures (jpeg, jpg, gif, png, bmp)", "*.jp;*.jpeg;*.jpg;*.gif;*.bmp;*.png"},
        {"JPEG", "*.jpeg;*.jpg;*.jp"},
        {"BITMAP", "*.bmp"},
        {"PNG", "*.png"},
        {"GIF", "*.gif"},
    };
    // Checked first and as fatal, so indexing expected by the list's positions stays inside the
    // array.
    ASSERT_EQ(std::size(expected), FileTypeList.size());
    for (std::size_t at = 0; at < FileTypeList.size(); ++at) {
        EXPECT_EQ(std::string_view(FileTypeList[at].Caption), expected[at].Caption);
        EXPECT_EQ(PictureMask(FileTypeList[at].Type), QString::fromLatin1(expected[at].Mask)) << expected[at].Caption;
    }
}

// The cases show that the match ignores case (a.JPEG, a.Png) and looks at the last suffix only
// (a.png.txt). A name without a dot is refused, and ".jp" is refused even though the JPEG mask
// lists it.
TEST(FileTypeList, ListedButNotDecodedExtensions)
{
    // ".jp" is listed with the JPEG pictures but never decoded; other names are not listed.
    const struct {
        const char *Name;
        bool Decodable;
    } cases[] = {
        {"a.jpg", true}, {"a.JPEG", true}, {"a.Png", true}, {"a.bmp", true}, {"a.gif", true},
        {"a.jp", false}, {"a.jpe", false}, {"a.tif", false}, {"jpg", false}, {"a.png.txt", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HasDecodableExtension(QString::fromLatin1(c.Name)), c.Decodable) << c.Name;
}
