#pragma once

// Drawing text into a frame: each character becomes the 6 columns of its glyph, laid on a grid
// of 30 text cells (cell n covers columns 6n to 6n + 5).

#include <cstddef>
#include <span>
#include <string_view>

#include "tvk/display.h"

namespace tvk {

// The last column at which a whole glyph still fits: cell 29, columns 174..179.
inline constexpr std::size_t LastGlyphStart = FrameColumns - GlyphColumns;

// The 6 columns that `code` draws: slot code - 1 of the table; code 0 has no slot and is dark.
std::span<const ColumnByte, GlyphColumns> GlyphOf(const GlyphTable& table, unsigned char code);

// Copies the glyph of `code` into columns startColumn..startColumn + 5, replacing what was there.
// Does nothing when startColumn > LastGlyphStart: a glyph is drawn whole or not at all.
void DrawGlyph(DisplayFrame& frame, const GlyphTable& table, unsigned char code,
               std::size_t startColumn);

// Clears the frame, then draws character j of `text` (single-byte codes) in cell j + cellOffset.
// Characters whose cell lies past the last one are dropped.
void RenderText(DisplayFrame& frame, const GlyphTable& table, std::string_view text,
                std::size_t cellOffset);

}  // namespace tvk
