// The text setter and the UTF-8 it reads: given in pieces of any size, a text gives what the
// whole text gives, read character by character the plain way (DecodeUtf8, then each
// character's glyph). Over texts made of the bytes where UTF-8 goes wrong, so that the quick
// paths for plain runs are held to the careful one.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "tvk/encoding.h"
#include "tvk/typeset.h"
#include "tvktest/glyph_frames.h"

namespace {

using tvk::TextSetter;

// ASCII, line breaks, continuation bytes, leads of every length, the leads of overlong forms,
// surrogates and codes beyond U+10FFFF, and bytes that never lead.
constexpr unsigned char Edges[] = {0x00, 'A',  ' ',  '\n', '\r', 0x7F, 0x80, 0x8F, 0x9F, 0xA0,
                                   0xAB, 0xBF, 0xC0, 0xC1, 0xC2, 0xD0, 0xD1, 0xDF, 0xE0, 0xE2,
                                   0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF};

// Texts of runs of plain text (ASCII and Cyrillic, long enough for a word at a time) broken by
// edge bytes, seeded so that a failure repeats.
std::vector<std::string> Texts() {
    std::vector<std::string> texts = {
        "",
        "Привет, мир! Hello\r\n",
        "\xEF\xBB\xBF"
        "AЖ",
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "B",
        "ЖЖЖЖЖЖЖЖЖЖЖЖЖ\xD0",            // cut short at the end
        "ЖЖЖЖЖЖЖ\xC0\xAFЖЖЖЖЖЖЖЖ",      // overlong in a run of two-byte sequences
        "abcdefg\xD0\x96zzzzzzzzzzzz",  // a lead in the last byte of a word
        "€😀中\u2028\u2029",
        "A\xEF\xBF\xBD"
        "B",  // U+FFFD written out is well-formed
    };
    std::mt19937 random(41);
    const std::string plain[] = {"abcdefgh", "Жёлтый ", "12:34 ", "«ёлка»", "WAWЁ", "\r\n"};
    for (int n = 0; n < 300; ++n) {
        std::string text;
        const int parts = static_cast<int>(random() % 12);
        for (int part = 0; part < parts; ++part) {
            if (random() % 3 == 0) {
                text += static_cast<char>(Edges[random() % std::size(Edges)]);
            } else {
                text += plain[random() % std::size(plain)];
            }
        }
        texts.push_back(text);
    }
    return texts;
}

// Cut points: every `size` bytes.
std::vector<std::string_view> Pieces(std::string_view text, std::size_t size) {
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at < text.size(); at += size) pieces.push_back(text.substr(at, size));
    return pieces;
}

// A font with a narrow glyph, glyphs of six and of more than eight columns, one too wide for a
// cached width, one beyond the cached characters, a "?" and a U+FFFD of its own; no "€".
tvk::Typeface SmallFont() {
    std::map<char32_t, tvk::ColumnImage> glyphs;
    glyphs[U'?'] = {1, 2, 3};
    glyphs[U'A'] = {4};
    glyphs[U'Ж'] = {5, 6, 7, 8, 9, 10};
    glyphs[U'W'] = tvk::ColumnImage(11, 0x55);
    glyphs[U'Ё'] = tvk::ColumnImage(300, 0x0F);
    glyphs[U'中'] = tvk::ColumnImage(9, 0xF0);
    glyphs[U' '] = {0, 0};
    glyphs[U'\uFFFD'] = {0x7E, 0x7E};
    return tvk::Typeface::Proportional(std::move(glyphs));
}

struct Set {
    std::string columns;
    std::int64_t replaced = 0;
    bool operator==(const Set&) const = default;
};

void PrintTo(const Set& set, std::ostream* out) {
    *out << set.columns.size() << " columns, " << set.replaced << " replaced";
}

// Each character's glyph, one after another.
Set PlainlySet(const tvk::Typeface& face, const std::u32string& characters) {
    Set set;
    for (const char32_t character : characters) {
        const tvk::Typeface::Glyph glyph = face.GlyphFor(character);
        set.columns.append(glyph.columns.begin(), glyph.columns.end());
        set.replaced += glyph.replaced ? 1 : 0;
    }
    return set;
}

// `put` is called with the setter for each piece; a small piece of columns makes the setter
// hand on often.
template <typename Put>
Set SetInPieces(const tvk::Typeface& face, TextSetter::Breaks breaks,
                const std::vector<std::string_view>& pieces, Put put) {
    Set set;
    TextSetter setter(
        face, breaks,
        [&](std::span<const tvk::ColumnByte> columns) {
            set.columns.append(columns.begin(), columns.end());
            return true;
        },
        7);
    for (const std::string_view piece : pieces) EXPECT_TRUE(put(setter, piece));
    EXPECT_TRUE(setter.Finish());
    set.replaced = setter.Replaced();
    return set;
}

class EitherFace : public testing::TestWithParam<bool> {
  protected:
    tvk::Typeface Face() const {
        return GetParam() ? SmallFont() : tvk::Typeface::FromGlyphTable(tvktest::NumberedTable());
    }
};

