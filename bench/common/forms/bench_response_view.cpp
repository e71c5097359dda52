// Repaints a response view with ten bands at the PEQ editor's size into an
// image and reports frames per second; a second case changes one band per
// frame, as a drag does.
#include "bench/support/widgetbenchmain.h"
#include "common/forms/biquadresponse.h"
#include "common/forms/peqview.h"
#include "common/models/tables.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace
{
void addTenBands(PEQView& view)
{
    for (int i = 0; i < 10; ++i)
        view.addBand(i, 1 + i % 9, 40.0 * (i + 1) * (i + 1), 1.0 + 0.3 * i, (i % 2 ? 6.0 : -4.0), 0.0,
                     bandColor(i), true);
}

void BM_RepaintTenBands(benchmark::State& state)
{
    PEQView view;
    view.resize(800, 350);
    addTenBands(view);
    QImage image(800, 350, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        view.render(&image);
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RepaintTenBands)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RepaintWhileDragging(benchmark::State& state)
{
    PEQView view;
    view.resize(800, 350);
    addTenBands(view);
    QImage image(800, 350, QImage::Format_ARGB32_Premultiplied);
    double fc = 100.0;
    for (auto _ : state) {
        fc = fc > 20000.0 ? 100.0 : fc * 1.01;
        view.setBandFreq(3, fc); // hidden view: no repaint of its own
        view.render(&image);
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RepaintWhileDragging)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frame, grids and labels only: the part of a repaint that no band changes.
void BM_RepaintNoBands(benchmark::State& state)
{
    PEQView view;
    view.resize(800, 350);
    QImage image(800, 350, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        view.render(&image);
}
BENCHMARK(BM_RepaintNoBands)->Unit(benchmark::kMillisecond)->UseRealTime();

// The curve computation alone, uncached: ten bands at 800 columns.
void BM_TenBandCurvesUncached(benchmark::State& state)
{
    for (auto _ : state) {
        double total = 0.0;
        for (int band = 0; band < 10; ++band) {
            const BiquadCoefficients c = BiquadResponse::coefficients(1 + band % 9, 40.0 * (band + 1) * (band + 1),
                                                                      1.0, 6.0);
            for (int x = 0; x < 800; ++x)
                total += BiquadResponse::levelDb(BiquadResponse::response(c, 20.0 * std::pow(10.0, x / 226.4) / 96000.0), 0.0);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_TenBandCurvesUncached)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
