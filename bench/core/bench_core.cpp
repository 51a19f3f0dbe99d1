// How long the display core takes to render a line of text, to load the glyph table, to make a
// typeface (which caches its glyphs) and to set a short text as a show or an order does.

#include <benchmark/benchmark.h>

#include "tvk/files.h"
#include "tvk/render.h"
#include "tvk/typeset.h"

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

void BM_TypefaceFromGlyphTable(benchmark::State& state) {
    const tvk::GlyphTable table{};
    for (auto _ : state) benchmark::DoNotOptimize(tvk::Typeface::FromGlyphTable(table));
}
BENCHMARK(BM_TypefaceFromGlyphTable);

// A clock's or a short message's text, Cyrillic and Latin, set with the glyph table.
void BM_Typeset30(benchmark::State& state) {
    const tvk::Typeface face = tvk::Typeface::FromGlyphTable(tvk::GlyphTable{});
    const std::string text = "Привет, Tarvik! 12:34:56 ёлка";
    for (auto _ : state) benchmark::DoNotOptimize(tvk::Typeset(face, text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Typeset30);

}  // namespace
