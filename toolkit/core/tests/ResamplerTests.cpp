#include "Resampler.h"
#include "ResamplerInternals.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace quarn;
using detail::TResampleInstructions;

namespace {

// ---- Helpers ----------------------------------------------------------------------------------

// Restores the process-wide resampler settings when a test ends.
struct TSettingsGuard {
    ~TSettingsGuard()
    {
        detail::SetResampleInstructionLimit(TResampleInstructions::Avx512);
        detail::SetResampleThreadCount(0);
    }
};

const ResamplingFilter &Filter(const char *name)
{
    const int index = FindFilter(QString::fromLatin1(name));
    EXPECT_GE(index, 0) << name;
    return FilterTable[std::max(index, 0)];
}

QImage RandomPicture(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_BGR888);
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < 3 * width; ++x)
            row[x] = static_cast<uchar>(byte(generator));
    }
    return image;
}

// A picture whose pixel (x, y) has all three channels equal to value(x, y).
template <typename Value>
QImage GreyPicture(int width, int height, Value value)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memset(image.scanLine(y) + 3 * x, value(x, y), 3);
    return image;
}

// Left half 0, right half 200.
QImage TwoTone(int width, int height)
{
    return GreyPicture(width, height, [width](int x, int) { return x < width / 2 ? 0 : 200; });
}

int Channel(const QImage &image, int x, int y, int channel)
{
    return image.constScanLine(y)[3 * x + channel];
}

// Pixels compared byte by byte, ignoring the padding at the end of the rows.
bool SamePixels(const QImage &a, const QImage &b, std::string *where = nullptr)
{
    if (a.size() != b.size() || a.format() != b.format()) {
        if (where)
            *where = "size or format differs";
        return false;
    }
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < 3 * a.width(); ++x)
            if (a.constScanLine(y)[x] != b.constScanLine(y)[x]) {
                if (where)
                    *where = "byte " + std::to_string(x) + " of row " + std::to_string(y) + ": "
                             + std::to_string(a.constScanLine(y)[x]) + " vs "
                             + std::to_string(b.constScanLine(y)[x]);
                return false;
            }
    return true;
}

QImage Resampled(QImage source, int width, int height, const ResamplingFilter &filter)
{
    QImage destination(width, height, QImage::Format_BGR888);
    ResampleBitmap(source, destination, filter.Kernel, filter.Support);
    return destination;
}

// ---- An independent reference ------------------------------------------------------------------
// Written plainly from the definition of the resampler: kernels, contribution lists, then a
// horizontal pass row by row and a vertical pass column by column, one channel at a time.

extern "C" __float128 sinq(__float128) noexcept;

namespace reference {

float F(double value)
{
    return static_cast<float>(value);
}

float Box(float t)
{
    return (-0.5f < t && t <= 0.5f) ? 1.0f : 0.0f;
}

float Triangle(float t)
{
    double x = std::abs(double(t));
    if (x >= 1.0)
        return 0.0f;
    return F(1.0 - x);
}

// The polynomial kernels are evaluated in 128-bit floating point, where every product and sum
// of these few float operands is exact, and rounded once to a float.
using Quad = __float128;

float Q(Quad value)
{
    return static_cast<float>(value);
}

float Hermite(float t)
{
    Quad x = std::abs(double(t));
    if (x >= 1)
        return 0.0f;
    return Q((2 * x - 3) * x * x + 1);
}

float Bell(float t)
{
    double x = std::abs(double(t));
    if (x < 0.5)
        return F(0.75 - x * x);
    if (x >= 1.5)
        return 0.0f;
    double v = F(x - 1.5);
    return F(0.5 * v * v);
}

float BSpline(float t)
{
    Quad x = std::abs(double(t));
    if (x >= 2)
        return 0.0f;
    if (x >= 1) {
        Quad v = Q(2 - x);
        return Q(v * v * v / 6);
    }
    Quad xx = Q(x * x);
    return Q((3 * xx * x - 6 * xx + 4) / 6);
}

// π to far more bits than a float's rounding can notice.
const Quad Pi = Quad(3.141592653589793116) + Quad(1.2246467991473532e-16);

Quad Sinc(Quad v)
{
    if (v == 0)
        return 1;
    Quad u = Q(Pi * v);
    return sinq(u) / u;
}

float Lanczos3(float t)
{
    Quad x = std::abs(double(t));
    if (x >= 3)
        return 0.0f;
    return Q(Sinc(x) * Sinc(x / 3));
}

float Mitchell(float t)
{
    Quad x = std::abs(double(t));
    Quad xx = Q(x * x);
    Quad n;
    if (x < 1)
        n = Q((21 * x * xx - 36 * xx + 16) / 3);
    else if (x < 2)
        n = Q((-7 * x * xx + 36 * xx - 60 * x + 32) / 3);
    else
        return 0.0f;
    return Q(n / 6);
}

struct TFilter {
    const char *Name;
    KernelFunction Kernel;
    float Support;
};

const TFilter Filters[] = {
    {"Box", Box, 0.5f},           {"Triangle", Triangle, 1.0f}, {"Hermite", Hermite, 1.0f},
    {"Bell", Bell, 1.5f},         {"Lanczos3", Lanczos3, 3.0f}, {"Mitchell", Mitchell, 2.0f},
    {"B-Spline", BSpline, 2.0f},
};

struct TContribution {
    int Pixel;
    float Weight;
};

std::vector<std::vector<TContribution>> Contributions(int sourceSize, int outputSize,
                                                      KernelFunction kernel, float support)
{
    float scale;
    if (sourceSize == 1)
        scale = F(double(outputSize) / double(sourceSize));
    else if (outputSize == 1)
        scale = F(1.0 / sourceSize);
    else
        scale = F(double(outputSize - 1) / double(sourceSize - 1));

    std::vector<std::vector<TContribution>> lists(outputSize);
    for (int n = 0; n < outputSize; ++n) {
        float centre = F(n / double(scale));
        if (outputSize == 1 && sourceSize > 1)
            centre = F((sourceSize - 1) / 2.0);
        float radius = support;
        float stretch = 1.0f;
        if (scale < 1.0f) {
            radius = F(support / double(scale));
            stretch = F(1.0 / double(scale));
        }
        long long low = (long long)std::floor(double(centre) - double(radius));
        long long high = (long long)std::ceil(double(centre) + double(radius));
        for (long long j = low; j <= high; ++j) {
            float weight;
            if (scale >= 1.0f)
                weight = kernel(F(double(centre) - double(j)));
            else
                weight = F(double(kernel(F((double(centre) - double(j)) / double(stretch))))
                           / double(stretch));
            if (weight == 0.0f)
                continue;
            long long pixel = j;
            if (j < 0)
                pixel = -j;
            if (j >= sourceSize)
                pixel = 2LL * sourceSize - 1 - j;
            if (pixel < 0)
                pixel = 0;
            if (pixel > sourceSize - 1)
                pixel = sourceSize - 1;
            lists[n].push_back({int(pixel), weight});
        }
    }
    return lists;
}

// Nearest integer, halves to the even neighbour, written out without relying on the rounding
// mode; clamped to 0..255.
int ToChannel(float sum)
{
    if (sum > 255.0f)
        return 255;
    if (sum < 0.0f)
        return 0;
    double whole = std::floor(double(sum));
    double fraction = double(sum) - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return int(whole);
}

// Each step rounds the exact sum + weight × value once to a float, which is what the C
// library's fused multiply-add gives.
float Sum(const std::vector<TContribution> &list, const std::vector<int> &values)
{
    float sum = 0.0f;
    for (const TContribution &c : list)
        sum = fmaf(c.Weight, float(values[c.Pixel]), sum);
    return sum;
}

QImage Resample(const QImage &source, int outputWidth, int outputHeight, KernelFunction kernel,
                float support)
{
    const int width = source.width();
    const int height = source.height();
    QImage work(outputWidth, height, QImage::Format_BGR888);
    auto columns = Contributions(width, outputWidth, kernel, support);
    for (int y = 0; y < height; ++y)
        for (int channel = 0; channel < 3; ++channel) {
            std::vector<int> row(width);
            for (int x = 0; x < width; ++x)
                row[x] = Channel(source, x, y, channel);
            for (int i = 0; i < outputWidth; ++i)
                work.scanLine(y)[3 * i + channel] = uchar(ToChannel(Sum(columns[i], row)));
        }
    QImage output(outputWidth, outputHeight, QImage::Format_BGR888);
    auto rows = Contributions(height, outputHeight, kernel, support);
    for (int i = 0; i < outputWidth; ++i)
        for (int channel = 0; channel < 3; ++channel) {
            std::vector<int> column(height);
            for (int y = 0; y < height; ++y)
                column[y] = Channel(work, i, y, channel);
            for (int j = 0; j < outputHeight; ++j)
                output.scanLine(j)[3 * i + channel] = uchar(ToChannel(Sum(rows[j], column)));
        }
    return output;
}

} // namespace reference

