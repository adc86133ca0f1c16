// The resampler's pixel passes: a portable form that follows the arithmetic step by step, and a
// vectorised form whose inner loops are built for AVX2 and for AVX-512 (chosen at run time).
//
// The vectorised form keeps every rounding of the portable form:
// - each step of a running sum is a float fused multiply-add, value × weight + sum rounded once,
//   as AccumulateStep does it (8-bit values convert to floats exactly);
// - each output value is summed over its contributions in the same order as the portable form.
//
// Layout. Both passes sum blocks of consecutive bytes side by side: value n of contribution e
// (source position k, weight w) is rows[k * pitch + n].
// - Vertical pass: the rows are the work rows, read in row order.
// - Horizontal pass: works on strips of rows. A strip is first transposed so that source column
//   k of the strip (B G R of each row, row by row) is one line of 3 * StripRows bytes; an output
//   column then sums whole lines, and its results go back to the strip's rows of the work image.
// Six independent running sums a block keep the multiply-add units busy while each waits for the
// previous step of its own sum.

#include "ResamplerInternals.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace quarn::detail {

// ---- Portable passes ----------------------------------------------------------------------------

void HorizontalPassPortable(const TPixels &source, const TPixels &work,
                            const TContributions &columns, int rowBegin, int rowEnd)
{
    for (int y = rowBegin; y < rowEnd; ++y) {
        const std::uint8_t *in = source.Row(y);
        std::uint8_t *out = work.Row(y);
        for (int i = 0; i < work.Width; ++i) {
            const int first = columns.First[i];
            const int count = columns.Count[i];
            for (int channel = 0; channel < 3; ++channel) {
                float sum = 0.0f;
                for (int e = first; e < first + count; ++e)
                    sum = AccumulateStep(
                        sum, in[3 * static_cast<qsizetype>(columns.Index[e]) + channel],
                        columns.Weight[e]);
                out[3 * static_cast<qsizetype>(i) + channel] = SumToChannel(sum);
            }
        }
    }
}

void VerticalPassPortable(const TPixels &work, const TPixels &destination,
                          const TContributions &rows, int rowBegin, int rowEnd,
                          float *accumulators)
{
    // Memory is walked in row order: each contributing work row is added into a row of float
    // sums, which keeps every pixel's order of summation.
    const qsizetype values = 3 * static_cast<qsizetype>(destination.Width);
    for (int j = rowBegin; j < rowEnd; ++j) {
        std::fill(accumulators, accumulators + values, 0.0f);
        const int first = rows.First[j];
        for (int e = first; e < first + rows.Count[j]; ++e) {
            const std::uint8_t *in = work.Row(rows.Index[e]);
            const float weight = rows.Weight[e];
            for (qsizetype x = 0; x < values; ++x)
                accumulators[x] = AccumulateStep(accumulators[x], in[x], weight);
        }
        std::uint8_t *out = destination.Row(j);
        for (qsizetype x = 0; x < values; ++x)
            out[x] = SumToChannel(accumulators[x]);
    }
}

// ---- Inner loops for each instruction set ----------------------------------------------------------

#define QUARN_TARGET_AVX2 __attribute__((target("avx2,fma")))
#define QUARN_TARGET_AVX512 __attribute__((target("avx512f,avx2,fma")))