TEST_P(EitherFace, Utf8InAnyPiecesIsSetAsEachDecodedCharactersGlyph) {
    const tvk::Typeface face = Face();
    for (const std::string& text : Texts()) {
        const Set expected = PlainlySet(face, tvk::DecodeUtf8(text));
        EXPECT_EQ(tvk::Typeset(face, text).columns,
                  tvk::ColumnImage(expected.columns.begin(), expected.columns.end()))
            << testing::PrintToString(text);
        for (const std::size_t size : {1, 2, 3, 5, 8, 9, 64}) {
            const Set set =
                SetInPieces(face, TextSetter::Breaks::AsCharacters, Pieces(text, size),
                            [](TextSetter& setter, auto piece) { return setter.PutUtf8(piece); });
            EXPECT_EQ(set, expected) << testing::PrintToString(text) << " in pieces of " << size;
        }
    }
}

// A text file in pieces gives what it gives whole, whichever encoding the whole is read in.
TEST_P(EitherFace, TextFileInAnyPiecesIsSetAsTheWholeFile) {
    const tvk::Typeface face = Face();
    for (const std::string& text : Texts()) {
        tvk::Utf8Check check;
        check.Add(text);
        const tvk::TextEncoding encoding = check.Finish();
        const auto putFile = [encoding](TextSetter& setter, std::string_view piece) {
            return setter.PutTextFile(piece, encoding);
        };
        const Set whole = SetInPieces(face, TextSetter::Breaks::EndLines, {text}, putFile);
        for (const std::size_t size : {1, 2, 3, 4, 7, 16, 17}) {
            EXPECT_EQ(SetInPieces(face, TextSetter::Breaks::EndLines, Pieces(text, size), putFile),
                      whole)
                << testing::PrintToString(text) << " in pieces of " << size;
        }
    }
}

// Every character the typeface caches, and a few beyond, as its glyph: the cache holds what
// GlyphFor gives.
TEST_P(EitherFace, EveryCachedCharacterIsSetAsItsGlyph) {
    const tvk::Typeface face = Face();
    std::u32string characters;
    for (char32_t character = 0; character < 0x2300; ++character) characters += character;
    characters += U"中😀\U0010FFFF";
    Set set;
    TextSetter setter(face, TextSetter::Breaks::AsCharacters,
                      [&](std::span<const tvk::ColumnByte> columns) {
                          set.columns.append(columns.begin(), columns.end());
                          return true;
                      });
    EXPECT_TRUE(setter.PutCharacters(characters));
    EXPECT_TRUE(setter.Finish());
    set.replaced = setter.Replaced();
    EXPECT_EQ(set, PlainlySet(face, characters));
}

INSTANTIATE_TEST_SUITE_P(Faces, EitherFace, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "font" : "glyph_table"; });

// The quick check of plain runs says what the careful reading of the whole text says.
TEST(Utf8Check, InAnyPiecesAgreesWithTheWholeText) {
    for (const std::string& text : Texts()) {
        const tvk::TextEncoding expected =
            tvk::IsValidUtf8(text) ? tvk::TextEncoding::Utf8 : tvk::TextEncoding::Windows1251;
        for (const std::size_t size : {1, 2, 3, 8, 9, 1000}) {
            tvk::Utf8Check check;
            for (const std::string_view piece : Pieces(text, size)) check.Add(piece);
            EXPECT_EQ(check.Finish(), expected)
                << testing::PrintToString(text) << " in pieces of " << size;
        }
    }
}

TEST(DecodeTextFile, DropsOneByteOrderMarkOfUtf8AndReadsTheRestAsWindows1251) {
    EXPECT_EQ(tvk::DecodeTextFile("\xEF\xBB\xBF\xEF\xBB\xBF"
                                  "A"),
              U"\uFEFFA");
    EXPECT_EQ(tvk::DecodeTextFile("\xEF\xBB\xBF\xFF"), U"п»їя");
    EXPECT_EQ(tvk::DecodeTextFile("Ж\xC0\xAF"), U"Р–АЇ");
}

// Once the sink refuses a piece the setter hands on nothing more and says so.
TEST(TextSetter, StopsAtTheFirstPieceTheSinkRefuses) {
    const tvk::Typeface face = tvk::Typeface::FromGlyphTable(tvktest::NumberedTable());
    int pieces = 0;
    TextSetter setter(
        face, TextSetter::Breaks::EndLines,
        [&](std::span<const tvk::ColumnByte>) {
            ++pieces;
            return false;
        },
        12);
    EXPECT_FALSE(setter.PutUtf8("ABCDEFGH"));
    EXPECT_FALSE(setter.PutTextFile("more\nlines\n", tvk::TextEncoding::Utf8));
    EXPECT_FALSE(setter.PutCharacters(U"Жёлтый"));
    EXPECT_FALSE(setter.Finish());
    EXPECT_EQ(pieces, 1);
}

}  // namespace
