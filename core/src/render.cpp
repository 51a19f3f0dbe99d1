/*
 * Turns text bytes into columns of a display frame, one fixed-width glyph for each byte.
 * RenderText blanks the frame and gives each byte a cell, and DrawGlyph copies in the columns that
 * GlyphOf finds.
 */
#include "tvk/render.h"

#include <algorithm>

namespace tvk {

namespace {
constexpr std::array<ColumnByte, GlyphColumns> DarkGlyph{};
}

std::span<const ColumnByte, GlyphColumns> GlyphOf(const GlyphTable& table, unsigned char code) {
    if (code == 0) return DarkGlyph;
    // The table holds no entry for code 0, so code 1 starts at its first column and code 255 at
    // 254 * GlyphColumns.
    return std::span<const ColumnByte, GlyphColumns>(table.data() + (code - 1) * GlyphColumns,
                                                     GlyphColumns);
}

void DrawGlyph(DisplayFrame& frame, const GlyphTable& table, unsigned char code,
               std::size_t startColumn) {
    // A glyph is drawn whole or not at all; the copy below has no bounds check of its own.
    if (startColumn > LastGlyphStart) return;
    const auto glyph = GlyphOf(table, code);
    std::copy(glyph.begin(), glyph.end(), frame.begin() + static_cast<std::ptrdiff_t>(startColumn));
}

void RenderText(DisplayFrame& frame, const GlyphTable& table, std::string_view text,
                std::size_t cellOffset) {
    frame.fill(0);
    constexpr std::size_t cellCount = FrameColumns / GlyphColumns;
    // Checked before multiplying so that a huge offset cannot wrap around into the frame.
    for (std::size_t j = 0; j < text.size() && cellOffset < cellCount && j < cellCount - cellOffset;
         ++j) {
        DrawGlyph(frame, table, static_cast<unsigned char>(text[j]),
                  (j + cellOffset) * GlyphColumns);
    }
}

}  // namespace tvk
