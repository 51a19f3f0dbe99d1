#pragma once

// Glyph tables and frames worked out by hand, to compare with what a program sends (for the
// Qt tests: frames are compared as readable text).

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tvk/display.h"

namespace tvktest {

// Every slot holds bytes of its own (byte i is i % 251 + 1 plus `shift`, never the same for
// neighbouring slots), so a glyph drawn from the wrong slot or column shows.
inline tvk::GlyphTable NumberedTable(int shift = 0) {
    tvk::GlyphTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<tvk::ColumnByte>((i % 251 + 1 + shift) % 256);
    }
    return table;
}

inline std::string_view AsBytes(const tvk::GlyphTable& table) {
    return {reinterpret_cast<const char*>(table.data()), table.size()};
}

// The frame that shows the first `drawn` characters of `codes` (single-byte codes) from cell
// `firstCell` on, each as the 6 columns of its slot, and nothing else.
inline tvk::DisplayFrame FrameOf(const tvk::GlyphTable& table, std::string_view codes,
                                 std::size_t firstCell, std::size_t drawn) {
    tvk::DisplayFrame frame{};
    for (std::size_t j = 0; j < drawn; ++j) {
        const auto code = static_cast<unsigned char>(codes[j]);
        for (std::size_t column = 0; column < tvk::GlyphColumns; ++column) {
            frame[(firstCell + j) * tvk::GlyphColumns + column] =
                table[(code - 1u) * tvk::GlyphColumns + column];
        }
    }
    return frame;
}

inline tvk::DisplayFrame FrameOf(const tvk::GlyphTable& table, std::string_view codes,
                                 std::size_t firstCell) {
    return FrameOf(table, codes, firstCell, codes.size());
}

inline tvk::DisplayFrame ToFrame(const std::vector<std::uint8_t>& bytes) {
    tvk::DisplayFrame frame{};
    for (std::size_t i = 0; i < frame.size() && i < bytes.size(); ++i) frame[i] = bytes[i];
    return frame;
}

// A frame as hex, one group of 12 digits per text cell, so that a failed comparison shows which
// cells differ.
inline QByteArray Hex(const tvk::DisplayFrame& frame) {
    QByteArray text;
    for (std::size_t cell = 0; cell < frame.size() / tvk::GlyphColumns; ++cell) {
        const auto* first = reinterpret_cast<const char*>(frame.data()) + cell * tvk::GlyphColumns;
        text += QByteArray(first, tvk::GlyphColumns).toHex() + ' ';
    }
    return text;
}

}  // namespace tvktest
