#include "braille.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The text's lines as code points (the board uses braille only, so decoding is simple).
std::vector<std::u32string> Lines(const std::string& text) {
    std::vector<std::u32string> lines(1);
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == '\n') {
            lines.emplace_back();
            ++i;
            continue;
        }
        EXPECT_EQ(lead & 0xF0, 0xE0) << "not a three-byte character at " << i;
        lines.back() += static_cast<char32_t>(((lead & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) |
                                              (text[i + 2] & 0x3F));
        i += 3;
    }
    EXPECT_TRUE(lines.back().empty()) << "the last line ends with a newline";
    lines.pop_back();
    return lines;
}

TEST(BrailleBoard, DarkBoardIsTwoLinesOfNinetyBlankCells) {
    const auto lines = Lines(tvksim::BrailleBoard(tvk::DisplayFrame{}));
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) EXPECT_EQ(line, std::u32string(90, U'\u2800'));
}

struct LightCase {
    friend void PrintTo(const LightCase& param, std::ostream* out) {
        *out << "column " << param.column << " row " << param.row;
    }

    int column;
    int row;
    std::size_t line;
    std::size_t cell;
    char32_t character;
};

class BrailleLight : public testing::TestWithParam<LightCase> {};

TEST_P(BrailleLight, LightsItsOwnDotOnly) {
    const LightCase& param = GetParam();
    tvk::DisplayFrame frame{};
    frame[static_cast<std::size_t>(param.column)] = tvk::RowBit(param.row);

    const auto lines = Lines(tvksim::BrailleBoard(frame));

    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t line = 0; line < lines.size(); ++line) {
        ASSERT_EQ(lines[line].size(), 90u);
        for (std::size_t cell = 0; cell < lines[line].size(); ++cell) {
            const bool lit = line == param.line && cell == param.cell;
            EXPECT_EQ(lines[line][cell], lit ? param.character : U'\u2800')
                << "line " << line << ", cell " << cell;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lights, BrailleLight,
                         testing::Values(LightCase{0, 0, 0, 0, U'\u2801'},       // dot 1
                                         LightCase{0, 3, 0, 0, U'\u2840'},       // dot 7
                                         LightCase{1, 0, 0, 0, U'\u2808'},       // dot 4
                                         LightCase{1, 3, 0, 0, U'\u2880'},       // dot 8
                                         LightCase{2, 4, 1, 1, U'\u2801'},       // lower half
                                         LightCase{179, 7, 1, 89, U'\u2880'},    // last light
                                         LightCase{100, 2, 0, 50, U'\u2804'}));  // dot 3

}  // namespace
