/*
 * Checks the pure resizing rules without any window: how the whole part and tenths make a factor
 * and which factors the times modes accept, the text of the refusal, the target size each mode
 * computes with halves rounded to even, and how output paths and their numbered fallbacks are
 * built. Each test walks a table of cases and streams the inputs on failure, so the failing row
 * can be told apart. Settings fills only the mode and factor fields; every other field keeps the
 * type's own default.
 */
#include "ResizeJob.h"
#include "ResizeSettings.h"

#include <gtest/gtest.h>

using namespace scalewise;

namespace {

// Round 2 with Zecimal 0 is the factor 2.0 that most cases below rely on.
TResizeSettings Settings(ResizeMode mode, int round = 2, int zecimal = 0)
{
    TResizeSettings settings;
    settings.Mode = mode;
    settings.Round = round;
    settings.Zecimal = zecimal;
    return settings;
}

} // namespace

TEST(ResizeFactor, WholePartPlusTenths)
{
    // The factor is the whole part plus one tenth per Zecimal step, so {1, -1} gives 1 - 0.1 =
    // 0.9. Only factors above 1 are accepted, 1.0 itself included among the refused ones, and
    // Increase follows the same rule as Decrease.
    const struct {
        int Round, Zecimal;
        double Factor;
        bool ValidForDecrease;
    } cases[] = {
        {2, 0, 2.0, true}, {2, 5, 2.5, true}, {1, 1, 1.1, true}, {1, 0, 1.0, false},
        {0, 0, 1.0, false}, {0, 9, 0.9, false}, {10, 9, 10.9, true}, {1, -1, 0.9, false},
    };
    for (const auto &c : cases) {
        const TResizeSettings decrease = Settings(ResizeMode::DecreaseTimes, c.Round, c.Zecimal);
        EXPECT_DOUBLE_EQ(ResizeFactor(decrease), c.Factor) << c.Round << "." << c.Zecimal;
        EXPECT_EQ(IsFactorValid(decrease), c.ValidForDecrease) << c.Round << "." << c.Zecimal;
        EXPECT_EQ(IsFactorValid(Settings(ResizeMode::IncreaseTimes, c.Round, c.Zecimal)), c.ValidForDecrease);
        // The other modes do not use the factor.
        EXPECT_TRUE(IsFactorValid(Settings(ResizeMode::SameWidth, c.Round, c.Zecimal)));
    }
}

TEST(ResizeFactor, RefusalMessageShowsTheFactorCut)
{
    // The factor in brackets is printed without trailing zeros, so 1.0 shows as (1) and 0.9 as
    // (0.9); the two lines are split by CR LF.
    EXPECT_EQ(TResizeJob::InvalidFactorMessage(1.0),
              QStringLiteral("Invalid \"x\" factor! (1)\r\nPlease choose a resize factor higher than 1."));
    EXPECT_EQ(TResizeJob::InvalidFactorMessage(0.9),
              QStringLiteral("Invalid \"x\" factor! (0.9)\r\nPlease choose a resize factor higher than 1."));
}

TEST(ComputeTargetSize, EveryModeWithHalvesToEven)
{
    // Worked rows: 1024/2.5 = 409.6 -> 410 and 768/2.5 = 307.2 -> 307; 1024*1.1 = 1126.4 -> 1126
    // and 768*1.1 = 844.8 -> 845. SameWidth 600 keeps the ratio, 768*600/1024 = 450, and
    // SameHeight 600 gives 1024*600/768 = 800. Factor 10.9 on 3x3 gives 0.275 -> 0, and the
    // 10000x1 strip gives a height of 0.01 -> 0.
    const struct {
        ResizeMode Mode;
        int Round, Zecimal, WH;
        int W, H;
        long long ExpectedW, ExpectedH;
    } cases[] = {
        {ResizeMode::DecreaseTimes, 2, 5, 600, 1024, 768, 410, 307},
        {ResizeMode::IncreaseTimes, 2, 5, 600, 1024, 768, 2560, 1920},
        {ResizeMode::IncreaseTimes, 1, 1, 600, 1024, 768, 1126, 845},
        {ResizeMode::DecreaseTimes, 2, 0, 600, 5, 3, 2, 2},       // 2.5 -> 2, 1.5 -> 2
        {ResizeMode::DecreaseTimes, 2, 0, 600, 7, 9, 4, 4},       // 3.5 -> 4, 4.5 -> 4
        {ResizeMode::SameWidth, 2, 0, 600, 1024, 768, 600, 450},
        {ResizeMode::SameHeight, 2, 0, 600, 1024, 768, 800, 600},
        {ResizeMode::SameWidth, 2, 0, 0, 1024, 768, 0, 0},
        {ResizeMode::SameHeight, 2, 0, -30, 100, 100, -30, -30},
        {ResizeMode::DecreaseTimes, 10, 9, 600, 3, 3, 0, 0},
        {ResizeMode::SameWidth, 2, 0, 100, 10000, 1, 100, 0},  // very elongated
    };
    for (const auto &c : cases) {
        TResizeSettings settings = Settings(c.Mode, c.Round, c.Zecimal);
        settings.WH = c.WH;
        // Every mode in the table yields a size, even when a side comes out as zero or negative.
        const auto size = ComputeTargetSize(settings, c.W, c.H);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->Width, c.ExpectedW) << static_cast<int>(c.Mode) << " " << c.W << "x" << c.H;
        EXPECT_EQ(size->Height, c.ExpectedH) << static_cast<int>(c.Mode) << " " << c.W << "x" << c.H;
    }
}

