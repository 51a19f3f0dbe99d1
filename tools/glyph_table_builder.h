#pragma once

// Turns a bitmap font into a glyph table, and a glyph table into text a person can check.

#include <string>
#include <vector>

#include "tvk/bdf.h"
#include "tvk/display.h"

namespace tvk::font {

struct BuiltGlyphTable {
    GlyphTable table{};
    std::vector<int> missingCodes;  // codes 1..255 the font has no glyph for; they stay dark
};

// For every code 1..255: maps the byte through `encoding` (a name Qt knows, such as
// "windows-1251") to a Unicode character and draws that character's glyph into slot code - 1,
// 8 rows, the font's baseline placed so that its descent ends on the bottom row. Pixels outside
// the 6 x 8 cell are cut off. Throws std::invalid_argument for an unknown encoding.
BuiltGlyphTable BuildGlyphTable(const BdfFont& font, const std::string& encoding);

// The table as text: rows of 16 glyphs, '#' for a lit pixel and '.' for a dark one, each band
// headed by the codes it shows.
std::string PreviewGlyphTable(const GlyphTable& table);

}  // namespace tvk::font
