/*
 * Checks the BDF reader on fixture files that must be refused and on small fonts written out as
 * strings. Each malformed fixture is a table row, and one parameterised test reads it from disk,
 * passes its text to ReadBdf and compares the error's kind, line and message. The other tests call
 * ReadBdf directly, once with a text over the size limit and twice with fonts that must be
 * accepted, whose advances and, in one case, pixels are then examined.
 */
#include "tvk/bdf.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tvktest/temp_dir.h"

namespace {

using tvk::font::BdfErrorKind;
using tvk::font::LineAndMessage;
using tvk::font::ReadBdf;
using tvktest::TempDir;

std::string Fixture(const std::string& name) {
    return TempDir::Read(TVK_TEST_DATA_DIR "/malformed/" + name);
}

struct MalformedFixture {
    const char* file;  // under tests/data/malformed
    int line;          // the line the error names
    BdfErrorKind kind;
    const char* says;  // part of the message
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MalformedFixture. A failing case is then shown by its file name.
void PrintTo(const MalformedFixture& c, std::ostream* out) {
    *out << c.file;
}

class MalformedFont : public testing::TestWithParam<MalformedFixture> {};

TEST_P(MalformedFont, IsRefusedNamingItsLine) {
    const MalformedFixture& c = GetParam();
    const auto read = ReadBdf(Fixture(c.file));
    ASSERT_FALSE(read) << "accepted";
    const std::string text = LineAndMessage(read.Error());
    EXPECT_EQ(read.ErrorKind(), c.kind) << text;
    EXPECT_EQ(read.Error().line, c.line) << text;
    EXPECT_NE(read.Message().find(c.says), std::string::npos) << text;
}

const MalformedFixture MalformedFixtures[] = {
    {"box_after_bitmap.bdf", 9, BdfErrorKind::BoxAfterBitmap, "BBX after BITMAP"},
    {"box_grows_after_bitmap.bdf", 9, BdfErrorKind::BoxAfterBitmap, "BBX after BITMAP"},
    {"two_bitmaps.bdf", 9, BdfErrorKind::SecondBitmap, "second BITMAP"},
    {"too_few_rows.bdf", 9, BdfErrorKind::WrongRowCount, "2 bitmap rows"},
    {"width_at_int_limit.bdf", 6, BdfErrorKind::OutOfRange, "BBX size"},
    {"offset_at_int_limit.bdf", 6, BdfErrorKind::OutOfRange, "BBX offset"},
    {"offset_at_int_minimum.bdf", 6, BdfErrorKind::OutOfRange, "BBX offset"},
    {"offset_past_int.bdf", 6, BdfErrorKind::BadNumber, "99999999999"},
    {"advance_at_int_limit.bdf", 7, BdfErrorKind::OutOfRange, "DWIDTH"},
    {"ascent_at_int_limit.bdf", 2, BdfErrorKind::OutOfRange, "FONT_ASCENT"},
    // "BBX 8 -1 0 0" and "BBX -1 8 0 0": a negative height would size the bitmap beyond memory.
    {"negative_height.bdf", 6, BdfErrorKind::OutOfRange, "BBX size"},
    {"negative_width.bdf", 6, BdfErrorKind::OutOfRange, "BBX size"},
    {"too_many_rows.bdf", 10, BdfErrorKind::WrongRowCount, "more than the 2 bitmap rows"},
    // "6" for a row of 8 columns: one digit of the two the row's byte takes.
    {"row_too_short.bdf", 9, BdfErrorKind::BadBitmapRow, "bitmap row too short"},
    {"row_bad_digit.bdf", 9, BdfErrorKind::BadBitmapRow, "bad hex digit"},
    {"properties_unended_before_glyph.bdf", 3, BdfErrorKind::UnendedProperties,
     "STARTCHAR on line 6"},
    {"properties_unended_at_end.bdf", 3, BdfErrorKind::UnendedProperties, "the file ends"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, MalformedFont, testing::ValuesIn(MalformedFixtures),
                         [](const auto& info) {
                             // GoogleTest asks for parameter names of letters and digits, so
                             // "two_bitmaps.bdf" is cut at the dot and becomes "twobitmaps". The
                             // results must stay distinct: two files differing only in underscores
                             // would clash.
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             std::erase(name, '_');
                             return name;
                         });

TEST(ReadBdf, TooLargeATextIsRefusedUnread) {
    // One byte more than MaxBdfBytes. The refusal concerns the text as a whole, so LineAndMessage
    // must add nothing to the message.
    const auto read = ReadBdf(std::string(tvk::font::MaxBdfBytes + 1, '\n'));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.ErrorKind(), BdfErrorKind::TooLarge);
    EXPECT_EQ(LineAndMessage(read.Error()), read.Message()) << "no line to name";
}

// What a renderer of proportional text needs: box, advance and the rows, with every pixel
// outside the box dark.
TEST(ReadBdf, KeepsTheBoxTheAdvanceAndTheRows) {
    const auto read = ReadBdf(
        "STARTFONT 2.1\nFONT_ASCENT 7\nFONT_DESCENT 1\nDWIDTH 6 0\n"
        "STARTCHAR i\nENCODING 105\nBBX 1 3 2 0\nBITMAP\n80\n00\n80\nENDCHAR\n"
        "STARTCHAR w\nENCODING 119\nDWIDTH 11 0\nBBX 10 1 0 0\nBITMAP\nFFC0\nENDCHAR\n"
        "STARTCHAR x\nENCODING 120\nBBX 3 1 1 0\nBITMAP\nA0\nENDCHAR\nENDFONT\n");
    ASSERT_TRUE(read) << LineAndMessage(read.Error());
    const auto& glyphs = read->glyphs;
    ASSERT_EQ(glyphs.size(), 3u);

    const auto& i = glyphs.at('i');
    EXPECT_EQ(i.advance, 6);  // the font's DWIDTH
    EXPECT_EQ(i.xOffset, 2);
    // The rows are 80, 00 and 80, and the top bit is the leftmost pixel, so column 0 is lit in
    // rows 0 and 2. Coordinates count from the box's own corner, without the x offset of 2.
    EXPECT_TRUE(i.PixelAt(0, 0));
    EXPECT_FALSE(i.PixelAt(0, 1));
    EXPECT_TRUE(i.PixelAt(0, 2));
    for (const auto& [x, row] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 3}}) {
        EXPECT_FALSE(i.PixelAt(x, row)) << x << "," << row;
    }

