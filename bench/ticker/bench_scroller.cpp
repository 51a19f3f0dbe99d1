// What one step of the scroller engine costs: a frame cut out of a loaded picture.

#include <benchmark/benchmark.h>

#include "tvk/files.h"
#include "tvktest/temp_dir.h"
#include "tvkticker/scroller.h"

namespace {

void BM_StepTicker(benchmark::State& state) {
    tvktest::TempDir dir;
    const auto path =
        dir.Write("picture.tvk", std::string(static_cast<std::size_t>(state.range(0)), '\x55'));
    tvk::TickerState ticker;
    const tvk::File file = tvk::OpenFile(path, "rb");
    tvk::LoadTickerData(ticker, file.get());
    for (auto _ : state) {
        tvk::StepTicker(ticker, 3);
        benchmark::DoNotOptimize(ticker.frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepTicker)->Arg(0)->Arg(1000)->Arg(100000);

}  // namespace
