#include "Resampler.h"

#include "OpaquePixels.h"
#include "PictureBuffers.h"
#include "ResamplerInternals.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

// The sine in 128-bit floating point, from the compiler's quad-precision library.
extern "C" __float128 sinq(__float128) noexcept;

namespace quarn {

using detail::RoundToFloat;

// ---- Kernels ----------------------------------------------------------------------------------
// Each kernel's value is the exact result of its formula, rounded once to a float; the few
// intermediate values that are rounded to floats as well are marked where it happens. The
// polynomials are evaluated in double first, whose error is far below a float's step; only when
// a midpoint between two floats lies within that error is the formula evaluated again in 128-bit
// floating point, where it is exact.

namespace {

using TQuad = __float128;

// The float that every value within `bound` of `approx` rounds to; none when two floats compete.
std::optional<float> RoundIfSettled(double approx, double bound)
{
    const float low = RoundToFloat(approx - bound);
    const float high = RoundToFloat(approx + bound);
    if (low != high)
        return std::nullopt;
    return low;
}

// Error bounds of the double evaluations below (each several times the largest possible error).
const double HermiteBound = std::ldexp(1.0, -46);
const double MitchellNearBound = std::ldexp(1.0, -45);
const double MitchellFarBound = std::ldexp(1.0, -42);
const double BSplineNearBound = std::ldexp(1.0, -48);
const double BSplineFarRelativeBound = std::ldexp(1.0, -48);

float RoundQuad(TQuad value)
{
    return static_cast<float>(value); // one rounding, to nearest with ties to even
}

} // namespace

float BoxKernel(float t)
{
    // Open on the left, closed on the right, so that a sample exactly between two pixels is
    // taken from one of them only.
    return (t > -0.5f && t <= 0.5f) ? 1.0f : 0.0f;
}

float TriangleKernel(float t)
{
    const double x = std::fabs(static_cast<double>(t));
    return x < 1.0 ? RoundToFloat(1.0 - x) : 0.0f;
}

float HermiteKernel(float t)
{
    const double x = std::fabs(static_cast<double>(t));
    if (x >= 1.0)
        return 0.0f;
    if (const std::optional<float> value = RoundIfSettled((2.0 * x - 3.0) * x * x + 1.0, HermiteBound))
        return *value;
    const TQuad q = x;
    return RoundQuad(2 * q * q * q - 3 * q * q + 1);
}

float BellKernel(float t)
{
    const double x = std::fabs(static_cast<double>(t));
    if (x < 0.5)
        return RoundToFloat(0.75 - x * x);
    if (x < 1.5) {
        const double v = RoundToFloat(x - 1.5); // rounded to a float before squaring
        return RoundToFloat(0.5 * v * v);
    }
    return 0.0f;
}

float BSplineKernel(float t)
{
    const double x = std::fabs(static_cast<double>(t));
    if (x < 1.0) {
        const double xx = RoundToFloat(x * x); // x² is kept as a float
        if (const std::optional<float> value = RoundIfSettled(0.5 * xx * x - xx + 2.0 / 3.0, BSplineNearBound))
            return *value;
        const TQuad q = x;
        const TQuad qq = xx;
        return RoundQuad((3 * q * qq - 6 * qq + 4) / 6);
    }
    if (x < 2.0) {
        const double v = RoundToFloat(2.0 - x); // rounded to a float before cubing
        const double approx = v * v * v / 6.0;
        if (const std::optional<float> value = RoundIfSettled(approx, approx * BSplineFarRelativeBound))
            return *value;
        const TQuad q = v;
        return RoundQuad(q * q * q / 6);
    }
    return 0.0f;
}

namespace {

const double LanczosArgumentBound = std::ldexp(1.0, -48); // relative
const double LanczosValueBound = std::ldexp(1.0, -46);    // relative

// π to about 107 bits: the double nearest π plus the double nearest the rest.
TQuad QuadPi()
{
    return TQuad(0x1.921fb54442d18p+1) + TQuad(0x1.1a62633145c07p-53);
}

// u = π·x / divisor, rounded to a float.
float SincArgument(double x, int divisor)
{
    const double approx = std::numbers::pi * x / divisor;
    if (const std::optional<float> u = RoundIfSettled(approx, approx * LanczosArgumentBound))
        return *u;
    return RoundQuad(QuadPi() * TQuad(x) / divisor);
}

} // namespace

float Lanczos3Kernel(float t)
{
    // sinc(x)·sinc(x/3) with sinc(v) = sin(u)/u, u = π·v rounded to a float; sinc(0) = 1.
    const double x = std::fabs(static_cast<double>(t));
    if (x >= 3.0)
        return 0.0f;
    if (x == 0.0)
        return 1.0f;
    const float a = SincArgument(x, 1);
    const float b = SincArgument(x, 3);
    const double approx = (std::sin(double(a)) / a) * (std::sin(double(b)) / b);
    if (const std::optional<float> value = RoundIfSettled(approx, std::fabs(approx) * LanczosValueBound))
        return *value;
    return RoundQuad((sinq(a) / a) * (sinq(b) / b));
}

float MitchellKernel(float t)
{
    // Mitchell–Netravali with B = C = 1/3. x² and the numerator are kept as floats; the
    // numerator over 6 is then rounded once in double and once to float, which gives the
    // correctly rounded quotient (a float over 3 never lands on a midpoint of the double step).
    const double x = std::fabs(static_cast<double>(t));
    if (x >= 2.0)
        return 0.0f;
    const double xx = RoundToFloat(x * x);
    std::optional<float> numerator;
    if (x < 1.0) {
        numerator = RoundIfSettled(7.0 * (x * xx) - 12.0 * xx + 16.0 / 3.0, MitchellNearBound);
        if (!numerator) {
            const TQuad q = x;
            const TQuad qq = xx;
            numerator = RoundQuad((21 * q * qq - 36 * qq + 16) / 3);
        }
    } else {
        numerator = RoundIfSettled(-(7.0 / 3.0) * (x * xx) + 12.0 * xx - 20.0 * x + 32.0 / 3.0,
                                   MitchellFarBound);
        if (!numerator) {
            const TQuad q = x;
            const TQuad qq = xx;
            numerator = RoundQuad((-7 * q * qq + 36 * qq - 60 * q + 32) / 3);
        }
    }
    return RoundToFloat(static_cast<double>(*numerator) / 6.0);
}

const std::array<ResamplingFilter, 7> FilterTable = {{
    {"Box", BoxKernel, 0.5f},
    {"Triangle", TriangleKernel, 1.0f},
    {"Hermite", HermiteKernel, 1.0f},
    {"Bell", BellKernel, 1.5f},
    {"Lanczos3", Lanczos3Kernel, 3.0f},
    {"Mitchell", MitchellKernel, 2.0f},
    {"B-Spline", BSplineKernel, 2.0f},
}};

int FindFilter(const QString &name)
{
    for (std::size_t i = 0; i < FilterTable.size(); ++i)
        if (name == QLatin1String(FilterTable[i].Name))
            return static_cast<int>(i);
    return -1;
}

// ---- Settings for tests and benchmarks ---------------------------------------------------------

namespace detail {

namespace {

constexpr qint64 ResamplePixelLimit = 300'000'000;

std::atomic<TResampleInstructions> InstructionLimit{TResampleInstructions::Avx512};
std::atomic<int> ThreadCountSetting{0};
// The calling thread's own limit from TResampleThreadScope; 0 when none is set.
thread_local int ThreadScopeLimit = 0;

TResampleInstructions ProcessorInstructions()
{
    static const TResampleInstructions available = [] {
        __builtin_cpu_init();
        const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        if (avx2 && __builtin_cpu_supports("avx512f"))
            return TResampleInstructions::Avx512;
        return avx2 ? TResampleInstructions::Avx2 : TResampleInstructions::Portable;
    }();
    return available;
}

} // namespace

bool ExceedsResampleLimit(qint64 width, qint64 height)
{
    return width * height > ResamplePixelLimit;
}

void SetResampleInstructionLimit(TResampleInstructions limit)
{
    InstructionLimit = limit;
}

TResampleInstructions ResampleInstructions()
{
    return std::min(InstructionLimit.load(), ProcessorInstructions());
}

void SetResampleThreadCount(int count)
{
    ThreadCountSetting = std::max(0, count);
}

int ResampleThreadCount()
{
    if (ThreadScopeLimit > 0)
        return ThreadScopeLimit;
    const int setting = ThreadCountSetting;
    if (setting > 0)
        return setting;
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace detail

TResampleThreadScope::TResampleThreadScope(int count)
    : FPrevious(detail::ThreadScopeLimit)
{
    detail::ThreadScopeLimit = std::max(1, count);
}

TResampleThreadScope::~TResampleThreadScope()
{
    detail::ThreadScopeLimit = FPrevious;
}

// ---- Contribution lists -----------------------------------------------------------------------

namespace {

using detail::TContributions;
using detail::TPixels;

// Brings an index j of the unbounded row (or column) into the picture: reflected at the edges as
// -j before the start and 2·size − 1 − j after the end.
int SourceIndex(qint64 j, int size)
{
    qint64 index = j;
    if (j < 0)
        index = -j;
    else if (j >= size)
        index = 2 * static_cast<qint64>(size) - 1 - j;
    // The index is mirrored once; a second reflection could still leave the picture, so it is
    // clamped.
    return static_cast<int>(std::clamp<qint64>(index, 0, size - 1));
}

// The scale of one axis, a float, chosen so that the first and last output samples sit on the
// first and last source pixels.
float AxisScale(int sourceSize, int destinationSize)
{
    if (sourceSize == 1)
        return RoundToFloat(static_cast<double>(destinationSize) / sourceSize);
    // A single output sample from several source pixels has no corners to align (the corner
    // rule would divide by zero); it takes the rule of a one-pixel source, destination / source.
    if (destinationSize == 1)
        return RoundToFloat(1.0 / sourceSize);
    return RoundToFloat(static_cast<double>(destinationSize - 1) / (sourceSize - 1));
}

// The position in source pixels of output sample n.
float AxisCentre(int n, float scale, int sourceSize, int destinationSize)
{
    // A single output sample from several source pixels sits on the middle of the source, so
    // that it represents the whole picture.
    if (destinationSize == 1 && sourceSize > 1)
        return RoundToFloat((sourceSize - 1) / 2.0);
    return RoundToFloat(n / static_cast<double>(scale));
}

} // namespace

namespace detail {

TContributions BuildContributions(int sourceSize, int destinationSize, KernelFunction kernel,
                                  float support)
{
    TContributions list;
    list.First.resize(destinationSize);
    list.Count.resize(destinationSize);
    const float scale = AxisScale(sourceSize, destinationSize);
    const bool enlarging = scale >= 1.0f;
    // When reducing, the kernel is stretched by 1 / scale and its values divided by the same
    // factor; radius and factor are floats.
    const float radius = enlarging ? support : RoundToFloat(support / static_cast<double>(scale));
    const float stretch = enlarging ? 1.0f : RoundToFloat(1.0 / scale);
    for (int n = 0; n < destinationSize; ++n) {
        const double centre = AxisCentre(n, scale, sourceSize, destinationSize);
        const qint64 low = static_cast<qint64>(std::floor(centre - radius));
        const qint64 high = static_cast<qint64>(std::ceil(centre + radius));
        list.First[n] = static_cast<int>(list.Index.size());
        for (qint64 j = low; j <= high; ++j) {
            const double distance = centre - static_cast<double>(j);
            // The kernel's argument is a float; a reduced weight is stored as a float.
            const float weight =
                enlarging ? kernel(RoundToFloat(distance))
                          : RoundToFloat(kernel(RoundToFloat(distance / stretch)) / double(stretch));
            // A zero weight adds nothing and is left out of the list.
            if (weight == 0.0f)
                continue;
            list.Index.push_back(SourceIndex(j, sourceSize));
            list.Weight.push_back(weight);
        }
        list.Count[n] = static_cast<int>(list.Index.size()) - list.First[n];
    }
    return list;
}

} // namespace detail

namespace {

// ---- Running the passes -----------------------------------------------------------------------

// Below this many multiply-adds per thread, starting a thread costs more than it saves.
constexpr qint64 MinimumWorkPerThread = 1 << 18;

int ThreadsFor(qint64 work, int items)
{
    const qint64 useful = std::max<qint64>(1, work / MinimumWorkPerThread);
    return static_cast<int>(std::min<qint64>({detail::ResampleThreadCount(), useful, items}));
}

// Runs part(begin, end, thread) over [0, items) split into `threads` consecutive ranges, the
// first on the calling thread. When a thread cannot be started its range runs here instead;
// the results do not depend on where a range runs.
template <typename Part>
void RunSplit(int items, int threads, const Part &part)
{
    auto range = [&](int t) { return static_cast<int>(static_cast<qint64>(items) * t / threads); };
    std::vector<std::jthread> workers;
    workers.reserve(threads - 1);
    for (int t = 1; t < threads; ++t) {
        try {
            workers.emplace_back([&part, t, begin = range(t), end = range(t + 1)] {
                part(begin, end, t);
            });
        } catch (const std::system_error &) {
            part(range(t), range(t + 1), t);
        }
    }
    part(range(0), range(1), 0);
    // The workers are joined when `workers` goes out of scope.
}

// A buffer of `count` values of T that are written before they are read.
template <typename T>
std::unique_ptr<T[]> UninitialisedBuffer(qsizetype count)
{
    return std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(count));
}

qint64 TotalEntries(const TContributions &list)
{
    return static_cast<qint64>(list.Index.size());
}

// Above this many bytes per thread for a transposed strip (sources hundreds of thousands of
// pixels wide), the horizontal pass takes the portable form, which needs no buffer.
constexpr qsizetype MaximumStripBytes = qsizetype(64) << 20;

void HorizontalPass(const TPixels &source, const TPixels &work, const TContributions &columns)
{
    const qint64 multiplyAdds = 3 * TotalEntries(columns) * source.Height;
    const auto instructions = detail::ResampleInstructions();
    if (instructions == detail::TResampleInstructions::Portable
        || detail::StripBytes(instructions, source.Width) > MaximumStripBytes) {
        const int threads = ThreadsFor(multiplyAdds, source.Height);
        RunSplit(source.Height, threads, [&](int begin, int end, int) {
            detail::HorizontalPassPortable(source, work, columns, begin, end);
        });
        return;
    }
    const int stripRows = detail::VectorStripRows(instructions);
    const int strips = (source.Height + stripRows - 1) / stripRows;
    const int threads = ThreadsFor(multiplyAdds, strips);
    const qsizetype stripBytes = detail::StripBytes(instructions, source.Width);
    const auto strip = UninitialisedBuffer<std::uint8_t>(stripBytes * threads);
    RunSplit(strips, threads, [&](int begin, int end, int thread) {
        detail::HorizontalPassVector(instructions, source, work, columns, begin, end,
                                     strip.get() + stripBytes * thread);
    });
}

void VerticalPass(const TPixels &work, const TPixels &destination, const TContributions &rows)
{
    const qsizetype values = 3 * static_cast<qsizetype>(destination.Width);
    const int threads = ThreadsFor(values * TotalEntries(rows), destination.Height);
    const auto instructions = detail::ResampleInstructions();
    if (instructions == detail::TResampleInstructions::Portable) {
        const auto accumulators = UninitialisedBuffer<float>(values * threads);
        RunSplit(destination.Height, threads, [&](int begin, int end, int thread) {
            detail::VerticalPassPortable(work, destination, rows, begin, end,
                                         accumulators.get() + values * thread);
        });
        return;
    }
    RunSplit(destination.Height, threads, [&](int begin, int end, int) {
        detail::VerticalPassVector(instructions, work, destination, rows, begin, end);
    });
}

// Gives `image` 24-bit pixels, replacing it only once the converted copy exists.
void ConvertToBgr888(QImage &image)
{
    if (image.format() == QImage::Format_BGR888)
        return;
    QImage converted = ToOpaqueBgr888(image);
    // Qt reports a failed allocation with a null image.
    if (converted.isNull())
        throw std::bad_alloc();
    image.swap(converted);
}

} // namespace

// ---- Entry points -----------------------------------------------------------------------------

void ResampleBitmap(QImage &source, QImage &destination, KernelFunction kernel, float support)
{
    const int sourceWidth = source.width();
    const int sourceHeight = source.height();
    if (sourceWidth < 1 || sourceHeight < 1)
        throw TResampleError("Source bitmap too small");
    ConvertToBgr888(source);

    const int width = destination.width();
    const int height = destination.height();
    // A destination without pixels has nothing to fill; it stays empty.
    if (width < 1 || height < 1) {
        destination = QImage();
        return;
    }

    // The source is only read; constBits() leaves a shared buffer shared.
    const TPixels sourcePixels{const_cast<std::uint8_t *>(source.constBits()),
                               source.bytesPerLine(), sourceWidth, sourceHeight};
    const qsizetype workStride = 3 * static_cast<qsizetype>(width);
    // The work picture comes from the picture buffer pool: at batch sizes it is tens of megabytes,
    // which a fresh allocation would page-fault in anew for every picture.
    const TPooledBuffer workBits = TakePooledBuffer(static_cast<std::size_t>(workStride * sourceHeight));
    if (workBits.empty())
        throw std::bad_alloc();
    const TPixels workPixels{workBits.data(), workStride, width, sourceHeight};
    {
        // The column lists are released before the row lists are built.
        const TContributions columns =
            detail::BuildContributions(sourceWidth, width, kernel, support);
        HorizontalPass(sourcePixels, workPixels, columns);
    }

    const TContributions rows = detail::BuildContributions(sourceHeight, height, kernel, support);
    // The destination keeps its pixel buffer when it already has the right form; otherwise a new
    // one is made. Either way nothing is written to it before everything is allocated.
    QImage created;
    QImage *target = &destination;
    if (destination.format() != QImage::Format_BGR888) {
        created = QImage(width, height, QImage::Format_BGR888);
        target = &created;
    }
    std::uint8_t *targetBits = target->bits(); // detaches a shared buffer; null when out of memory
    if (targetBits == nullptr)
        throw std::bad_alloc();
    VerticalPass(workPixels, TPixels{targetBits, target->bytesPerLine(), width, height}, rows);
    if (target == &created)
        destination.swap(created);
}

QString TryResampleBitmap(QImage &source, QImage &destination, KernelFunction kernel,
                          float support)
{
    if (source.width() < 1 || source.height() < 1)
        return QStringLiteral("Cannot strecth! The image is too small.");
    if (detail::ExceedsResampleLimit(source.width(), source.height()))
        return QStringLiteral("Cannot strecth! The image is too big.");
    try {
        ResampleBitmap(source, destination, kernel, support);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Cannot strecth! Not enough memory.");
    }
    return QString();
}

void ResampleGraphic(const QImage &picture, QImage &destination, KernelFunction kernel,
                     float support)
{
    QImage bitmap = ToOpaqueBgr888(picture);
    if (bitmap.isNull() && !picture.isNull())
        throw std::bad_alloc();
    ResampleBitmap(bitmap, destination, kernel, support);
}

} // namespace quarn
