// Speed of ResampleBitmap on photo-sized pictures, one benchmark per filter, size and thread
// setting:
//   BM_Resample/<filter>/<source>_to_<destination>/threads:<all|1>
// "all" uses one thread per hardware thread, as the programs do; "1" shows the speed of one core.
// Each call includes everything ResampleBitmap does (lists, both passes, the destination).

#include "BenchSupport.h"
#include "Resampler.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

using bench::PhotoLikePicture;

namespace {


// The pictures are made once, outside the timed loops.
const QImage &Source(int width, int height)
{
    // Static locals, so each picture is built once on first use and never inside a timed loop.
    static const QImage large = PhotoLikePicture(4000, 3000);
    static const QImage small = PhotoLikePicture(1000, 750);
    // Only an exact 4000 x 3000 request gets the large picture; any other size gets the 1000 x 750
    // one, which covers every entry of Cases.
    return width == large.width() && height == large.height() ? large : small;
}

void ResampleCase(benchmark::State &state, int filterIndex, int sourceWidth, int sourceHeight,
                  int width, int height, int threads)
{
    // Set before the loop and reset to 0 afterwards, so one case's setting never carries into the
    // next; 0 is the setting the names call "all".
    quarn::detail::SetResampleThreadCount(threads);
    QImage source = Source(sourceWidth, sourceHeight);
    QImage destination(width, height, QImage::Format_BGR888);
    // The index comes from FindFilter by name in RegisterCases.
    const quarn::ResamplingFilter &filter = quarn::FilterTable[filterIndex];
    for (auto _ : state) {
        quarn::ResampleBitmap(source, destination, filter.Kernel, filter.Support);
        benchmark::DoNotOptimize(destination.constBits());
    }
    state.counters["threads"] = quarn::detail::ResampleThreadCount();
    quarn::detail::SetResampleThreadCount(0);
    // The rate counts source pixels: a 4000 x 3000 case is 12 megapixels per call, divided by the
    // time per iteration.
    state.counters["megapixels/s"] = benchmark::Counter(
        double(sourceWidth) * sourceHeight * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

struct TCase {
    const char *Filter;
    int SourceWidth, SourceHeight, Width, Height;
};

// Seven filters shrink 4000 x 3000 to 1600 x 1200, each side by 2.5; Lanczos3 and Mitchell also
// enlarge 1000 x 750 to 2000 x 1500.
const TCase Cases[] = {
    {"Box", 4000, 3000, 1600, 1200},      {"Triangle", 4000, 3000, 1600, 1200},
    {"Hermite", 4000, 3000, 1600, 1200},  {"Bell", 4000, 3000, 1600, 1200},
    {"Lanczos3", 4000, 3000, 1600, 1200}, {"Mitchell", 4000, 3000, 1600, 1200},
    {"B-Spline", 4000, 3000, 1600, 1200}, {"Lanczos3", 1000, 750, 2000, 1500},
    {"Mitchell", 1000, 750, 2000, 1500},
};

bool RegisterCases()
{
    // Nine cases for each of the two thread settings give eighteen benchmarks.
    for (const int threads : {0, 1})
        for (const TCase &c : Cases) {
            const int index = quarn::FindFilter(QString::fromLatin1(c.Filter));
            // For example "BM_Resample/Box/4000x3000_to_1600x1200/threads:all".
            const std::string name = std::string("BM_Resample/") + c.Filter + "/"
                                     + std::to_string(c.SourceWidth) + "x"
                                     + std::to_string(c.SourceHeight) + "_to_"
                                     + std::to_string(c.Width) + "x" + std::to_string(c.Height)
                                     + (threads == 0 ? "/threads:all" : "/threads:1");
            // Real time, because CPU time of the calling thread alone would leave out the work
            // done on the other threads.
            benchmark::RegisterBenchmark(name.c_str(), ResampleCase, index, c.SourceWidth,
                                         c.SourceHeight, c.Width, c.Height, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    return true;
}

const bool Registered = RegisterCases();

} // namespace
