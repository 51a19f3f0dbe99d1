/*
 * Calls the text reader and the converter directly, without starting tvktext. One table of cases
 * feeds strings to ConvertText and compares the picture with the glyphs of the expected codes.
 * Another writes the same two lines in several encodings and line endings, reads them with
 * ReadText and converts the result, so every spelling must end in one picture. The remaining tests
 * cover files that cannot be read and the size limit.
 */
#include "text_conversion.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "textconv_gtest.h"

namespace {

using namespace std::string_literals;
using textconvtest::DistinctTable;
using textconvtest::Glyphs;
using textconvtest::ToBytes;
using textconvtest::ToQString;
using tvktest::TempDir;

struct ConversionCase {
    const char* name;
    // A std::string rather than a plain pointer, so that a text can hold a zero byte: "A\0B"s
    // keeps all three characters.
    std::string text;  // UTF-8
    std::vector<int> codes;
    int replaced = 0;
};

void PrintTo(const ConversionCase& c, std::ostream* out) {
    *out << c.name;
}

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, EachLineGivesItsGlyphsThenALineFeed) {
    const ConversionCase& c = GetParam();
    const tvk::GlyphTable table = DistinctTable();
    const tvktext::TextPicture result =
        tvktext::ConvertText(QString::fromUtf8(ToBytes(c.text)), table);
    EXPECT_EQ(result.picture, Glyphs(table, c.codes));
    EXPECT_EQ(result.replaced, c.replaced);
}

// A break ends a line and does not start another: "A\n\n" is the line A and one empty line, so 65,
// 10, 10. CR LF counts as one break. In the last row three codes are 63 but only two are counted,
// as the typed question mark is a real character.
INSTANTIATE_TEST_SUITE_P(
    TextConversion, Conversion,
    testing::Values(
        ConversionCase{"one_line", "AB", {65, 66, 10}},
        ConversionCase{"two_lines", "A\nB", {65, 10, 66, 10}},
        ConversionCase{"empty_text_has_no_lines", "", {}},
        ConversionCase{"final_break_ends_the_last_line", "A\nB\n", {65, 10, 66, 10}},
        ConversionCase{"empty_lines_count", "A\n\n", {65, 10, 10}},
        ConversionCase{"a_lone_break_is_one_empty_line", "\n", {10}},
        ConversionCase{"crlf_and_cr", "A\r\nB\rC\r\n", {65, 10, 66, 10, 67, 10}},
        ConversionCase{"unicode_separators", "A\u2028B\u2029C", {65, 10, 66, 10, 67, 10}},
        // А 0xC0, я 0xFF, Ё 0xA8, ё 0xB8, € 0x88: slots 127..254 like any code
        ConversionCase{"cyrillic_and_euro", "Ая Ёё€", {192, 255, 32, 168, 184, 136, 10}},
        ConversionCase{"code_zero_is_dark", "A\0B"s, {65, 0, 66, 10}},
        ConversionCase{
            "missing_characters_become_question_marks", "A😀中?", {65, 63, 63, 63, 10}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

using TextFileCase = textconvtest::NamedText;

class TextFile : public testing::TestWithParam<TextFileCase> {};

// "Привет" and "Tarvik" on two lines, however the file spells them.
TEST_P(TextFile, SameTextGivesTheSamePicture) {
    TempDir dir;
    // The file is handed over unopened; opening it is left to ReadText.
    QFile file(ToQString(dir.Write("text.txt", GetParam().bytes)));
    const tvktext::TextRead read = tvktext::ReadText(file);
    // Stops here on failure, since comparing the picture of a text that was not read would only
    // add noise.
    ASSERT_EQ(read.error, tvktext::TextReadError::None);
    const tvk::GlyphTable table = DistinctTable();
    // The codes equal the Windows-1251 bytes of the text: 207 is the \xCF that starts the cp1251
    // rows.
    EXPECT_EQ(tvktext::ConvertText(read.text, table).picture,
              Glyphs(table, {207, 240, 232, 226, 229, 242, 10, 84, 97, 114, 118, 105, 107, 10}));
}

// The cp1251 rows are not valid UTF-8, as \xCF announces a continuation byte and \xF0 is not one.
// The byte order mark must vanish, or the picture would gain a glyph in front.
INSTANTIATE_TEST_SUITE_P(
    TextConversion, TextFile,
    testing::Values(TextFileCase{"utf8", "Привет\nTarvik\n"},
                    TextFileCase{"utf8_with_bom", "\xEF\xBB\xBFПривет\nTarvik\n"},
                    TextFileCase{"utf8_crlf", "Привет\r\nTarvik\r\n"},
                    TextFileCase{"utf8_no_final_break", "Привет\nTarvik"},
                    TextFileCase{"cp1251", "\xCF\xF0\xE8\xE2\xE5\xF2\nTarvik\n"},
                    TextFileCase{"cp1251_crlf", "\xCF\xF0\xE8\xE2\xE5\xF2\r\nTarvik\r\n"},
                    TextFileCase{"cp1251_cr", "\xCF\xF0\xE8\xE2\xE5\xF2\rTarvik\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, UnreadableFilesGiveNoText) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    QFile missing(ToQString(dir / "missing.txt"));
    QFile folder(ToQString(dir / "folder"));
    EXPECT_EQ(tvktext::ReadText(missing).error, tvktext::TextReadError::CannotRead);
    EXPECT_EQ(tvktext::ReadText(folder).error, tvktext::TextReadError::CannotRead);
}

TEST(TextFile, UpToTheLimitIsReadOneByteMoreIsRefused) {
    TempDir dir;
    for (const qint64 size : {tvktext::MaxTextBytes, tvktext::MaxTextBytes + 1}) {
        const auto path = dir.Write("text.txt", "");
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        QFile file(ToQString(path));
        const tvktext::TextRead read = tvktext::ReadText(file);
        EXPECT_EQ(read.error, size > tvktext::MaxTextBytes ? tvktext::TextReadError::TooLarge
                                                           : tvktext::TextReadError::None);
        // Each zero byte becomes one character, so the length equals the file size. A refused file
        // gives an empty text, not the part that fitted.
        EXPECT_EQ(read.text.size(), size > tvktext::MaxTextBytes ? 0 : size);
    }
}

}  // namespace