namespace {

// The contributions of one output.
struct TOutputSum {
    const int *Index;
    const float *Weight;
    int Count;
};

// One value summed straight from the rows; for the few values at the end of a row that do not
// fill a vector.
float SumOneValue(const std::uint8_t *rows, qsizetype pitch, const TOutputSum &sum)
{
    float total = 0.0f;
    for (int e = 0; e < sum.Count; ++e)
        total = AccumulateStep(total, rows[sum.Index[e] * pitch], sum.Weight[e]);
    return total;
}

// Each instruction set supplies BlockValues, a multiple of 24 (whole pixels and whole vectors);
// SumBlock / SumEight(rows, pitch, sum, out), which sum BlockValues (or eight) consecutive bytes
// of the contributing rows and store the results as channel values; and StripRows, the rows of a
// horizontal strip, whose lines of 3 * StripRows values are whole blocks.
struct TAvx2 {
    // Eight float sums to channel values: clamped to 0..255, then rounded to nearest with halves
    // to even (the default rounding of the conversion, as in SumToChannel).
    QUARN_TARGET_AVX2 static inline void Store(std::uint8_t *out, __m256 sums)
    {
        const __m256 clamped = _mm256_min_ps(_mm256_max_ps(sums, _mm256_setzero_ps()),
                                             _mm256_set1_ps(255.0f));
        const __m256i values = _mm256_cvtps_epi32(clamped);
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(values),
                                               _mm256_extracti128_si256(values, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(words, words));
    }

    // Sums Vectors * 8 consecutive values: value n takes rows[index[e] * pitch + n] times
    // weight[e] for e = 0 .. count - 1, in that order, each step rounded once to float. The sums
    // stay in registers.
    template <int Vectors>
    QUARN_TARGET_AVX2 static inline void SumBytes(const std::uint8_t *rows, qsizetype pitch,
                                                  const TOutputSum &sum, std::uint8_t *out)
    {
        __m256 total[Vectors];
#pragma GCC unroll 16
        for (int v = 0; v < Vectors; ++v)
            total[v] = _mm256_setzero_ps();
        for (int e = 0; e < sum.Count; ++e) {
            const std::uint8_t *row = rows + sum.Index[e] * pitch;
            const __m256 weight = _mm256_set1_ps(sum.Weight[e]);
#pragma GCC unroll 16
            for (int v = 0; v < Vectors; ++v) {
                const __m256 values = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + 8 * v))));
                total[v] = _mm256_fmadd_ps(values, weight, total[v]);
            }
        }
#pragma GCC unroll 16
        for (int v = 0; v < Vectors; ++v)
            Store(out + 8 * v, total[v]);
    }

    // Six running sums of eight values; a strip line is one block.
    static constexpr int BlockValues = 48;
    static constexpr int StripRows = 16;

    QUARN_TARGET_AVX2 static void SumBlock(const std::uint8_t *rows, qsizetype pitch,
                                           const TOutputSum &sum, std::uint8_t *out)
    {
        SumBytes<BlockValues / 8>(rows, pitch, sum, out);
    }

    QUARN_TARGET_AVX2 static void SumEight(const std::uint8_t *rows, qsizetype pitch,
                                           const TOutputSum &sum, std::uint8_t *out)
    {
        SumBytes<1>(rows, pitch, sum, out);
    }
};

// GCC 12's AVX-512 intrinsics pass a deliberately undefined vector as the unused merge source,
// which its own uninitialised-value warnings report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

struct TAvx512 {
    // Sixteen float sums to channel values, as TAvx2::Store.
    QUARN_TARGET_AVX512 static inline void Store(std::uint8_t *out, __m512 sums)
    {
        const __m512 clamped = _mm512_min_ps(_mm512_max_ps(sums, _mm512_setzero_ps()),
                                             _mm512_set1_ps(255.0f));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                         _mm512_cvtepi32_epi8(_mm512_cvtps_epi32(clamped)));
    }

    // As TAvx2::SumBytes, with sixteen values a vector.
    template <int Vectors>
    QUARN_TARGET_AVX512 static inline void SumBytes(const std::uint8_t *rows, qsizetype pitch,
                                                    const TOutputSum &sum, std::uint8_t *out)
    {
        __m512 total[Vectors];
#pragma GCC unroll 16
        for (int v = 0; v < Vectors; ++v)
            total[v] = _mm512_setzero_ps();
        for (int e = 0; e < sum.Count; ++e) {
            const std::uint8_t *row = rows + sum.Index[e] * pitch;
            const __m512 weight = _mm512_set1_ps(sum.Weight[e]);
#pragma GCC unroll 16
            for (int v = 0; v < Vectors; ++v) {
                const __m512 values = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 16 * v))));
                total[v] = _mm512_fmadd_ps(values, weight, total[v]);
            }
        }
