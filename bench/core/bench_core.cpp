// How long the display core takes to render a line of text and to load the glyph table.

#include <benchmark/benchmark.h>

#include "tvk/files.h"
#include "tvk/render.h"

namespace {

void BM_RenderText30(benchmark::State& state) {
    tvk::GlyphTable table{};
    if (!tvk::LoadGlyphTable(table, TVK_FONTS_DIR "/chartable.tvk")) {
        state.SkipWithError("the glyph table cannot be loaded");
        return;
    }
    tvk::DisplayFrame frame{};
    const std::string text = "Tarvik 0123456789 ABCDEFGHIJK!";
    for (auto _ : state) {
        tvk::RenderText(frame, table, text, 0);
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderText30);

void BM_LoadGlyphTable(benchmark::State& state) {
    tvk::GlyphTable table{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(tvk::LoadGlyphTable(table, TVK_FONTS_DIR "/chartable.tvk"));
    }
}
BENCHMARK(BM_LoadGlyphTable);

}  // namespace
