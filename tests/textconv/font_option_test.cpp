// tvktext --font: a BDF font draws each character at its own width, a glyph table replaces
// chartable.tvk, and a font that cannot be used stops the program before any output.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "textconv_gtest.h"

namespace {

using textconvtest::DistinctTable;
using textconvtest::Glyphs;
using textconvtest::RunTvktext;
using tvktest::TempDir;

// A font `height` rows high (descent 1): "i" 1 column wide, "m" 5, a space 3, "?" 3.
std::string ProportionalFont(int height = 8) {
    // The height is ascent plus descent, so 9 gives an ascent of 8 and a descent of 1. Only the
    // space has a DWIDTH, which makes it 3 columns wide though its box is 1. The others take their
    // width from the box and its offset: "?" is 1 + 2 = 3.
    return "STARTFONT 2.1\nFONT proportional\nSIZE 8 75 75\nFONTBOUNDINGBOX 6 8 0 -1\n"
           "STARTPROPERTIES 2\nFONT_ASCENT " +
           std::to_string(height - 1) +
           "\nFONT_DESCENT 1\nENDPROPERTIES\nCHARS 4\n"
           "STARTCHAR space\nENCODING 32\nDWIDTH 3 0\nBBX 1 1 0 0\nBITMAP\n00\nENDCHAR\n"
           "STARTCHAR i\nENCODING 105\nBBX 1 3 0 0\nBITMAP\n80\n80\n80\nENDCHAR\n"
           "STARTCHAR m\nENCODING 109\nBBX 5 1 0 0\nBITMAP\nF8\nENDCHAR\n"
           "STARTCHAR question\nENCODING 63\nBBX 2 1 1 -1\nBITMAP\nC0\nENDCHAR\n"
           "ENDFONT\n";
}

// On the baseline, row 6: "i" lights rows 4 to 6, "m" row 6; "?" stands below it, in row 7.
const std::string I = "\x0E";
// Each byte is one column with the top row in the highest bit, so row 6 is 0x02 and row 7 is 0x01.
// The bitmap F8 has five bits set, hence five equal columns.
const std::string M(5, '\x02');
// The length is given because the first column is dark: without it the string would end at that
// zero byte and be empty.
const std::string Question = std::string("\0\x01\x01", 3);
// As wide as the font's space, 3 columns by its DWIDTH, and all dark.
const std::string LineFeedGap(3, '\0');

class FontOption : public testing::Test {
  protected:
    FontOption() { textconvtest::WriteGlyphTable(dir, DistinctTable()); }

    TempDir dir;
};

TEST_F(FontOption, BdfFontSetsEachCharacterAtItsWidthAndLineFeedsAsASpace) {
    dir.Write("font.bdf", ProportionalFont());
    dir.Write("in.txt", "im\r\n\ni");
    const auto run = RunTvktext({"--font", "font.bdf", "in.txt", "-o", "out.tvk"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    EXPECT_TRUE(run.errorOutput.isEmpty()) << run.errorOutput.toStdString();
    // CR LF is one break, the next line feed closes an empty line, and the last line is closed
    // without a break of its own. That makes 1 + 5 + 3, then 3, then 1 + 3: 16 bytes in all.
    EXPECT_EQ(TempDir::Read(dir / "out.tvk"), I + M + LineFeedGap + LineFeedGap + I + LineFeedGap);
}

TEST_F(FontOption, CharactersTheFontLacksAreItsQuestionMarkAndCounted) {
    dir.Write("font.bdf", ProportionalFont());
    // Both dashes are in use: the text comes from standard input and the picture goes to standard
    // output, so the message about replaced characters has to stay on standard error to keep the
    // picture whole.
    const auto run =
        RunTvktext({"--font", "font.bdf", "-", "-o", "-"}, dir.path(), QByteArray("iЖ"));
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    EXPECT_EQ(run.output.toStdString(), I + Question + LineFeedGap);
    EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("not in the font")))
        << run.errorOutput.toStdString();
    EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("1"))) << run.errorOutput.toStdString();
}

TEST_F(FontOption, GlyphTableReplacesChartable) {
    tvk::GlyphTable other{};
    for (std::size_t i = 0; i < other.size(); ++i) other[i] = static_cast<tvk::ColumnByte>(i % 7);
    dir.Write("other.tvk", std::string(reinterpret_cast<const char*>(other.data()), other.size()));
    // With the usual table gone, the glyphs can only come from the file named by --font.
    std::filesystem::remove(dir / tvk::GlyphTableFileName);
    dir.Write("in.txt", "AЖ");
    const auto run = RunTvktext({"--font", "other.tvk", "in.txt", "-o", "out.tvk"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    // The codes stay those of the usual table, 65 for A and 198 for Ж; only the shapes behind them
    // change.
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), Glyphs(other, {65, 198, 10}));
}

