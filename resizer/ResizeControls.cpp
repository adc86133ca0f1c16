/*
 * Plain functions behind the resize controls, driven by two constant tables: tenths rules tried in
 * order until the first that applies, and one visibility row per resize mode. The size and quality
 * helpers compute their values directly.
 */
#include "ResizeControls.h"

#include <algorithm>

namespace scalewise {

namespace {

constexpr const quarn::TSettingKey &RoundBox = ScalewiseSetting("Settings", "spnRound");

struct TTenthsRule {
    bool (*Applies)(TFactorBoxes boxes);
    TFactorBoxes (*Apply)(TFactorBoxes boxes);
};

constexpr int WholePartInRange(int round)
{
    // Keeps a carry or borrow within the whole-part box's range; a carry past its maximum stays at
    // the maximum with 0 tenths.
    return std::clamp(round, RoundBox.Minimum, RoundBox.Maximum);
}

// The first rule that applies decides; a pair that none covers stays as it is.
constexpr TTenthsRule TenthsRules[] = {
    // 1.0 is the smallest factor that stepping can reach.
    {[](TFactorBoxes b) { return b.Round == 1 && b.Zecimal == -1; },
     [](TFactorBoxes b) { return TFactorBoxes{b.Round, 0}; }},
    // 0.0 can only be typed; it is left for the job's factor check to refuse.
    {[](TFactorBoxes b) { return b.Round == 0 && b.Zecimal == 0; },
     [](TFactorBoxes b) { return TFactorBoxes{b.Round, 0}; }},
    {[](TFactorBoxes b) { return b.Zecimal == 10; },
     [](TFactorBoxes b) { return TFactorBoxes{WholePartInRange(b.Round + 1), 0}; }},
    {[](TFactorBoxes b) { return b.Zecimal == -1; },
     [](TFactorBoxes b) { return TFactorBoxes{WholePartInRange(b.Round - 1), 9}; }},
};

struct TModeVisibilityRow {
    ResizeMode Mode;
    TModeVisibility Visibility;
};

constexpr TModeVisibilityRow ModeVisibilities[] = {
    {ResizeMode::DecreaseTimes, {true, false, false, false}},
    {ResizeMode::IncreaseTimes, {true, false, false, false}},
    {ResizeMode::SameSize, {false, true, true, false}},
    {ResizeMode::SameWidth, {false, false, false, true}},
    {ResizeMode::SameHeight, {false, false, false, true}},
};

} // namespace

TFactorBoxes RollTenthsOver(TFactorBoxes boxes)
{
    for (const TTenthsRule &rule : TenthsRules) {
        if (rule.Applies(boxes))
            return rule.Apply(boxes);
    }
    return boxes;
}

int FourThirdsHeight(int width, int minimum, int maximum)
{
    // Dividing by 4/3 is multiplying by 0.75. Width 1024 gives 768, and 1022 gives 766.5, which
    // rounds to the even 766. The clamp is applied before the conversion to int.
    const double height = RoundHalfEven(width / (4.0 / 3.0));
    return static_cast<int>(std::clamp(height, static_cast<double>(minimum), static_cast<double>(maximum)));
}

int FileSizeIndicator(int quality)
{
    // Quality 75 gives 75 · 2.5 = 187.5, which rounds half to even to 188, plus 20 = 208.
    return static_cast<int>(RoundHalfEven(quality * (quality / 50.0 + 1.0))) + 20;
}

TModeVisibility VisibilityOf(ResizeMode mode)
{
    for (const TModeVisibilityRow &row : ModeVisibilities) {
        if (row.Mode == mode)
            return row.Visibility;
    }
    // A mode missing from the table shows none of the four inputs.
    return {false, false, false, false};
}

} // namespace scalewise