// ---- Filter table -----------------------------------------------------------------------------

TEST(ResamplerFilterTable, HoldsTheSevenFiltersInOrder)
{
    const struct {
        const char *Name;
        float Support;
    } expected[] = {{"Box", 0.5f},      {"Triangle", 1.0f}, {"Hermite", 1.0f}, {"Bell", 1.5f},
                    {"Lanczos3", 3.0f}, {"Mitchell", 2.0f}, {"B-Spline", 2.0f}};
    ASSERT_EQ(FilterTable.size(), std::size(expected));
    for (std::size_t i = 0; i < FilterTable.size(); ++i) {
        EXPECT_STREQ(FilterTable[i].Name, expected[i].Name);
        EXPECT_EQ(FilterTable[i].Support, expected[i].Support) << expected[i].Name;
        EXPECT_EQ(FindFilter(QString::fromLatin1(expected[i].Name)), int(i));
    }
}

TEST(ResamplerFilterTable, FindFilterNeedsTheExactName)
{
    for (const char *name : {"", "box", "BOX", "Lanczos", "BSpline", "Box "})
        EXPECT_EQ(FindFilter(QString::fromLatin1(name)), -1) << name;
}

TEST(ResamplerFilterTable, SortlaneOrderNamesTheSameFilters)
{
    const char *sortlane[] = {"Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3",
                              "Mitchell"};
    for (std::size_t p = 0; p < std::size(sortlane); ++p)
        EXPECT_STREQ(FilterTable[SortlaneFilterOrder[p]].Name, sortlane[p]) << p;
}

// ---- Kernels ----------------------------------------------------------------------------------

TEST(ResamplerKernels, ValuesWorkedOutByHand)
{
    const float justBelowOne = std::nextafter(1.0f, 0.0f); // 1 - 2^-24
    const struct {
        const char *Filter;
        float Argument;
        float Expected;
    } cases[] = {
        // Open on the left, closed on the right.
        {"Box", 0.0f, 1.0f},
        {"Box", 0.5f, 1.0f},
        {"Box", -0.5f, 0.0f},
        {"Box", std::nextafter(0.5f, 1.0f), 0.0f},
        {"Box", std::nextafter(-0.5f, 0.0f), 1.0f},
        {"Box", 3.0f, 0.0f},
        {"Triangle", 0.0f, 1.0f},
        {"Triangle", 0.25f, 0.75f},
        {"Triangle", -0.5f, 0.5f},
        {"Triangle", justBelowOne, std::ldexp(1.0f, -24)},
        {"Triangle", 1.0f, 0.0f},
        {"Triangle", -1.0f, 0.0f},
        // (2x - 3)x² + 1
        {"Hermite", 0.0f, 1.0f},
        {"Hermite", 0.25f, 0.84375f},
        {"Hermite", -0.25f, 0.84375f},
        {"Hermite", 0.5f, 0.5f},
        {"Hermite", 0.75f, 0.15625f},
        {"Hermite", 1.0f, 0.0f},
        // 0.75 - x² inside, 0.5 (x - 1.5)² outside; both give 0.5 at x = 0.5.
        {"Bell", 0.0f, 0.75f},
        {"Bell", 0.25f, 0.6875f},
        {"Bell", 0.5f, 0.5f},
        {"Bell", -0.5f, 0.5f},
        {"Bell", 1.0f, 0.125f},
        {"Bell", -1.25f, 0.03125f},
        {"Bell", 1.5f, 0.0f},
        // 0.5x³ - x² + 2/3 inside: 2/3 at 0, 1/16 - 1/4 + 2/3 = 23/48 at 0.5; (2 - x)³/6 outside.
        {"B-Spline", 0.0f, float(2.0 / 3.0)},
        {"B-Spline", 0.5f, float(23.0 / 48.0)},
        {"B-Spline", 1.0f, float(1.0 / 6.0)},
        {"B-Spline", -1.0f, float(1.0 / 6.0)},
        {"B-Spline", 1.5f, float(1.0 / 48.0)},
        {"B-Spline", 2.0f, 0.0f},
        {"Lanczos3", 0.0f, 1.0f},
        {"Lanczos3", 3.0f, 0.0f},
        {"Lanczos3", -3.0f, 0.0f},
        {"Lanczos3", 4.5f, 0.0f},
        // The numerator is a float before the division by 6: 16/3 at 0, 1/3 at 1,
        // 7/8 - 3 + 16/3 = 77/24 at 0.5, -63/8 + 27 - 30 + 32/3 = -5/24 at 1.5.
        {"Mitchell", 0.0f, float(float(16.0 / 3.0) / 6.0)},
        {"Mitchell", 1.0f, float(float(1.0 / 3.0) / 6.0)},
        {"Mitchell", -1.0f, float(float(1.0 / 3.0) / 6.0)},
        {"Mitchell", 0.5f, float(float(77.0 / 24.0) / 6.0)},
        {"Mitchell", 1.5f, float(float(-5.0 / 24.0) / 6.0)},
        {"Mitchell", 2.0f, 0.0f},
        {"Mitchell", -2.5f, 0.0f},
        // Values close to a midpoint between two floats, worked out in exact rational arithmetic:
        // evaluated in double they round to the neighbouring float.
        {"Hermite", -0x1.ffffecp-2f, 0x1.00000ep-1f},
        {"Mitchell", 0x1.0e8p+0f, 0x1.e8ddd6p-6f},
        {"B-Spline", 0x1.a20e82p-14f, 0x1.555556p-1f},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Filter(c.Filter).Kernel(c.Argument), c.Expected)
            << c.Filter << "(" << c.Argument << ")";
}

