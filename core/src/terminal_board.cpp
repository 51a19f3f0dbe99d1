#include "tvk/terminal_board.h"

#ifndef _WIN32
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "tvk/whole_number.h"

namespace tvk {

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
ColumnByte DotColumn(const DisplayFrame& frame, int dot, int dots) {
    const int first = dot * FrameColumns / dots;
    const int end = std::max(first + 1, (dot + 1) * FrameColumns / dots);
    ColumnByte lights = 0;
    for (int column = first; column < end; ++column) {
        lights |= frame[static_cast<std::size_t>(column)];
    }
    return lights;
}

}  // namespace

std::string BrailleBoard(const DisplayFrame& frame, int width) {
    width = std::clamp(width, 1, BrailleCharacters);
    const int dots = 2 * width;
    std::string text;
    for (int line = 0; line < BrailleLines; ++line) {
        for (int cell = 0; cell < width; ++cell) {
            const ColumnByte left = DotColumn(frame, 2 * cell, dots);
            const ColumnByte right = DotColumn(frame, 2 * cell + 1, dots);
            char32_t pattern = 0;
            for (int dotRow = 0; dotRow < 4; ++dotRow) {
                const int row = 4 * line + dotRow;
                if (IsLit(left, row)) pattern |= LeftDots[dotRow];
                if (IsLit(right, row)) pattern |= RightDots[dotRow];
            }
            AppendUtf8(text, 0x2800 + pattern);
        }
        text += '\n';
    }
    return text;
}

int TerminalColumns(int fd) {
#ifndef _WIN32
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#else
    (void)fd;
#endif
    if (const char* columns = std::getenv("COLUMNS")) {
        if (const auto value = ParseWhole(columns, 1, std::numeric_limits<int>::max())) {
            return static_cast<int>(*value);
        }
    }
    return 0;
}

int BoardWidthFor(int columns) {
    return columns <= 0 ? BrailleCharacters : std::min(columns, BrailleCharacters);
}

void TerminalBoard::Show(const DisplayFrame& frame) {
    frame_ = frame;
    Draw();
}

void TerminalBoard::Resized() {
    if (drawn_) Draw();
}

void TerminalBoard::Draw() {
#ifdef _WIN32
    const int width = BoardWidthFor(TerminalColumns(-1));
#else
    const int width = BoardWidthFor(TerminalColumns(fileno(out_)));
#endif
    // Back up over the board's two lines and clear to the end of the screen, so that a wider
    // board drawn before leaves nothing behind.
    const std::string text = (drawn_ ? "\x1b[2F\x1b[J" : "") + BrailleBoard(frame_, width);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
    drawn_ = true;
}

}  // namespace tvk
