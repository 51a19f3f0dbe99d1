// What one step of the running line costs: a frame cut out of a loaded picture.

#include <benchmark/benchmark.h>

#include <vector>

#include "tvk/scroller.h"

namespace {

void BM_StepTicker(benchmark::State& state) {
    tvk::TickerState line;
    tvk::LoadTickerData(
        line, std::vector<tvk::ColumnByte>(static_cast<std::size_t>(state.range(0)), 0x55));
    for (auto _ : state) {
        tvk::StepTicker(line, 3);
        benchmark::DoNotOptimize(line.frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepTicker)->Arg(0)->Arg(1000)->Arg(100000);

}  // namespace