TEST(ResamplerKernels, Lanczos3FollowsTheWindowedSinc)
{
    // sinc(x)·sinc(x/3) with sinc(v) = sin(πv)/(πv); the float rounding of πv moves the values
    // by far less than the tolerance, and leaves a tiny non-zero value at whole numbers.
    const struct {
        float Argument;
        double Expected;
    } cases[] = {{0.5f, 0.6079271}, {-0.5f, 0.6079271}, {1.5f, -0.1350949},
                 {2.5f, 0.0243171}, {1.0f, 0.0},        {2.0f, 0.0}};
    for (const auto &c : cases)
        EXPECT_NEAR(Filter("Lanczos3").Kernel(c.Argument), c.Expected, 1e-6) << c.Argument;
}

TEST(ResamplerKernels, EqualTheReferenceBitForBit)
{
    std::vector<float> arguments;
    for (int k = -4 * 512; k <= 4 * 512; ++k)
        arguments.push_back(k / 512.0f);
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> anywhere(-3.5f, 3.5f);
    for (int k = 0; k < 20000; ++k)
        arguments.push_back(anywhere(generator));
    for (const reference::TFilter &filter : reference::Filters) {
        const ResamplingFilter &tested = Filter(filter.Name);
        int differences = 0;
        for (float t : arguments)
            if (tested.Kernel(t) != filter.Kernel(t) && ++differences <= 5)
                ADD_FAILURE() << filter.Name << "(" << t << ") = " << tested.Kernel(t)
                              << ", expected " << filter.Kernel(t);
        EXPECT_EQ(differences, 0) << filter.Name;
    }
}

// ---- Arithmetic of the sums ---------------------------------------------------------------------

// A float weight w = 16519105·2^-47 with 65·w = 2^-17 + 2^-47 (16519105·65 = 2^30 + 1). Added to
// 129 (whose last float bit is 0) the exact sum lies 2^-47 above the midpoint 129 + 2^-17 between
// two floats, so it rounds up to 129 + 2^-16. Rounded to double first it would become that
// midpoint and then the even float 129.
const float TieWeight = std::ldexp(16519105.0f, -47);

TEST(ResamplerArithmetic, EachStepRoundsTheExactSumOnceToFloat)
{
    const struct {
        float Sum;
        int Value;
        float Weight;
        float Expected;
    } cases[] = {
        {0.0f, 255, 0.5f, 127.5f},
        {129.0f, 65, TieWeight, 129.0f + std::ldexp(1.0f, -16)},
        {129.0f, 0, TieWeight, 129.0f},
        {0.0f, 200, float(1.0 / 6.0), float(200.0 * double(float(1.0 / 6.0)))},
        {10.0f, 3, -4.0f, -2.0f},
    };
    for (const auto &c : cases)
        EXPECT_EQ(detail::AccumulateStep(c.Sum, std::uint8_t(c.Value), c.Weight), c.Expected)
            << c.Sum << " + " << c.Value << " * " << c.Weight;
}

