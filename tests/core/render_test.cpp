/*
 * Checks how text becomes display columns: finding a glyph's six bytes in the table, placing
 * characters in cells from an offset, and copying a single glyph into a frame. Frames start out
 * with old contents where clearing or overwriting is the point.
 */
#include "tvk/render.h"

#include <gtest/gtest.h>

#include <string>

#include "tvktest/glyph_frames.h"

namespace {

using tvk::DisplayFrame;
using tvk::GlyphTable;

using tvktest::NumberedTable;

TEST(GlyphOf, CodeUsesSlotBeforeIt) {
    const GlyphTable table = NumberedTable();
    const auto zeroDigit = tvk::GlyphOf(table, '0');  // code 48 -> slot 47
    EXPECT_EQ(zeroDigit[0], table[47 * 6]);
    EXPECT_EQ(zeroDigit[5], table[47 * 6 + 5]);
    // 255 is the highest code and uses slot 254, bytes 1524 to 1529, so the table's last six bytes
    // belong to no code.
    const auto last = tvk::GlyphOf(table, 255);
    EXPECT_EQ(last[5], table[254 * 6 + 5]);
}

TEST(GlyphOf, CodeZeroIsDark) {
    const GlyphTable table = NumberedTable();
    for (auto byte : tvk::GlyphOf(table, 0)) EXPECT_EQ(byte, 0);
}

struct PlacementCase {
    const char* name;
    std::string text;
    std::size_t offset;
    std::size_t drawn;  // characters drawn, from the first
};

class RenderPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(RenderPlacement, DrawsWholeGlyphsInTheirCells) {
    const auto& param = GetParam();
    const GlyphTable table = NumberedTable();
    DisplayFrame frame;
    frame.fill(0xFF);  // whatever was there before must go
    tvk::RenderText(frame, table, param.text, param.offset);
    EXPECT_EQ(frame, tvktest::FrameOf(table, param.text, param.offset, param.drawn));
}

const std::string Thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";

// The 180 columns hold 30 cells of six. At offset 24 six cells are left, so two of eight
// characters are dropped. The last two offsets test the arithmetic: from the maximum, adding 1 for
// the second character wraps round to cell 0, and from half of it the cell number times six does
// the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderPlacement,
    testing::Values(PlacementCase{"Empty", "", 0, 0}, PlacementCase{"TwelveAtZero", "12", 0, 2},
                    PlacementCase{"TwelveAtThree", "12", 3, 2},
                    PlacementCase{"ThirtyCharactersAllShow", Thirty, 0, 30},
                    PlacementCase{"ThirtyOneLosesTheLast", Thirty + "X", 0, 30},
                    PlacementCase{"EightAtTwentyTwoAllShow", "12:34.56", 22, 8},
                    PlacementCase{"EightAtTwentyFourLoseTwo", "12:34.56", 24, 6},
                    PlacementCase{"OffsetTwentyNineShowsOne", "12", 29, 1},
                    PlacementCase{"OffsetThirtyIsDark", "12", 30, 0},
                    PlacementCase{"HugeOffsetIsDark", "12", std::size_t(-1) / 2, 0},
                    PlacementCase{"MaxOffsetIsDark", "12", std::size_t(-1), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderText, EachRenderingStandsAlone) {
    const GlyphTable table = NumberedTable();
    DisplayFrame frame{};
    // Fourteen characters from cell 2 cover columns 12 to 95. The second text fills only columns 0
    // to 11, so nothing but clearing the frame removes the first.
    tvk::RenderText(frame, table, "LONG TEXT HERE", 2);
    tvk::RenderText(frame, table, "ab", 0);
    DisplayFrame fresh{};
    tvk::RenderText(fresh, table, "ab", 0);
    EXPECT_EQ(frame, fresh);
}

TEST(DrawGlyph, CopiesRatherThanCombines) {
    GlyphTable table{};
    table[('A' - 1) * 6] = 0x0F;
    DisplayFrame frame;
    frame.fill(0xF0);
    tvk::DrawGlyph(frame, table, 'A', 174);
    EXPECT_EQ(frame[174], 0x0F);
    EXPECT_EQ(frame[179], 0x00);
    EXPECT_EQ(frame[173], 0xF0);
    // Column 174 is the last start that fits, as 174 + 6 = 180. Drawn at 175, the glyph would put
    // 0x0F there; the 0x00 is left from the glyph before.
    tvk::DrawGlyph(frame, table, 'A', 175);  // would not fit whole: nothing drawn
    EXPECT_EQ(frame[175], 0x00);
}

}  // namespace
