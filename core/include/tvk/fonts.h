#pragma once

// Loading the typeface text is drawn with: a glyph table file (.tvk, 256 glyphs of 6 columns)
// or a BDF bitmap font (.bdf) of at most 8 pixels' height, whose glyphs keep their own widths.

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "tvk/bdf.h"
#include "tvk/result.h"
#include "tvk/typeset.h"

namespace tvk {

enum class FontError { CannotOpen, Malformed, TooTall, WrongSize };

// How a glyph table file is taken: as far as it goes (the bytes present, up to 1536), or only
// when it is exactly 1536 bytes long (WrongSize otherwise).
enum class TableReading { AsFound, Exact };

// The typeface (never null), or what went wrong, the message without the file's name.
using FontLoad = Result<std::shared_ptr<const Typeface>, FontError>;

// "a glyph table is exactly 1536 bytes (this file has N)", for a table of the wrong size.
std::string WrongTableSize(const std::filesystem::path& path);

// Whether `path` names a BDF font: it ends in ".bdf", in any case.
bool IsBdfName(const std::filesystem::path& path);

// A name ending in ".bdf" (any case) is read as a BDF font, anything else as a glyph table, read
// as `reading` says.
FontLoad LoadTypeface(const std::filesystem::path& path,
                      TableReading reading = TableReading::AsFound);

// A BDF font as a proportional typeface: each glyph as wide as it advances, standing on the
// baseline as in the glyph table (the font's descent fills the bottom rows).
FontLoad TypefaceFromBdfText(std::string_view bdfText);

// Sets the glyph's pixels in `columns`, column 0 being the glyph's origin, on a board whose
// baseline is row `baselineRow`. Pixels beyond the columns or the board's rows are cut off.
void DrawBdfGlyph(const font::BdfGlyph& glyph, int baselineRow, std::span<ColumnByte> columns);

// The row a font's baseline stands on: its descent fills the rows below.
int BaselineRow(const font::BdfFont& font);

}  // namespace tvk
