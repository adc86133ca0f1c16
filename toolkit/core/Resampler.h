#pragma once

// A separable two-pass resampler for 24-bit pictures (QImage::Format_BGR888) with seven
// reconstruction filters. Rows are resampled to the destination width first, then columns to
// the destination height. Weights are used exactly as the kernels give them (not normalised),
// and the arithmetic is fixed to the last bit: the same input gives the same output whatever
// the number of threads or the instruction set.

#include <QImage>
#include <QString>

#include <array>
#include <stdexcept>

namespace quarn {

using KernelFunction = float (*)(float);

struct ResamplingFilter {
    const char *Name;
    KernelFunction Kernel;
    float Support;
};

float BoxKernel(float t);
float TriangleKernel(float t);
float HermiteKernel(float t);
float BellKernel(float t);
float BSplineKernel(float t);
float Lanczos3Kernel(float t);
float MitchellKernel(float t);

// The seven filters in Scalewise's order; Scalewise stores and passes these positions.
extern const std::array<ResamplingFilter, 7> FilterTable;

// Sortlane lists the same filters in another order: its position p (quality p + 1) names
// FilterTable[SortlaneFilterOrder[p]].
inline constexpr std::array<int, 7> SortlaneFilterOrder = {0, 1, 2, 3, 6, 4, 5};

// Position of the filter called `name` in FilterTable (exact spelling), or -1.
int FindFilter(const QString &name);

// Raised by ResampleBitmap and ResampleGraphic; what() is the message shown to the user.
class TResampleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills `destination` (sized by the caller) from `source`. Converts the source to
// Format_BGR888 in place and gives the destination the same format and its own size.
// Throws TResampleError("Source bitmap too small") when the source has no pixels, and
// std::bad_alloc when memory runs out.
void ResampleBitmap(QImage &source, QImage &destination, KernelFunction kernel, float support);

// The guarded form: returns an error text instead of throwing for sources that are empty or
// larger than 300,000,000 pixels, and the empty text after resampling.
QString TryResampleBitmap(QImage &source, QImage &destination, KernelFunction kernel,
                          float support);

// Resamples a copy of `picture` (any format) converted to 24-bit pixels into `destination`;
// the caller's picture is left unchanged. Errors pass through as in ResampleBitmap.
void ResampleGraphic(const QImage &picture, QImage &destination, KernelFunction kernel,
                     float support);

// While it lives, resamples started on the calling thread use at most `count` threads (at least
// one) whatever the process-wide setting, so that work resampling several pictures at once can
// share the cores out. Scopes nest; the innermost one holds. Results never depend on it.
class TResampleThreadScope {
public:
    explicit TResampleThreadScope(int count);
    ~TResampleThreadScope();
    TResampleThreadScope(const TResampleThreadScope &) = delete;
    TResampleThreadScope &operator=(const TResampleThreadScope &) = delete;

private:
    int FPrevious;
};

// Internals exposed for tests and benchmarks. The settings are process-wide; they change only
// the speed, never a result.
namespace detail {

// True when a source of width × height pixels is above TryResampleBitmap's limit.
bool ExceedsResampleLimit(qint64 width, qint64 height);

// The widest instruction set the pixel passes may use; the processor may allow less.
enum class TResampleInstructions { Portable, Avx2, Avx512 };
void SetResampleInstructionLimit(TResampleInstructions limit);
// The instruction set the pixel passes use now (the limit, lowered to what the processor has).
TResampleInstructions ResampleInstructions();

// Number of threads the passes may use; 0 means one per hardware thread. Small pictures are
// resampled on the calling thread whatever the setting.
void SetResampleThreadCount(int count);
int ResampleThreadCount();

} // namespace detail

} // namespace quarn
