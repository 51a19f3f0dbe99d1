#pragma once

// The vocabulary of the Tarvik display: column bytes, frames, pictures and the glyph table.
//
// A column byte holds 8 pixels of one column: bit 7 (value 128) is the top row (row 0), bit 0
// the bottom row (row 7). A set bit is a lit pixel. Every run of column bytes starts with the
// leftmost column.

#include <array>
#include <cstdint>
#include <vector>

namespace tvk {

inline constexpr int DisplayRows = 8;
inline constexpr int FrameColumns = 180;
inline constexpr int GlyphColumns = 6;
inline constexpr int GlyphTableBytes = 256 * GlyphColumns;  // 1536
inline constexpr int PortBaudRate = 14400;

using ColumnByte = std::uint8_t;

// What the display shows at once; column 0 is the leftmost and is sent first.
using DisplayFrame = std::array<ColumnByte, FrameColumns>;

// A picture of any width, exactly as stored in a picture file (no header).
using ColumnImage = std::vector<ColumnByte>;

// 256 glyphs of 6 columns; character code c (1..255) uses slot c - 1. Slot 255 is never used.
using GlyphTable = std::array<ColumnByte, GlyphTableBytes>;

// The bit of a column byte that holds row `row` (0 = top).
constexpr ColumnByte RowBit(int row) {
    return static_cast<ColumnByte>(1u << (7 - row));
}

constexpr bool IsLit(ColumnByte column, int row) {
    return (column & RowBit(row)) != 0;
}

}  // namespace tvk
