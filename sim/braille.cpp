#include "braille.h"

#include <cstdint>

namespace tvksim {

namespace {

// The dot bits of a braille character (U+2800 + bits), for rows 0-3 of its left and right
// columns. Braille numbers its dots 1-2-3-7 down the left and 4-5-6-8 down the right.
constexpr std::uint8_t LeftDots[4] = {0x01, 0x02, 0x04, 0x40};
constexpr std::uint8_t RightDots[4] = {0x08, 0x10, 0x20, 0x80};

void AppendUtf8(std::string& text, char32_t code) {
    // Braille patterns lie in U+2800-U+28FF: always three bytes.
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
}

}  // namespace

std::string BrailleBoard(const tvk::DisplayFrame& frame) {
    std::string text;
    for (int line = 0; line < BrailleLines; ++line) {
        for (int cell = 0; cell < BrailleCharacters; ++cell) {
            const tvk::ColumnByte left = frame[static_cast<std::size_t>(2 * cell)];
            const tvk::ColumnByte right = frame[static_cast<std::size_t>(2 * cell + 1)];
            char32_t dots = 0;
            for (int dotRow = 0; dotRow < 4; ++dotRow) {
                const int row = 4 * line + dotRow;
                if (tvk::IsLit(left, row)) dots |= LeftDots[dotRow];
                if (tvk::IsLit(right, row)) dots |= RightDots[dotRow];
            }
            AppendUtf8(text, 0x2800 + dots);
        }
        text += '\n';
    }
    return text;
}

}  // namespace tvksim
