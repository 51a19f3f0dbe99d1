#include "tvk/terminal_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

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
    const auto lines = Lines(tvk::BrailleBoard(tvk::DisplayFrame{}));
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

    const auto lines = Lines(tvk::BrailleBoard(frame));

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

struct WidthCase {
    const char* name;
    int width;                    // asked for
    std::size_t drawn;            // characters a line
    std::vector<int> lit;         // board columns lit in every row
    std::vector<char32_t> first;  // the first line's characters, from its start
    std::vector<char32_t> last;   // the first line's last characters
};

class BrailleWidth : public testing::TestWithParam<WidthCase> {};

// Narrower boards keep every lit column visible: a dot column stands for the board columns it
// covers and is lit when any of them is.
TEST_P(BrailleWidth, FitsTheWidthAndKeepsEveryLitColumn) {
    const WidthCase& c = GetParam();
    tvk::DisplayFrame frame{};
    for (const int column : c.lit) frame[static_cast<std::size_t>(column)] = 0xFF;
    const auto lines = Lines(tvk::BrailleBoard(frame, c.width));
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        ASSERT_EQ(line.size(), c.drawn);
        EXPECT_EQ(line.substr(0, c.first.size()), std::u32string(c.first.begin(), c.first.end()));
        EXPECT_EQ(line.substr(line.size() - c.last.size()),
                  std::u32string(c.last.begin(), c.last.end()));
    }
    // Nothing lit beyond the cells named.
    const auto lit = [](const auto& cells) {
        return std::count_if(cells.begin(), cells.end(), [](char32_t c) { return c != U'\u2800'; });
    };
    EXPECT_EQ(lit(lines[0]), lit(c.first) + lit(c.last));
}

INSTANTIATE_TEST_SUITE_P(
    Widths, BrailleWidth,
    testing::Values(
        // Full width: column 0 is the left dots of cell 0, column 179 the right dots of cell 89.
        WidthCase{"full", 90, 90, {0, 179}, {U'\u2847', U'\u2800'}, {U'\u2800', U'\u28B8'}},
        WidthCase{"wider_is_full", 200, 90, {0, 179}, {U'\u2847'}, {U'\u28B8'}},
        // 60 characters: 120 dot columns for 180 board columns, one or two each.
        WidthCase{"sixty", 60, 60, {0, 179}, {U'\u2847', U'\u2800'}, {U'\u2800', U'\u28B8'}},
        WidthCase{"sixty_neighbours", 60, 60, {1, 2}, {U'\u28B8', U'\u2800'}, {U'\u2800'}},
        // 45 characters: every dot column stands for two board columns.
        WidthCase{"forty_five", 45, 45, {3}, {U'\u28B8', U'\u2800'}, {U'\u2800'}},
        WidthCase{"one", 1, 1, {90}, {U'\u28B8'}, {}},
        WidthCase{"none_is_one", 0, 1, {0}, {U'\u2847'}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardWidth, FollowsTheTerminalUpToNinety) {
    const std::pair<int, int> cases[] = {{0, 90}, {20, 20}, {60, 60}, {90, 90}, {120, 90}};
    for (const auto& [columns, width] : cases) {
        EXPECT_EQ(tvk::BoardWidthFor(columns), width) << columns;
    }
}

}  // namespace
