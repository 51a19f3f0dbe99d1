#pragma once

// The numbered glyph table the tests draw with, and the frames and pictures worked out by hand
// from it, to compare with what the code under test draws.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tvk/display.h"

namespace tvktest {

// Every slot holds bytes of its own (byte i is i % 251 + 1 plus `shift`, never the same for
// neighbouring slots), so a glyph drawn from the wrong slot or column shows.
inline tvk::GlyphTable NumberedTable(int shift = 0) {
    tvk::GlyphTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<tvk::ColumnByte>((static_cast<int>(i % 251) + 1 + shift) % 256);
    }
    return table;
}

inline std::string_view AsBytes(const tvk::GlyphTable& table) {
    return {reinterpret_cast<const char*>(table.data()), table.size()};
}

// The frame that shows the first `drawn` characters of `codes` (single-byte codes) from cell
// `firstCell` on, each as the 6 columns of its slot (code c in slot c - 1), and nothing else.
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

// A picture of the glyphs of `codes` side by side; code 0 draws six dark columns.
inline tvk::ColumnImage PictureOf(const tvk::GlyphTable& table, const std::vector<int>& codes) {
    tvk::ColumnImage picture;
    for (const int code : codes) {
        for (std::size_t column = 0; column < tvk::GlyphColumns; ++column) {
            picture.push_back(code == 0 ? 0 : table[(code - 1) * tvk::GlyphColumns + column]);
        }
    }
    return picture;
}

// The first frame's worth of `bytes`; bytes that are missing stay 0, so a short frame shows.
inline tvk::DisplayFrame ToFrame(std::string_view bytes) {
    tvk::DisplayFrame frame{};
    for (std::size_t i = 0; i < frame.size() && i < bytes.size(); ++i) {
        frame[i] = static_cast<tvk::ColumnByte>(bytes[i]);
    }
    return frame;
}

}  // namespace tvktest