TEST(ComputeTargetSize, SameSizeIgnoresTheAspectRatioAndNoModeGivesNothing)
{
    TResizeSettings settings = Settings(ResizeMode::SameSize);
    settings.Width = 320;
    settings.Height = 10;
    // SameSize takes Width and Height as given, so 320x10 from a 4:3 picture is not adjusted.
    const auto size = ComputeTargetSize(settings, 1024, 768);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->Width, 320);
    EXPECT_EQ(size->Height, 10);

    // With no mode set there is nothing to compute, which the empty optional reports.
    settings.Mode.reset();
    EXPECT_FALSE(ComputeTargetSize(settings, 1024, 768).has_value());
}

TEST(OutputPath, NameWithoutExtensionOptionalFilterAndLowerCaseJpg)
{
    // The name keeps everything before the last dot (photo.final.jpeg -> photo.final), the filter
    // name follows after a space when asked for, and the extension is always .jpg in lower case.
    // Index 4 names Lanczos3 and 6 B-Spline; 42 lies outside the filter list and falls back to
    // B-Spline.
    const struct {
        const char *Picture;
        bool AddFilterName;
        int Filter;
        const char *Expected;
    } cases[] = {
        {"/p/Beach.PNG", true, 4, "/p/Output/Beach Lanczos3.jpg"},
        {"/p/Beach.PNG", false, 4, "/p/Output/Beach.jpg"},
        {"/p/photo.final.jpeg", false, 6, "/p/Output/photo.final.jpg"},
        {"/p/a.gif", true, 6, "/p/Output/a B-Spline.jpg"},
        {"/p/a.gif", true, 42, "/p/Output/a B-Spline.jpg"},  // an invalid index falls back
    };
    for (const auto &c : cases) {
        TResizeSettings settings;
        settings.AddFilterName = c.AddFilterName;
        settings.FilterIndex = c.Filter;
        EXPECT_EQ(OutputPath(QStringLiteral("/p/Output/"), QString::fromUtf8(c.Picture), settings),
                  QString::fromUtf8(c.Expected));
    }
}

TEST(OutputPath, CandidatesKeepThePicturesOwnExtensionThenNumber)
{
    // Attempt 0 is the plain OutputPath name, attempt 1 keeps the picture's full file name with
    // its own extension, and from attempt 2 on the number follows in brackets after any filter
    // name. A name without an extension makes attempt 1 equal to attempt 0, and
    // default-constructed settings name B-Spline.
    const struct {
        const char *Picture;
        bool AddFilterName;
        int Attempt;
        const char *Expected;
    } cases[] = {
        {"/p/photo.png", false, 0, "/p/Output/photo.jpg"},
        {"/p/photo.png", false, 1, "/p/Output/photo.png.jpg"},
        {"/p/photo.png", false, 2, "/p/Output/photo.png (2).jpg"},
        {"/p/photo.png", false, 3, "/p/Output/photo.png (3).jpg"},
        {"/p/photo.png", true, 0, "/p/Output/photo B-Spline.jpg"},
        {"/p/photo.png", true, 1, "/p/Output/photo.png B-Spline.jpg"},
        {"/p/photo.png", true, 2, "/p/Output/photo.png B-Spline (2).jpg"},
        {"/p/photo.final.JPEG", false, 1, "/p/Output/photo.final.JPEG.jpg"},
        {"/p/noextension", false, 1, "/p/Output/noextension.jpg"},
    };
    for (const auto &c : cases) {
        TResizeSettings settings;
        settings.AddFilterName = c.AddFilterName;
        EXPECT_EQ(OutputPathCandidate(QStringLiteral("/p/Output/"), QString::fromUtf8(c.Picture), settings, c.Attempt),
                  QString::fromUtf8(c.Expected))
            << c.Picture << " " << c.Attempt;
    }
}
