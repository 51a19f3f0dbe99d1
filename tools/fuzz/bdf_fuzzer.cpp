// libFuzzer target for the BDF reader: any text either is refused with a reason or gives glyphs
// whose every stored pixel can be looked at. Built and run by tools/fuzz.sh, not by the tests.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tvk/bdf.h"

namespace {

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tvk::font;
    const auto read = ReadBdf(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read) {
        Check(!read.Message().empty());
        return 0;
    }
    for (const auto& [code, glyph] : read->glyphs) {
        Check(code >= 0);
        Check(glyph.width >= 0 && glyph.width <= MaxGlyphSide);
        Check(glyph.height >= 0 && glyph.height <= MaxGlyphSide);
        Check(glyph.bits.size() ==
              static_cast<std::size_t>(glyph.RowBytes()) * static_cast<std::size_t>(glyph.height));
        // One pixel of margin on every side: PixelAt answers false there, never reads.
        int lit = 0;
        for (int row = -1; row <= glyph.height; ++row) {
            for (int x = -1; x <= glyph.width; ++x) lit += glyph.PixelAt(x, row) ? 1 : 0;
        }
        Check(lit <= glyph.width * glyph.height);
        // What a renderer computes from the metrics must stay inside int.
        const long long right = static_cast<long long>(glyph.xOffset) + glyph.width + glyph.advance;
        const long long top =
            static_cast<long long>(glyph.yOffset) + glyph.height + read->ascent + read->descent;
        Check(right > -(1LL << 20) && right < (1LL << 20) && top > -(1LL << 20) &&
              top < (1LL << 20));
    }
    return 0;
}