    const auto& w = glyphs.at('w');
    EXPECT_EQ(w.advance, 11);  // its own DWIDTH
    EXPECT_EQ(w.RowBytes(), 2);
    // FFC0 is 1111 1111 1100 0000: ten lit bits for columns 0 to 9, then six bits of padding.
    for (int x = 0; x < 10; ++x) EXPECT_TRUE(w.PixelAt(x, 0)) << x;
    EXPECT_FALSE(w.PixelAt(10, 0));  // padding bits stay outside

    // This glyph has no DWIDTH and follows one that has: it must get the font's 6, not the 11 of
    // its neighbour.
    EXPECT_EQ(glyphs.at('x').advance, 6);
}

TEST(ReadBdf, WithoutAnyDwidthTheAdvanceIsTheRightEdge) {
    const auto read = ReadBdf(
        "STARTFONT 2.1\nFONT_ASCENT 7\nFONT_DESCENT 1\n"
        "STARTCHAR x\nENCODING 120\nBBX 3 1 1 0\nBITMAP\nA0\nENDCHAR\nENDFONT\n");
    ASSERT_TRUE(read) << LineAndMessage(read.Error());
    // The box starts at x offset 1 and is 3 wide, so its right edge is 1 + 3 = 4.
    EXPECT_EQ(read->glyphs.at('x').advance, 4);
}

}  // namespace
