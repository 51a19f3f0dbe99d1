/*
 * Checks the path from a BDF font to a glyph table, first through the library and then through the
 * tvkfont program. The tiny font is read once and parsed again by the tests that build a table
 * from it; BuildGlyphTable places its glyphs by the codes of a named encoding, and Slot picks out
 * the six column bytes of one code. The malformed cases each change one spot in that same font
 * text and expect the error to name the right line. The program tests run the built tool in a
 * temporary folder and look at the files it leaves.
 */
#include "glyph_table_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>

#include "tvk/bdf.h"
#include "tvktest/temp_dir.h"

namespace {

using tvk::font::BuildGlyphTable;
using tvktest::TempDir;

// A file that cannot be opened gives an empty string rather than an error, which then shows up as
// a parse failure in the tests.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string TinyFont = ReadText(TVK_TEST_DATA_DIR "/tiny.bdf");

// EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
// After a failure the test goes on with an empty font.
tvk::font::BdfFont ParseBdf(const std::string& text) {
    auto read = tvk::font::ReadBdf(text);
    EXPECT_TRUE(read) << tvk::font::LineAndMessage(read.Error());
    return read ? std::move(read).Value() : tvk::font::BdfFont{};
}

// Codes start at 1, so code 0 has no slot: 'A', which is 65, takes bytes 384 to 389. The span only
// points into the table, so the table must be kept in a variable while the span is in use.
std::span<const tvk::ColumnByte> Slot(const tvk::GlyphTable& table, int code) {
    return std::span(table).subspan(static_cast<std::size_t>(code - 1) * 6, 6);
}

TEST(BuildGlyphTable, DrawsOnTheBaselineWithTheTopRowInBitSeven) {
    const auto built = BuildGlyphTable(ParseBdf(TinyFont), "windows-1251");
    // "A": rows 1..6 of the cell; column 0 is lit in rows 2..6, the bar in row 4.
    const auto a = Slot(built.table, 'A');
    // Bit 7 is row 0, so the set bits 5 to 1 are rows 2 to 6. In the next byte, bit 6 is the top
    // in row 1 and bit 3 the bar in row 4.
    EXPECT_EQ(a[0], 0b00111110);
    EXPECT_EQ(a[1], 0b01001000);
    EXPECT_EQ(a[2], 0b01001000);
    EXPECT_EQ(a[3], 0b00111110);
    EXPECT_EQ(a[4], 0);
    EXPECT_EQ(a[5], 0);
    // "g" has a descender: its last bitmap row stands below the baseline, in row 7.
    const auto g = Slot(built.table, 'g');
    // Bits 3 to 0 are rows 4 to 7, down to the bottom row of the cell.
    EXPECT_EQ(g[3], 0b00001111);
    EXPECT_EQ(g[0], 0b00000100);
}

TEST(BuildGlyphTable, MapsCodesThroughTheEncoding) {
    const auto font = ParseBdf(TinyFont);
    // Cyrillic capital Zhe is byte 0xC6 in Windows-1251 and 0xF6 in KOI8-R; the glyph is offset
    // one column right and sits high in the cell.
    const auto cp1251 = BuildGlyphTable(font, "windows-1251");
    const auto koi8 = BuildGlyphTable(font, "KOI8-R");
    // The leading 0 is the one-column offset. 0x80 lights row 0, 0x40 row 1 and 0xC0 both.
    const std::vector<tvk::ColumnByte> zhe = {0, 0x80, 0x40, 0xC0, 0x40, 0x80};
    EXPECT_EQ(std::vector(Slot(cp1251.table, 0xC6).begin(), Slot(cp1251.table, 0xC6).end()), zhe);
    EXPECT_EQ(std::vector(Slot(koi8.table, 0xF6).begin(), Slot(koi8.table, 0xF6).end()), zhe);
}

TEST(BuildGlyphTable, MissingGlyphsStayDarkAndAreListed) {
    const auto built = BuildGlyphTable(ParseBdf(TinyFont), "windows-1251");
    // Codes 1 to 255 are counted, and the tiny font has glyphs for three of them: "A", "g" and
    // Zhe.
    EXPECT_EQ(built.missingCodes.size(), 255u - 3u);
    EXPECT_EQ(std::count(built.missingCodes.begin(), built.missingCodes.end(), 'A'), 0);
    EXPECT_EQ(std::count(built.missingCodes.begin(), built.missingCodes.end(), 'B'), 1);
    for (auto byte : Slot(built.table, 'B')) EXPECT_EQ(byte, 0);
}

TEST(BuildGlyphTable, UnknownEncodingIsRefused) {
    EXPECT_THROW(BuildGlyphTable(ParseBdf(TinyFont), "no-such-encoding"), std::invalid_argument);
}

struct MalformedCase {
    const char* name;
    std::string from;  // replaced in the tiny font...
    std::string to;    // ...by this
    int line;          // the line the error must name
};

class MalformedBdf : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedBdf, NamesTheLine) {
    std::string text = TinyFont;
    const auto& param = GetParam();
    // Only the first match is replaced, so a pattern has to be long enough to hit the glyph it
    // means. The check after it catches a pattern that no longer occurs in the font.
    const auto at = text.find(param.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, param.from.size(), param.to);
    const auto read = tvk::font::ReadBdf(text);
    ASSERT_FALSE(read) << "accepted a malformed font";
    EXPECT_EQ(read.Error().line, param.line) << tvk::font::LineAndMessage(read.Error());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedBdf,
    testing::Values(MalformedCase{"NotAFont", "STARTFONT 2.1", "HELLO", 1},
                    MalformedCase{"BadNumber", "BBX 5 8 0 -1\nBITMAP\n00\n60",
                                  "BBX 5 x 0 -1\nBITMAP\n00\n60", 12},
                    MalformedCase{"BadHex", "60\n90\n90\nF0", "60\nZ0\n90\nF0", 16},
                    MalformedCase{"TooFewRows", "70\n90\n70\n10\n", "70\n90\n", 29},
                    MalformedCase{"NoEndChar", "ENDCHAR\nSTARTCHAR g", "STARTCHAR g", 22},
                    MalformedCase{"Truncated", "ENDFONT", "", 39}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through the shell, which is what makes the redirections in the arguments work; paths are
// not quoted, so they must hold no spaces. The result is the status from std::system, not always
// the plain exit code, so callers only compare it with 0.
int RunTool(const std::string& arguments) {
    const std::string command = std::string(TVKFONT_PATH) + " " + arguments;
    return std::system(command.c_str());
}

TEST(TvkfontTool, WritesATableAndPreviewsIt) {
    TempDir dir;
    const auto out = dir / "chartable.tvk";
    ASSERT_EQ(RunTool(std::string(TVK_TEST_DATA_DIR "/tiny.bdf -o ") + out.string() + " 2>" +
                      (dir / "err.txt").string()),
              0);
    // 256 times 6 bytes.
    EXPECT_EQ(std::filesystem::file_size(out), 1536u);
    EXPECT_NE(TempDir::Read(dir / "err.txt").find("no glyph for 252 code(s)"), std::string::npos);

    ASSERT_EQ(RunTool("--preview " + out.string() + " >" + (dir / "preview.txt").string()), 0);
    const std::string preview = TempDir::Read(dir / "preview.txt");
    // Row 1 of "A" is lit in columns 1 and 2 only, the two bytes with bit 6 set.
    EXPECT_NE(preview.find(".##..."), std::string::npos);  // the top of "A"
}

TEST(TvkfontTool, MalformedFontWritesNothing) {
    TempDir dir;
    const auto font = dir.Write("bad.bdf", "STARTFONT 2.1\nFONT_ASCENT 7\nSTARTCHAR x\nBBX 1\n");
    const auto out = dir / "chartable.tvk";
    EXPECT_NE(RunTool(font.string() + " -o " + out.string() + " 2>" + (dir / "err.txt").string()),
              0);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_NE(TempDir::Read(dir / "err.txt").find("line 4"), std::string::npos);
}

}  // namespace