#pragma GCC unroll 16
        for (int v = 0; v < Vectors; ++v)
            Store(out + 16 * v, total[v]);
    }

    // Six running sums of sixteen values; a strip line is one block.
    static constexpr int BlockValues = 96;
    static constexpr int StripRows = 32;

    QUARN_TARGET_AVX512 static void SumBlock(const std::uint8_t *rows, qsizetype pitch,
                                             const TOutputSum &sum, std::uint8_t *out)
    {
        SumBytes<BlockValues / 16>(rows, pitch, sum, out);
    }

    // The values left at the end of a row are summed eight at a time with the AVX2 form.
    QUARN_TARGET_AVX512 static void SumEight(const std::uint8_t *rows, qsizetype pitch,
                                             const TOutputSum &sum, std::uint8_t *out)
    {
        TAvx2::SumBytes<1>(rows, pitch, sum, out);
    }
};

#pragma GCC diagnostic pop

// ---- The passes ---------------------------------------------------------------------------------

// Copies source columns [0, end) of the rows at rowStart[0 .. rows - 1] into `strip` so that the
// pixels of column k are the 3 * StripRows bytes from strip + k * 3 * StripRows (row by row, B G
// R each). Four bytes are moved at a time: the fourth lands in the next slot of the strip, which
// is written afterwards. `end` stops before the last pixel of the rows, whose fourth byte may lie
// past the picture's buffer.
template <int StripRows, int Rows>
void TransposeColumns(const std::uint8_t *const *rowStart, int rows, int end, std::uint8_t *strip)
{
    // Rows is the number of rows when it is known at compile time (a full strip), 0 otherwise.
    const int count = Rows > 0 ? Rows : rows;
    for (int k = 0; k < end; ++k) {
        std::uint8_t *line = strip + static_cast<qsizetype>(k) * 3 * StripRows;
        const qsizetype offset = 3 * static_cast<qsizetype>(k);
#pragma GCC unroll 32
        for (int r = 0; r < count; ++r) {
            std::uint32_t pixel;
            std::memcpy(&pixel, rowStart[r] + offset, 4);
            std::memcpy(line + 3 * r, &pixel, 4);
        }
    }
}

// Copies source rows [firstRow, firstRow + rows) into `strip`, column by column (see
// TransposeColumns). Missing rows of a short strip are zero; their results are not stored.
template <int StripRows>
void TransposeStrip(const TPixels &source, int firstRow, int rows, std::uint8_t *strip)
{
    constexpr qsizetype LineBytes = 3 * StripRows;
    if (rows < StripRows)
        std::memset(strip, 0, static_cast<std::size_t>(source.Width * LineBytes));
    const std::uint8_t *rowStart[StripRows];
    for (int r = 0; r < rows; ++r)
        rowStart[r] = source.Row(firstRow + r);
    const int last = source.Width - 1;
    if (rows == StripRows)
        TransposeColumns<StripRows, StripRows>(rowStart, rows, last, strip);
    else
        TransposeColumns<StripRows, 0>(rowStart, rows, last, strip);
    // The last pixel of a row can end the picture's buffer, so exactly its three bytes are read.
    std::uint8_t *line = strip + last * LineBytes;
    for (int r = 0; r < rows; ++r)
        std::memcpy(line + 3 * r, rowStart[r] + 3 * static_cast<qsizetype>(last), 3);
}