TEST(ResamplerArithmetic, SumsBecomeChannelValues)
{
    const struct {
        float Sum;
        int Expected;
    } cases[] = {
        {1e9f, 255},  {255.5f, 255}, {255.0f, 255}, {254.5f, 254}, {253.5f, 254},
        {127.5f, 128}, {126.5f, 126}, {100.4f, 100}, {1.5f, 2},     {0.5f, 0},
        {std::nextafter(0.5f, 0.0f), 0}, {std::nextafter(0.5f, 1.0f), 1}, {0.0f, 0},
        {-0.4f, 0},    {-0.5f, 0},    {-1000.0f, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(detail::SumToChannel(c.Sum), c.Expected) << c.Sum;
}

detail::TPixels PixelsOf(QImage &image)
{
    return {image.bits(), image.bytesPerLine(), image.width(), image.height()};
}

TEST(ResamplerArithmetic, EveryPassRoundsEachStepTheSameWay)
{
    // Values 129, 65, 1 with weights 1, TieWeight, 0.5 - 2^-16: a single rounding per step gives
    // 129 + 2^-16, then exactly 129.5, which becomes 130. Rounding each step through double would
    // give 129, then 129 + 0.5 - 2^-16, which becomes 129.
    detail::TContributions list;
    list.First = {0};
    list.Count = {3};
    list.Index = {0, 1, 2};
    list.Weight = {1.0f, TieWeight, 0.5f - std::ldexp(1.0f, -16)};
    const int values[3] = {129, 65, 1};
    TSettingsGuard guard;
    detail::SetResampleInstructionLimit(TResampleInstructions::Avx512);
    const auto available = detail::ResampleInstructions();

    // Horizontal: one output column from three source columns, rows as many as a strip and more.
    const int height = 2 * detail::VectorStripRows(TResampleInstructions::Avx512) + 3;
    QImage source = GreyPicture(3, height, [&](int x, int) { return values[x]; });
    for (int form = 0; form <= int(available); ++form) {
        const auto instructions = TResampleInstructions(form);
        QImage work(1, height, QImage::Format_BGR888);
        work.fill(Qt::black);
        if (instructions == TResampleInstructions::Portable) {
            detail::HorizontalPassPortable(PixelsOf(source), PixelsOf(work), list, 0, height);
        } else {
            std::vector<std::uint8_t> scratch(detail::StripBytes(instructions, 3));
            const int stripRows = detail::VectorStripRows(instructions);
            detail::HorizontalPassVector(instructions, PixelsOf(source), PixelsOf(work), list, 0,
                                         (height + stripRows - 1) / stripRows, scratch.data());
        }
        for (int y = 0; y < height; ++y)
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_EQ(Channel(work, 0, y, channel), 130) << "form " << form << " row " << y;
    }

    // Vertical: one output row from three work rows, wide enough that whole lines, groups of eight
    // and single values at the end of the row are all used.
    const int width = 3 * 32 + 4;
    QImage work = GreyPicture(width, 3, [&](int, int y) { return values[y]; });
    for (int form = 0; form <= int(available); ++form) {
        const auto instructions = TResampleInstructions(form);
        QImage destination(width, 1, QImage::Format_BGR888);
        destination.fill(Qt::black);
        if (instructions == TResampleInstructions::Portable) {
            std::vector<float> accumulators(3 * width);
            detail::VerticalPassPortable(PixelsOf(work), PixelsOf(destination), list, 0, 1,
                                         accumulators.data());
        } else {
            detail::VerticalPassVector(instructions, PixelsOf(work), PixelsOf(destination), list,
                                       0, 1);
        }
        for (int x = 0; x < width; ++x)
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_EQ(Channel(destination, x, 0, channel), 130)
                    << "form " << form << " column " << x;
    }
}

// ---- Contribution lists against the reference --------------------------------------------------

TEST(ResamplerContributions, EqualTheReferenceForEverySizePair)
{
    std::vector<std::pair<int, int>> sizes;
    for (int from = 1; from <= 33; ++from)
        for (int to = 1; to <= 33; ++to)
            sizes.emplace_back(from, to);
    for (const auto &pair : {std::pair{4000, 1600}, {3000, 1200}, {1000, 2000}, {750, 1500},
                             {4000, 1}, {1, 4000}, {997, 211}, {211, 997}, {640, 639}})
        sizes.push_back(pair);
    for (const reference::TFilter &filter : reference::Filters) {
        const ResamplingFilter &tested = Filter(filter.Name);
        for (const auto &[from, to] : sizes) {
            const detail::TContributions list =
                detail::BuildContributions(from, to, tested.Kernel, tested.Support);
            const auto expected = reference::Contributions(from, to, filter.Kernel, filter.Support);
            ASSERT_EQ(list.First.size(), expected.size());
            ASSERT_EQ(list.Count.size(), expected.size());
            for (int n = 0; n < to; ++n) {
                ASSERT_EQ(list.Count[n], int(expected[n].size()))
                    << filter.Name << " " << from << " to " << to << ", output " << n;
                for (int e = 0; e < list.Count[n]; ++e) {
                    ASSERT_EQ(list.Index[list.First[n] + e], expected[n][e].Pixel)
                        << filter.Name << " " << from << " to " << to << ", output " << n;
                    ASSERT_EQ(list.Weight[list.First[n] + e], expected[n][e].Weight)
                        << filter.Name << " " << from << " to " << to << ", output " << n;
                }
            }
        }
    }
}

TEST(ResamplerContributions, MirroredIndicesOutsideTheSourceAreClamped)
{
    // Three source pixels reduced to one with Lanczos3: scale 1/3, radius 9 around pixel 1, so j
    // runs from -8 to 10. Mirrored once, -8 becomes 8 and 10 becomes -5; both are clamped.
    const detail::TContributions list =
        detail::BuildContributions(3, 1, Filter("Lanczos3").Kernel, Filter("Lanczos3").Support);
    ASSERT_EQ(list.Count.size(), 1u);
    EXPECT_GT(list.Count[0], 3);
    for (int e = 0; e < list.Count[0]; ++e) {
        EXPECT_GE(list.Index[e], 0);
        EXPECT_LE(list.Index[e], 2);
    }
    // The first entry (j = -8 or the nearest with a non-zero weight) is clamped to the last pixel.
    EXPECT_EQ(list.Index.front(), 2);
    EXPECT_EQ(list.Index.back(), 0);
}

// ---- Whole pictures against the reference -----------------------------------------------------

struct TSizeCase {
    int SourceWidth, SourceHeight, Width, Height;
};

const TSizeCase ReferenceSizes[] = {
    {8, 8, 8, 8},      // same size
    {37, 23, 11, 7},   // smaller
    {9, 6, 25, 17},    // larger
    {20, 9, 7, 30},    // narrower and taller
    {100, 37, 21, 90}, // rows of 63 values; whole strips of rows and a short one
    {50, 40, 33, 61},
    {1, 7, 5, 3},      // one pixel wide
    {6, 1, 2, 9},      // one pixel high
    {1, 1, 5, 5},      // one pixel, every index clamped
    {3, 2, 40, 1},     // tiny source, wide kernels
    {13, 11, 1, 1},    // one output pixel
    {13, 11, 1, 6},
    {5, 9, 7, 1},
    {2, 2, 1, 1},
    {1, 1, 1, 1},
    {2, 3, 3, 2},
};

std::string Describe(const TSizeCase &size)
{
    return std::to_string(size.SourceWidth) + "x" + std::to_string(size.SourceHeight) + " to "
           + std::to_string(size.Width) + "x" + std::to_string(size.Height);
}

TEST(ResamplerReference, EveryFilterAndSizeMatchesBitForBit)
{
    TSettingsGuard guard;
    unsigned seed = 1;
    for (const TSizeCase &size : ReferenceSizes) {
        const QImage source = RandomPicture(size.SourceWidth, size.SourceHeight, seed++);
        for (const reference::TFilter &filter : reference::Filters) {
            const QImage expected = reference::Resample(source, size.Width, size.Height,
                                                        filter.Kernel, filter.Support);
            for (TResampleInstructions instructions :
                 {TResampleInstructions::Portable, TResampleInstructions::Avx2,
                  TResampleInstructions::Avx512}) {
                detail::SetResampleInstructionLimit(instructions);
                std::string where;
                EXPECT_TRUE(SamePixels(Resampled(source, size.Width, size.Height,
                                                 Filter(filter.Name)),
                                       expected, &where))
                    << filter.Name << " " << Describe(size) << " instruction set "
                    << int(detail::ResampleInstructions()) << ": " << where;
            }
        }
    }
}

TEST(ResamplerReference, ExactWeightsPutASumOnAHalfAndItRoundsToEven)
{
    // 73 to 72 pixels with Hermite: output 35 takes 118 and 231 from source pixels 35 and 36 with
    // weights whose exact sum of products is 174.5, which becomes the even 174. Weights evaluated
    // in double are a unit off and give 175.
    QImage source(73, 1, QImage::Format_BGR888);
    source.fill(Qt::black);
    source.setPixel(35, 0, qRgb(118, 0, 0));
    source.setPixel(36, 0, qRgb(231, 0, 0));
    QImage destination(72, 1, QImage::Format_BGR888);
    ResampleBitmap(source, destination, Filter("Hermite").Kernel, Filter("Hermite").Support);
    EXPECT_EQ(qRed(destination.pixel(35, 0)), 174);
}

TEST(ResamplerReference, SharpEdgesMatchBitForBit)
{
    // Hard edges drive the sums of the negative-lobed filters out of 0..255.
    TSettingsGuard guard;
    const QImage source = GreyPicture(23, 19, [](int x, int y) { return (x / 3 + y / 4) % 2 ? 255 : 0; });
    for (const reference::TFilter &filter : reference::Filters)
        for (const TSizeCase &size : {TSizeCase{23, 19, 61, 47}, TSizeCase{23, 19, 9, 7}}) {
            std::string where;
            EXPECT_TRUE(SamePixels(Resampled(source, size.Width, size.Height, Filter(filter.Name)),
                                   reference::Resample(source, size.Width, size.Height,
                                                       filter.Kernel, filter.Support),
                                   &where))
                << filter.Name << " " << Describe(size) << ": " << where;
        }
}

TEST(ResamplerReference, TightlyPackedSourceIsReadWithinItsBuffer)
{
    // Rows of 3 · width bytes with no padding, in a buffer that ends with the last pixel: any read
    // past the picture leaves the allocation (which a memory checker reports), and the unusual
    // stride must give the same result as a padded copy.
    TSettingsGuard guard;
    for (const TSizeCase &size : {TSizeCase{5, 3, 9, 7}, TSizeCase{7, 26, 3, 5}, TSizeCase{1, 30, 4, 2}}) {
        const QImage padded = RandomPicture(size.SourceWidth, size.SourceHeight, 77);
        std::vector<uchar> tight(3 * std::size_t(size.SourceWidth) * size.SourceHeight);
        for (int y = 0; y < size.SourceHeight; ++y)
            std::memcpy(tight.data() + 3 * y * size.SourceWidth, padded.constScanLine(y),
                        3 * size.SourceWidth);
        for (const reference::TFilter &filter : reference::Filters) {
            const QImage expected = reference::Resample(padded, size.Width, size.Height,
                                                        filter.Kernel, filter.Support);
            for (TResampleInstructions instructions :
                 {TResampleInstructions::Portable, TResampleInstructions::Avx2,
                  TResampleInstructions::Avx512}) {
                detail::SetResampleInstructionLimit(instructions);
                const QImage source(tight.data(), size.SourceWidth, size.SourceHeight,
                                    3 * size.SourceWidth, QImage::Format_BGR888);
                ASSERT_EQ(source.bytesPerLine(), 3 * size.SourceWidth);
                std::string where;
                EXPECT_TRUE(SamePixels(Resampled(source, size.Width, size.Height, Filter(filter.Name)),
                                       expected, &where))
                    << filter.Name << " " << Describe(size) << ": " << where;
            }
        }
    }
}

// ---- Instruction sets and threads -------------------------------------------------------------

TEST(ResamplerDispatch, EveryInstructionSetAndThreadCountGivesTheSamePicture)
{
    TSettingsGuard guard;
    // Large enough to be split over several threads in both passes, and to need several blocks
    // of source lines (or one block of every line, for a single output pixel on a side).
    const QImage source = RandomPicture(640, 480, 42);
    for (const char *name : {"Box", "Lanczos3", "Mitchell"}) {
        for (const TSizeCase &size : {TSizeCase{640, 480, 301, 703}, TSizeCase{640, 480, 997, 211},
                                      TSizeCase{640, 480, 1, 2}, TSizeCase{640, 480, 3, 1}}) {
            detail::SetResampleInstructionLimit(TResampleInstructions::Portable);
            detail::SetResampleThreadCount(1);
            const QImage expected = Resampled(source, size.Width, size.Height, Filter(name));
            for (TResampleInstructions instructions :
                 {TResampleInstructions::Portable, TResampleInstructions::Avx2,
                  TResampleInstructions::Avx512}) {
                detail::SetResampleInstructionLimit(instructions);
                for (int threads : {1, 2, 3, 7}) {
                    detail::SetResampleThreadCount(threads);
                    std::string where;
                    EXPECT_TRUE(SamePixels(Resampled(source, size.Width, size.Height, Filter(name)),
                                           expected, &where))
                        << name << " " << Describe(size) << " instruction set "
                        << int(detail::ResampleInstructions()) << ", " << threads
                        << " threads: " << where;
                }
            }
        }
    }
}

TEST(ResamplerDispatch, LimitIsLoweredToWhatTheProcessorHas)
{
    TSettingsGuard guard;
    detail::SetResampleInstructionLimit(TResampleInstructions::Portable);
    EXPECT_EQ(detail::ResampleInstructions(), TResampleInstructions::Portable);
    detail::SetResampleInstructionLimit(TResampleInstructions::Avx512);
    const auto widest = detail::ResampleInstructions();
    detail::SetResampleInstructionLimit(TResampleInstructions::Avx2);
    EXPECT_LE(detail::ResampleInstructions(), TResampleInstructions::Avx2);
    EXPECT_LE(detail::ResampleInstructions(), widest);
}

TEST(ResamplerDispatch, ThreadCountSetting)
{
    TSettingsGuard guard;
    detail::SetResampleThreadCount(5);
    EXPECT_EQ(detail::ResampleThreadCount(), 5);
    detail::SetResampleThreadCount(0);
    EXPECT_GE(detail::ResampleThreadCount(), 1);
}

TEST(ResamplerDispatch, ThreadScopeHoldsForItsOwnThreadOnly)
{
    TSettingsGuard guard;
    detail::SetResampleThreadCount(5);
    {
        const TResampleThreadScope outer(2);
        EXPECT_EQ(detail::ResampleThreadCount(), 2);
        {
            const TResampleThreadScope inner(0); // at least one thread
            EXPECT_EQ(detail::ResampleThreadCount(), 1);
        }
        EXPECT_EQ(detail::ResampleThreadCount(), 2);
        int elsewhere = 0;
        std::thread([&] { elsewhere = detail::ResampleThreadCount(); }).join();
        EXPECT_EQ(elsewhere, 5);
    }
    EXPECT_EQ(detail::ResampleThreadCount(), 5);
}

// ---- Behaviour worked out by hand --------------------------------------------------------------

TEST(ResamplerBehaviour, SameSizeReproducesTheSourceWithSingleWeightFilters)
{
    // At scale 1 the only non-zero weight of these kernels is 1 at distance 0.
    const QImage source = RandomPicture(13, 9, 3);
    for (const char *name : {"Box", "Triangle", "Hermite"}) {
        std::string where;
        EXPECT_TRUE(SamePixels(Resampled(source, 13, 9, Filter(name)), source, &where))
            << name << ": " << where;
    }
}

TEST(ResamplerBehaviour, SameSizeBlursATwoTonePicture)
{
    // Columns 0-3 are 0 and 4-7 are 200; at scale 1 the weights at distances 0 and 1 are
    // Bell 3/4 and 1/8, B-Spline 2/3 and 1/6, Mitchell 8/9 and 1/18 (each summing to 1 over -1,
    // 0, 1), so column 3 becomes 200·w(1) and column 4 becomes 200·(w(0) + w(1)).
    const struct {
        const char *Filter;
        int Column3, Column4;
    } cases[] = {
        {"Bell", 25, 175},     // 200/8, 200·7/8
        {"B-Spline", 33, 167}, // 33.3, 166.7
        {"Mitchell", 11, 189}, // 11.1, 188.9
    };
    const QImage source = TwoTone(8, 8);
    for (const auto &c : cases) {
        const QImage result = Resampled(source, 8, 8, Filter(c.Filter));
        for (int y = 0; y < 8; ++y) {
            const int expected[8] = {0, 0, 0, c.Column3, c.Column4, 200, 200, 200};
            for (int x = 0; x < 8; ++x)
                for (int channel = 0; channel < 3; ++channel)
                    ASSERT_EQ(Channel(result, x, y, channel), expected[x])
                        << c.Filter << " at " << x << "," << y;
        }
    }
}

TEST(ResamplerBehaviour, FlatPictureStaysFlatWithinTheWeightSums)
{
    // The weights are not normalised: a flat value v becomes about v·Sx(i)·Sy(j), Sx and Sy being
    // the weight sums of the column and the row. Each pass rounds to whole values, so the result
    // is within 0.5·Sy + 0.5 (plus float noise) of that product. Enlarging with the
    // partition-of-unity filters keeps v exactly.
    const int value = 100;
    const QImage source = GreyPicture(17, 12, [](int, int) { return value; });
    const TSizeCase sizes[] = {{17, 12, 17, 12}, {17, 12, 40, 31}, {17, 12, 6, 5}, {17, 12, 9, 29}};
    for (const reference::TFilter &filter : reference::Filters)
        for (const TSizeCase &size : sizes) {
            const QImage result = Resampled(source, size.Width, size.Height, Filter(filter.Name));
            auto sums = [&](int from, int to) {
                std::vector<double> total;
                for (const auto &list : reference::Contributions(from, to, filter.Kernel, filter.Support)) {
                    double s = 0;
                    for (const auto &c : list)
                        s += c.Weight;
                    total.push_back(s);
                }
                return total;
            };
            const std::vector<double> sx = sums(size.SourceWidth, size.Width);
            const std::vector<double> sy = sums(size.SourceHeight, size.Height);
            const bool exact = size.Width >= size.SourceWidth && size.Height >= size.SourceHeight
                               && std::string(filter.Name) != "Lanczos3";
            for (int j = 0; j < size.Height; ++j)
                for (int i = 0; i < size.Width; ++i)
                    for (int channel = 0; channel < 3; ++channel) {
                        const int got = Channel(result, i, j, channel);
                        if (exact) {
                            ASSERT_EQ(got, value) << filter.Name << " " << Describe(size);
                        }
                        const double ideal = std::clamp(value * sx[i] * sy[j], 0.0, 255.0);
                        ASSERT_LE(std::abs(got - ideal), 0.5 * std::abs(sy[j]) + 0.5 + 1e-3)
                            << filter.Name << " " << Describe(size) << " at " << i << "," << j;
                    }
        }
}

TEST(ResamplerBehaviour, EnlargingKeepsTheCornersOnTheSourceCorners)
{
    // The first and last output samples sit exactly on the first and last source pixels, where
    // the triangle's only non-zero weight is 1.
    const TSizeCase sizes[] = {{5, 4, 17, 11}, {4, 3, 11, 7}, {2, 2, 9, 9}, {7, 5, 10, 6}};
    unsigned seed = 11;
    for (const TSizeCase &size : sizes) {
        const QImage source = RandomPicture(size.SourceWidth, size.SourceHeight, seed++);
        const QImage result = Resampled(source, size.Width, size.Height, Filter("Triangle"));
        const int sx = size.SourceWidth - 1, sy = size.SourceHeight - 1;
        const int dx = size.Width - 1, dy = size.Height - 1;
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_EQ(Channel(result, 0, 0, channel), Channel(source, 0, 0, channel)) << Describe(size);
            EXPECT_EQ(Channel(result, dx, 0, channel), Channel(source, sx, 0, channel)) << Describe(size);
            EXPECT_EQ(Channel(result, 0, dy, channel), Channel(source, 0, sy, channel)) << Describe(size);
            EXPECT_EQ(Channel(result, dx, dy, channel), Channel(source, sx, sy, channel)) << Describe(size);
        }
    }
}

TEST(ResamplerBehaviour, OnePixelWideOrHighSourceIsSpreadAlongThatAxis)
{
    // With one source pixel on an axis every index on it mirrors or clamps to that pixel, and these
    // filters' weights sum to 1 when enlarging, so each output line repeats the source's value; the
    // other axis keeps its size, where these filters copy.
    const QImage column = GreyPicture(1, 5, [](int, int y) { return 40 * y + 7; });
    const QImage row = GreyPicture(5, 1, [](int x, int) { return 50 * x + 3; });
    for (const char *name : {"Box", "Triangle", "Hermite"}) {
        const QImage wide = Resampled(column, 4, 5, Filter(name));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(Channel(wide, x, y, 1), 40 * y + 7) << name << " at " << x << "," << y;
        const QImage high = Resampled(row, 5, 3, Filter(name));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(Channel(high, x, y, 2), 50 * x + 3) << name << " at " << x << "," << y;
    }
}

TEST(ResamplerBehaviour, SumsOutsideTheChannelRangeAreClamped)
{
    // 0 0 0 0 255 255 255 255 enlarged to 15 pixels (scale 2): output i sits at i/2.
    // Lanczos3 weights at distances 0.5, 1.5, 2.5 are about 0.6079, -0.1351, 0.0243:
    //   i = 9 (at 4.5): 255·(2·0.6079 - 0.1351 + 0.0243) ≈ 281.8 -> 255
    //   i = 5 (at 2.5): 255·(-0.1351 + 0.0243) ≈ -28.3 -> 0
    //   i = 7 (at 3.5): 255·(0.6079 - 0.1351 + 0.0243) ≈ 126.8 -> 127
    // Mitchell weights at 0.5 and 1.5 are 77/144 and -5/144:
    //   i = 9: 255·(154 - 5)/144 ≈ 263.9 -> 255;  i = 5: 255·(-5/144) ≈ -8.9 -> 0
    const QImage edge = GreyPicture(8, 1, [](int x, int) { return x < 4 ? 0 : 255; });
    const struct {
        const char *Filter;
        int Column, Expected;
    } cases[] = {{"Lanczos3", 9, 255}, {"Lanczos3", 5, 0}, {"Lanczos3", 7, 127},
                 {"Mitchell", 9, 255}, {"Mitchell", 5, 0}};
    for (const auto &c : cases) {
        const QImage result = Resampled(edge, 15, 1, Filter(c.Filter));
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(Channel(result, c.Column, 0, channel), c.Expected)
                << c.Filter << " column " << c.Column;
    }
}

TEST(ResamplerBehaviour, HalvesRoundToEven)
{
    // Two pixels enlarged to three with Triangle: the middle sample sits halfway, weights 0.5 and
    // 0.5, so it is exactly half the sum of the two pixels (the second is 0 here).
    const struct {
        int Value, Expected;
    } cases[] = {{255, 128}, {253, 126}, {251, 126}, {3, 2}, {1, 0}, {0, 0}, {254, 127}};
    for (const auto &c : cases) {
        QImage source(2, 1, QImage::Format_BGR888);
        std::memset(source.scanLine(0), c.Value, 3);
        std::memset(source.scanLine(0) + 3, 0, 3);
        const QImage result = Resampled(source, 3, 1, Filter("Triangle"));
        EXPECT_EQ(Channel(result, 1, 0, 0), c.Expected) << c.Value << " / 2";
        EXPECT_EQ(Channel(result, 0, 0, 0), c.Value);
        EXPECT_EQ(Channel(result, 2, 0, 0), 0);
    }
}

TEST(ResamplerBehaviour, DestinationOfOnePixelOnASideIsTheWeightedMean)
{
    // The single sample sits on the middle of the source with scale 1/size: Box then weighs every
    // source pixel by 1/size. Where the other axis goes from 4 to 3 pixels (scale 2/3), Box's
    // weights are not normalised: rows 0 and 2 take one pixel at 2/3, row 1 two pixels at 2/3. For the row 10 20 30 40 50 Triangle's weights at distances
    // 0, 1, 2, 3, 4 fifths are 0.2, 0.16, 0.12, 0.08, 0.04, and the indices beyond the ends are
    // mirrored: 0.04·30 + 0.08·20 + 0.12·10 + 0.16·20 + 0.2·30 + 0.16·40 + 0.12·50 + 0.08·50
    // + 0.04·40 = 31.2.
    const QImage row = GreyPicture(5, 1, [](int x, int) { return 10 * (x + 1); });
    const QImage twoTone = TwoTone(4, 4);
    const struct {
        const QImage *Source;
        const char *Filter;
        int Width, Height;
        std::vector<int> Expected; // row by row
    } cases[] = {
        {&row, "Box", 1, 1, {30}},
        {&row, "Triangle", 1, 1, {31}},
        {&twoTone, "Box", 1, 1, {100}},
        {&twoTone, "Box", 1, 3, {67, 133, 67}},
        {&twoTone, "Box", 4, 1, {0, 0, 200, 200}},
        {&twoTone, "Triangle", 4, 1, {0, 0, 200, 200}},
    };
    for (const auto &c : cases) {
        const QImage result = Resampled(*c.Source, c.Width, c.Height, Filter(c.Filter));
        ASSERT_EQ(result.size(), QSize(c.Width, c.Height));
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x)
                EXPECT_EQ(Channel(result, x, y, 0), c.Expected[y * c.Width + x])
                    << c.Filter << " " << c.Width << "x" << c.Height << " at " << x << "," << y;
    }
}

