#pragma once

// The resampler's internals: the arithmetic shared by its passes, the contribution lists and the
// pixel passes. Used by the resampler and its tests; the portable and the vectorised passes give
// bit-identical results.

#include "Resampler.h"

#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <vector>

namespace quarn::detail {

// Every value the resampler keeps as a 32-bit float is rounded by this one conversion (to the
// nearest float, ties to even), so each rounding the arithmetic depends on is visible by name.
inline float RoundToFloat(double value)
{
    return static_cast<float>(value);
}

// One step of a weighted sum: sum + weight × value, rounded once to a float. A fused
// multiply-add is exactly that single rounding; going through double would round twice and, in
// rare cases, land on a midpoint between two floats that the exact sum is not on.
inline float AccumulateStep(float sum, std::uint8_t value, float weight)
{
    return std::fma(weight, static_cast<float>(value), sum);
}

// A finished sum becomes a channel value: clamped to 0..255, otherwise rounded to the nearest
// integer with halves to the even neighbour (the default rounding mode of nearbyint).
inline std::uint8_t SumToChannel(float sum)
{
    if (sum > 255.0f)
        return 255;
    if (sum < 0.0f)
        return 0;
    return static_cast<std::uint8_t>(std::nearbyint(sum));
}

// The contributions of every output column (or row) of one axis, in flat arrays: output n uses
// entries First[n] .. First[n] + Count[n] - 1 of Index (source column or row) and Weight.
struct TContributions {
    std::vector<int> First;
    std::vector<int> Count;
    std::vector<int> Index;
    std::vector<float> Weight;
};

// The contributions of the destinationSize outputs of one axis from sourceSize source pixels.
TContributions BuildContributions(int sourceSize, int destinationSize, KernelFunction kernel,
                                  float support);

// A 24-bit picture in memory: Stride bytes from one row to the next.
struct TPixels {
    std::uint8_t *Bits = nullptr;
    qsizetype Stride = 0;
    int Width = 0;
    int Height = 0;

    std::uint8_t *Row(qsizetype y) const { return Bits + y * Stride; }
};

// Horizontal pass over source rows [rowBegin, rowEnd), portable form.
void HorizontalPassPortable(const TPixels &source, const TPixels &work,
                            const TContributions &columns, int rowBegin, int rowEnd);

// Vertical pass over destination rows [rowBegin, rowEnd), portable form; accumulators holds
// destination.Width * 3 floats.
void VerticalPassPortable(const TPixels &work, const TPixels &destination,
                          const TContributions &rows, int rowBegin, int rowEnd,
                          float *accumulators);

// The vectorised passes, for instructions Avx2 or Avx512. The horizontal pass works on strips
// of VectorStripRows(instructions) source rows (strip s starts at row s times that); each thread
// needs a buffer of StripBytes(instructions, source width) bytes for the transposed strip.
int VectorStripRows(TResampleInstructions instructions);
qsizetype StripBytes(TResampleInstructions instructions, int sourceWidth);

// Horizontal pass over the strips [stripBegin, stripEnd).
void HorizontalPassVector(TResampleInstructions instructions, const TPixels &source,
                          const TPixels &work, const TContributions &columns, int stripBegin,
                          int stripEnd, std::uint8_t *strip);

// Vertical pass over destination rows [rowBegin, rowEnd).
void VerticalPassVector(TResampleInstructions instructions, const TPixels &work,
                        const TPixels &destination, const TContributions &rows, int rowBegin,
                        int rowEnd);

} // namespace quarn::detail