// Writes the results of output column i for the strip's rows into the work image. Four bytes are
// written at a time, the fourth landing on column i + 1, which is written afterwards; the last
// column gets exactly three, so that no write leaves its row.
template <int StripRows>
void StoreStripColumn(const TPixels &work, int firstRow, int rows, int i,
                      const std::uint8_t *values)
{
    std::uint8_t *out = work.Row(firstRow) + 3 * static_cast<qsizetype>(i);
    if (i + 1 < work.Width) {
        for (int r = 0; r < rows; ++r) {
            std::uint32_t pixel;
            std::memcpy(&pixel, values + 3 * r, 4);
            std::memcpy(out + r * work.Stride, &pixel, 4);
        }
    } else {
        for (int r = 0; r < rows; ++r)
            std::memcpy(out + r * work.Stride, values + 3 * r, 3);
    }
}

TOutputSum OutputSum(const TContributions &list, int n)
{
    return {list.Index.data() + list.First[n], list.Weight.data() + list.First[n], list.Count[n]};
}

template <typename Isa>
void HorizontalPassWith(const TPixels &source, const TPixels &work, const TContributions &columns,
                        int stripBegin, int stripEnd, std::uint8_t *strip)
{
    constexpr int StripRows = Isa::StripRows;
    constexpr int LineValues = 3 * StripRows;
    // One spare byte for the four-byte reads of StoreStripColumn.
    alignas(64) std::uint8_t values[LineValues + 1];
    for (int s = stripBegin; s < stripEnd; ++s) {
        const int firstRow = s * StripRows;
        const int rows = std::min(StripRows, source.Height - firstRow);
        TransposeStrip<StripRows>(source, firstRow, rows, strip);
        for (int i = 0; i < work.Width; ++i) {
            const TOutputSum sum = OutputSum(columns, i);
            for (int block = 0; block < LineValues; block += Isa::BlockValues)
                Isa::SumBlock(strip + block, LineValues, sum, values + block);
            StoreStripColumn<StripRows>(work, firstRow, rows, i, values);
        }
    }
}

template <typename Isa>
void VerticalPassWith(const TPixels &work, const TPixels &destination, const TContributions &rows,
                      int rowBegin, int rowEnd)
{
    constexpr int BlockValues = Isa::BlockValues;
    const qsizetype values = 3 * static_cast<qsizetype>(destination.Width);
    for (int j = rowBegin; j < rowEnd; ++j) {
        const TOutputSum sum = OutputSum(rows, j);
        std::uint8_t *out = destination.Row(j);
        qsizetype x = 0;
        for (; x + BlockValues <= values; x += BlockValues)
            Isa::SumBlock(work.Bits + x, work.Stride, sum, out + x);
        for (; x + 8 <= values; x += 8)
            Isa::SumEight(work.Bits + x, work.Stride, sum, out + x);
        for (; x < values; ++x)
            out[x] = SumToChannel(SumOneValue(work.Bits + x, work.Stride, sum));
    }
}

} // namespace

int VectorStripRows(TResampleInstructions instructions)
{
    return instructions == TResampleInstructions::Avx512 ? TAvx512::StripRows : TAvx2::StripRows;
}

qsizetype StripBytes(TResampleInstructions instructions, int sourceWidth)
{
    return static_cast<qsizetype>(sourceWidth) * 3 * VectorStripRows(instructions);
}

void HorizontalPassVector(TResampleInstructions instructions, const TPixels &source,
                          const TPixels &work, const TContributions &columns, int stripBegin,
                          int stripEnd, std::uint8_t *strip)
{
    if (instructions == TResampleInstructions::Avx512)
        HorizontalPassWith<TAvx512>(source, work, columns, stripBegin, stripEnd, strip);
    else
        HorizontalPassWith<TAvx2>(source, work, columns, stripBegin, stripEnd, strip);
}

void VerticalPassVector(TResampleInstructions instructions, const TPixels &work,
                        const TPixels &destination, const TContributions &rows, int rowBegin,
                        int rowEnd)
{
    if (instructions == TResampleInstructions::Avx512)
        VerticalPassWith<TAvx512>(work, destination, rows, rowBegin, rowEnd);
    else
        VerticalPassWith<TAvx2>(work, destination, rows, rowBegin, rowEnd);
}

} // namespace quarn::detail