TEST(ResamplerBehaviour, OnePixelToOnePixelIsCopied)
{
    const QImage source = RandomPicture(1, 1, 5);
    for (const char *name : {"Box", "Triangle", "Hermite"})
        EXPECT_TRUE(SamePixels(Resampled(source, 1, 1, Filter(name)), source)) << name;
}

TEST(ResamplerBehaviour, TinySourcesWithWideKernelsStayInsideThePicture)
{
    // The mirrored index of a wide kernel can still be outside a tiny source; it is clamped, so a
    // one-pixel source spread by a filter whose weights sum to 1 stays that pixel's value.
    const QImage pixel = GreyPicture(1, 1, [](int, int) { return 77; });
    for (const char *name : {"Triangle", "Bell", "B-Spline", "Mitchell"}) {
        const QImage result = Resampled(pixel, 5, 5, Filter(name));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(Channel(result, x, y, 0), 77) << name << " at " << x << "," << y;
    }
    const QImage small = RandomPicture(3, 2, 9);
    for (const ResamplingFilter &filter : FilterTable) {
        EXPECT_EQ(Resampled(small, 40, 1, filter).size(), QSize(40, 1)) << filter.Name;
        EXPECT_EQ(Resampled(pixel, 5, 5, filter).size(), QSize(5, 5)) << filter.Name;
        EXPECT_EQ(Resampled(small, 1, 1, filter).size(), QSize(1, 1)) << filter.Name;
    }
}