struct RefusedFontCase {
    const char* name;
    std::string font;  // written to font.bdf; empty for none
    textconvtest::Arguments arguments;
    int exitCode;
    const char* says;
};

void PrintTo(const RefusedFontCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedFont : public testing::TestWithParam<RefusedFontCase> {};

TEST_P(RefusedFont, ExitsWithAMessageAndNoOutput) {
    const RefusedFontCase& c = GetParam();
    TempDir dir;
    textconvtest::WriteGlyphTable(dir, DistinctTable());
    dir.Write("in.txt", "im");
    // Rows without font text leave font.bdf unwritten; they name another file that does not exist,
    // or give --font no name at all.
    if (!c.font.empty()) dir.Write("font.bdf", c.font);
    textconvtest::ExpectRefused(RunTvktext(c.arguments, dir.path()), c.exitCode, c.says, dir);
}

// An ascent of 8 and a descent of 1 make 9 rows, one more than the 8 bits of a column byte can
// hold. The malformed font breaks off inside its first character. A --font with nothing after it
// is a wrong argument list, so it exits with 2, while a font that cannot be used exits with 1.
INSTANTIATE_TEST_SUITE_P(
    FontOption, RefusedFont,
    testing::Values(
        RefusedFontCase{"nine_pixels_high",
                        ProportionalFont(9),
                        {"--font", "font.bdf", "in.txt", "-o", "out.tvk"},
                        1,
                        "9 pixels high"},
        RefusedFontCase{"malformed",
                        "STARTFONT 2.1\nCHARS 1\nSTARTCHAR a\n",
                        {"--font", "font.bdf", "in.txt", "-o", "out.tvk"},
                        1,
                        "line"},
        RefusedFontCase{
            "missing", "", {"--font", "none.bdf", "in.txt", "-o", "out.tvk"}, 1, "none.bdf"},
        RefusedFontCase{
            "missing_table", "", {"--font", "none.tvk", "in.txt", "-o", "out.tvk"}, 1, "none.tvk"},
        RefusedFontCase{"no_name", "", {"in.txt", "-o", "out.tvk", "--font"}, 2, "font"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TableSizeCase {
    const char* name;
    const char* file;  // the table written, of `bytes` bytes
    std::size_t bytes;
    textconvtest::Arguments arguments;
};

void PrintTo(const TableSizeCase& c, std::ostream* out) {
    *out << c.name;
}

class WrongSizeTable : public testing::TestWithParam<TableSizeCase> {};

// A glyph table is exactly 1536 bytes: a cut-short one, or some other file given by mistake, is
// refused on the command line rather than drawn with as far as it goes.
TEST_P(WrongSizeTable, StopsTheCommandLineWithAMessageAndNoOutput) {
    const TableSizeCase& c = GetParam();
    TempDir dir;
    textconvtest::WriteGlyphTable(dir, DistinctTable());
    // Must follow WriteGlyphTable: the chartable rows overwrite the good table with one of the
    // wrong size. In the font.tvk rows the good table stays in place, so the test also shows that
    // the program does not fall back on it.
    dir.Write(c.file, std::string(c.bytes, '\x11'));
    dir.Write("in.txt", "im");
    textconvtest::ExpectRefused(RunTvktext(c.arguments, dir.path()), 1,
                                "a glyph table is exactly 1536 bytes", dir);
}

// The sizes sit right beside the exact one, 1535 and 1537, and far from it, 0 and 1'000'001, so
// that both a short read and an overlong file are caught. The empty table is tried with the
// picture going to standard output.
INSTANTIATE_TEST_SUITE_P(
    FontOption, WrongSizeTable,
    testing::Values(
        TableSizeCase{
            "font_one_short", "font.tvk", 1535, {"--font", "font.tvk", "in.txt", "-o", "out.tvk"}},
        TableSizeCase{"font_of_a_megabyte",
                      "font.tvk",
                      1'000'001,
                      {"--font", "font.tvk", "in.txt", "-o", "out.tvk"}},
        TableSizeCase{"font_empty", "font.tvk", 0, {"--font", "font.tvk", "in.txt", "-o", "-"}},
        TableSizeCase{"chartable_one_short", "chartable.tvk", 1535, {"in.txt", "-o", "out.tvk"}},
        TableSizeCase{"chartable_one_long", "chartable.tvk", 1537, {"in.txt", "-o", "out.tvk"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
