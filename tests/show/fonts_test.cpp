// Text set with the glyph table and with BDF fonts.

#include <gtest/gtest.h>

#include <string>

#include "tvk/fonts.h"
#include "tvk/typeset.h"
#include "tvktest/temp_dir.h"

namespace {

using tvk::ColumnImage;
using tvk::FontError;
using tvk::LoadTypeface;

// A BDF font of `height` rows (descent 1) holding "i" (1 column wide), "m" (5) and "?" (3).
std::string SmallFont(int height = 8) {
    const std::string ascent = std::to_string(height - 1);
    return "STARTFONT 2.1\nFONT small\nSIZE 8 75 75\nFONTBOUNDINGBOX 6 8 0 -1\n"
           "STARTPROPERTIES 2\nFONT_ASCENT " +
           ascent +
           "\nFONT_DESCENT 1\nENDPROPERTIES\n"
           "CHARS 3\n"
           "STARTCHAR i\nENCODING 105\nBBX 1 3 0 0\nBITMAP\n80\n80\n80\nENDCHAR\n"
           "STARTCHAR m\nENCODING 109\nBBX 5 1 0 0\nBITMAP\nF8\nENDCHAR\n"
           "STARTCHAR question\nENCODING 63\nBBX 2 1 1 -1\nBITMAP\nC0\nENDCHAR\n"
           "ENDFONT\n";
}

TEST(GlyphTableText, DrawsEachCharactersWindows1251Slot) {
    tvk::GlyphTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<tvk::ColumnByte>(i / 6);
    const auto face = tvk::Typeface::FromGlyphTable(table);

    // "Я" is 0xDF, "A" 0x41; "€" is in the code page (0x88), "✓" is not and becomes "?".
    const tvk::TextImage text = tvk::Typeset(face, "AЯ€✓");
    ColumnImage expected;
    for (const int code : {0x41, 0xDF, 0x88, int{'?'}})
        expected.insert(expected.end(), 6, code - 1);
    EXPECT_EQ(text.columns, expected);
    EXPECT_EQ(text.replaced, 1);
}

TEST(BdfText, IsProportionalAndStandsOnTheBaseline) {
    tvktest::TempDir dir;
    const auto font = LoadTypeface(dir.Write("small.bdf", SmallFont()));
    ASSERT_TRUE(font) << font.Message();

    // The baseline is row 6 (a descent of 1): "i" stands on it, three rows high; "m" is one row
    // on the baseline; the "?" that stands for "ж" starts one column in, below the baseline.
    const tvk::TextImage text = tvk::Typeset(**font, "imж");
    const ColumnImage expected = {0b0000'1110, 0b0000'0010, 0b0000'0010, 0b0000'0010, 0b0000'0010,
                                  0b0000'0010, 0,           0b0000'0001, 0b0000'0001};
    EXPECT_EQ(text.columns, expected);
    EXPECT_EQ(text.replaced, 1);
    EXPECT_LT(tvk::Typeset(**font, "i").columns.size(), tvk::Typeset(**font, "m").columns.size());
}

TEST(BdfText, TheTestFontDrawsCyrillicByUnicode) {
    const auto font = LoadTypeface(TVK_TEST_DATA_DIR "/tiny.bdf");
    ASSERT_TRUE(font) << font.Message();
    // "Ж" (U+0416) is a 5-column box one column in, in the top two rows: "#.#.#" over ".###.".
    const tvk::TextImage text = tvk::Typeset(**font, "Ж");
    EXPECT_EQ(text.columns,
              (ColumnImage{0, 0b1000'0000, 0b0100'0000, 0b1100'0000, 0b0100'0000, 0b1000'0000}));
}

struct RefusedFont {
    const char* name;
    std::string text;
    FontError error;
    const char* says;
};

TEST(BdfText, RefusesFontsItCannotUse) {
    const RefusedFont cases[] = {
        {"tall.bdf", SmallFont(9), FontError::TooTall, "9 pixels high"},
        {"broken.bdf", "STARTFONT 2.1\nCHARS 1\nSTARTCHAR a\n", FontError::Malformed, "line"},
    };
    tvktest::TempDir dir;
    for (const RefusedFont& c : cases) {
        const auto font = LoadTypeface(dir.Write(c.name, c.text));
        ASSERT_FALSE(font) << c.name;
        EXPECT_EQ(font.ErrorKind(), c.error) << c.name;
        EXPECT_NE(font.Message().find(c.says), std::string::npos) << font.Message();
    }
    EXPECT_EQ(LoadTypeface(dir / "missing.bdf").ErrorKind(), FontError::CannotOpen);
    EXPECT_EQ(LoadTypeface(dir / "missing.tvk").ErrorKind(), FontError::CannotOpen);
}

}  // namespace