// ---- Formats, sizes and errors ----------------------------------------------------------------

TEST(ResamplerInterface, SourceIsConvertedInPlaceAndDestinationGetsTheSameForm)
{
    // Enlarged by 2 with Box, every output pixel takes one source pixel with weight 1.
    QImage source(6, 4, QImage::Format_RGB32);
    source.fill(QColor(10, 20, 30));
    QImage destination(11, 7, QImage::Format_ARGB32);
    ResampleBitmap(source, destination, Filter("Box").Kernel, Filter("Box").Support);
    EXPECT_EQ(source.format(), QImage::Format_BGR888);
    EXPECT_EQ(source.pixelColor(5, 3), QColor(10, 20, 30));
    EXPECT_EQ(destination.format(), QImage::Format_BGR888);
    EXPECT_EQ(destination.size(), QSize(11, 7));
    // Blue, green, red in memory.
    EXPECT_EQ(Channel(destination, 10, 6, 0), 30);
    EXPECT_EQ(Channel(destination, 10, 6, 1), 20);
    EXPECT_EQ(Channel(destination, 10, 6, 2), 10);
}

TEST(ResamplerInterface, DestinationSharedWithAnotherImageLeavesTheOtherUnchanged)
{
    // Enlarged by 2 with Box: every output pixel is one source pixel.
    QImage source = GreyPicture(4, 4, [](int, int) { return 90; });
    QImage destination = GreyPicture(7, 7, [](int, int) { return 5; });
    const QImage other = destination;
    ResampleBitmap(source, destination, Filter("Box").Kernel, Filter("Box").Support);
    EXPECT_EQ(Channel(destination, 1, 1, 0), 90);
    EXPECT_EQ(Channel(other, 1, 1, 0), 5);
}

