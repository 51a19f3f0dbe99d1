#include "braille.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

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

// The lights of dot column `dot` of `dots`: the board columns it covers, OR-ed together.
tvk::ColumnByte DotColumn(const tvk::DisplayFrame& frame, int dot, int dots) {
    const int first = dot * tvk::FrameColumns / dots;
    const int end = std::max(first + 1, (dot + 1) * tvk::FrameColumns / dots);
    tvk::ColumnByte lights = 0;
    for (int column = first; column < end; ++column) {
        lights |= frame[static_cast<std::size_t>(column)];
    }
    return lights;
}

}  // namespace

std::string BrailleBoard(const tvk::DisplayFrame& frame, int width) {
    width = std::clamp(width, 1, BrailleCharacters);
    const int dots = 2 * width;
    std::string text;
    for (int line = 0; line < BrailleLines; ++line) {
        for (int cell = 0; cell < width; ++cell) {
            const tvk::ColumnByte left = DotColumn(frame, 2 * cell, dots);
            const tvk::ColumnByte right = DotColumn(frame, 2 * cell + 1, dots);
            char32_t pattern = 0;
            for (int dotRow = 0; dotRow < 4; ++dotRow) {
                const int row = 4 * line + dotRow;
                if (tvk::IsLit(left, row)) pattern |= LeftDots[dotRow];
                if (tvk::IsLit(right, row)) pattern |= RightDots[dotRow];
            }
            AppendUtf8(text, 0x2800 + pattern);
        }
        text += '\n';
    }
    return text;
}

int TerminalColumns(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        const int value = std::atoi(columns);
        if (value > 0) return value;
    }
    return 0;
}

int BoardWidthFor(int columns) {
    return columns <= 0 ? BrailleCharacters : std::min(columns, BrailleCharacters);
}

}  // namespace tvksim