TEST(ResamplerInterface, DestinationWithoutPixelsStaysEmpty)
{
    for (const QImage &empty : {QImage(), QImage(0, 7, QImage::Format_BGR888),
                                QImage(7, 0, QImage::Format_RGB32)}) {
        QImage source = RandomPicture(5, 4, 1).convertToFormat(QImage::Format_RGB32);
        QImage destination = empty;
        EXPECT_NO_THROW(ResampleBitmap(source, destination, Filter("Lanczos3").Kernel,
                                       Filter("Lanczos3").Support));
        EXPECT_TRUE(destination.isNull() || destination.width() == 0 || destination.height() == 0);
        EXPECT_EQ(source.format(), QImage::Format_BGR888);
    }
}

TEST(ResamplerInterface, EmptySourceIsRefused)
{
    for (const QImage &empty : {QImage(), QImage(0, 5, QImage::Format_BGR888),
                                QImage(5, 0, QImage::Format_RGB32)}) {
        QImage source = empty;
        QImage destination = GreyPicture(2, 2, [](int, int) { return 9; });
        const QImage before = destination.copy();
        try {
            ResampleBitmap(source, destination, Filter("Box").Kernel, Filter("Box").Support);
            ADD_FAILURE() << "no error";
        } catch (const TResampleError &error) {
            EXPECT_STREQ(error.what(), "Source bitmap too small");
        }
        EXPECT_TRUE(SamePixels(destination, before));

        EXPECT_EQ(TryResampleBitmap(source, destination, Filter("Box").Kernel, Filter("Box").Support),
                  QStringLiteral("Cannot strecth! The image is too small."));
        EXPECT_TRUE(SamePixels(destination, before));

        try {
            ResampleGraphic(empty, destination, Filter("Box").Kernel, Filter("Box").Support);
            ADD_FAILURE() << "no error";
        } catch (const TResampleError &error) {
            EXPECT_STREQ(error.what(), "Source bitmap too small");
        }
    }
}

TEST(ResamplerInterface, PixelLimitOfTheGuardedForm)
{
    const struct {
        qint64 Width, Height;
        bool Exceeds;
    } cases[] = {
        {20000, 15000, false}, // exactly 300,000,000
        {20000, 15001, true},  {15000, 20000, false}, {15001, 20000, true},
        {1, 300000000, false}, {1, 300000001, true},  {17320, 17320, false},
        {17321, 17321, true},  {1, 1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(detail::ExceedsResampleLimit(c.Width, c.Height), c.Exceeds)
            << c.Width << "x" << c.Height;
}

TEST(ResamplerInterface, GuardedFormRefusesAHugeSourceBeforeTouchingIt)
{
    // The image only claims its size: its one-byte buffer would be overrun by any conversion or
    // read, so the refusal must come first.
    static uchar oneByte = 0;
    QImage huge(&oneByte, 20000, 15001, 20000 * 4, QImage::Format_RGB32);
    QImage destination = GreyPicture(2, 2, [](int, int) { return 9; });
    const QImage before = destination.copy();
    EXPECT_EQ(TryResampleBitmap(huge, destination, Filter("Box").Kernel, Filter("Box").Support),
              QStringLiteral("Cannot strecth! The image is too big."));
    EXPECT_EQ(huge.format(), QImage::Format_RGB32);
    EXPECT_EQ(huge.constBits(), &oneByte);
    EXPECT_TRUE(SamePixels(destination, before));
}

TEST(ResamplerInterface, GuardedFormResamplesOtherwise)
{
    const QImage picture = RandomPicture(9, 7, 21);
    QImage source = picture;
    QImage destination(4, 11, QImage::Format_BGR888);
    const ResamplingFilter &mitchell = Filter("Mitchell");
    EXPECT_EQ(TryResampleBitmap(source, destination, mitchell.Kernel, mitchell.Support), QString());
    EXPECT_TRUE(SamePixels(destination, Resampled(picture, 4, 11, mitchell)));
}

TEST(ResamplerInterface, GraphicFormLeavesThePictureUnchanged)
{
    // A picture with alpha: the copy drops it, the caller's picture keeps its form and pixels.
    QImage picture(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            picture.setPixelColor(x, y, QColor(30 * x, 40 * y, 200, 255));
    const QImage before = picture.copy();
    QImage destination(3, 9, QImage::Format_BGR888);
    const ResamplingFilter &bell = Filter("Bell");
    ResampleGraphic(picture, destination, bell.Kernel, bell.Support);
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32);
    EXPECT_EQ(picture, before);
    EXPECT_TRUE(SamePixels(destination,
                           Resampled(picture.convertToFormat(QImage::Format_BGR888), 3, 9, bell)));
}

} // namespace
