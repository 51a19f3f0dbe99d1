// The converter reading and writing in pieces: whatever the pieces, the picture is the one the
// whole text gives, through the program as well as in this process.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text_conversion.h"
#include "textconv_gtest.h"
#include "tvkgui/encoding.h"

namespace {

using textconvtest::DistinctTable;
using textconvtest::RunTvktext;
using textconvtest::ToBytes;
using textconvtest::ToQString;
using tvktest::TempDir;

// The picture of the whole text, as the window makes it.
std::string WholeTextPicture(const std::string& bytes, const tvk::GlyphTable& table) {
    const tvktext::TextPicture whole =
        tvktext::ConvertText(tvkgui::DecodeTextFile(ToBytes(bytes)), table);
    return std::string(whole.picture.begin(), whole.picture.end());
}

class Pieces : public testing::TestWithParam<textconvtest::NamedText> {};

// Pieces of 1 to 7 bytes cut every sequence, CR LF and byte-order mark somewhere.
TEST_P(Pieces, AnyPieceSizeGivesTheWholeTextsPicture) {
    const std::string& bytes = GetParam().bytes;
    const tvk::GlyphTable table = DistinctTable();
    const tvk::Typeface face = tvk::Typeface::FromGlyphTable(table);
    TempDir dir;
    const auto path = dir.Write("text.txt", bytes);

    for (const qint64 pieceBytes : {1, 2, 3, 4, 5, 7, 64}) {
        QFile file(ToQString(path));
        tvktext::TextInput input(pieceBytes);
        ASSERT_EQ(input.Open(file), tvktext::TextReadError::None);
        std::string picture;
        tvk::TextSetter setter(face, tvk::TextSetter::Breaks::EndLines,
                               [&](std::span<const tvk::ColumnByte> columns) {
                                   picture.append(columns.begin(), columns.end());
                                   return true;
                               });
        const auto put = [&](std::string_view piece) {
            return setter.PutTextFile(piece, input.Encoding());
        };
        EXPECT_EQ(input.Read(put), tvktext::TextReadError::None);
        setter.Finish();
        EXPECT_EQ(picture, WholeTextPicture(bytes, table)) << pieceBytes << "-byte pieces";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streaming, Pieces,
    testing::Values(textconvtest::NamedText{"utf8_two_three_and_four_bytes",
                                            "Жё€😀A中\r\nB\r\n\r\nC"},
                    textconvtest::NamedText{"utf8_bom_then_a_second_one",
                                            "\xEF\xBB\xBF"
                                            "\xEF\xBB\xBF"
                                            "AB"},
                    textconvtest::NamedText{"utf8_separators", "A\u2028B\u2029\r\nC\r"},
                    textconvtest::NamedText{"cp1251", "\xCF\xF0\xE8\r\n\xE2\xE5\xF2\r"},
                    textconvtest::NamedText{"utf8_until_the_last_byte", "Привет\r\nмир\xFF"},
                    textconvtest::NamedText{"cut_short_sequence_at_the_end", "AЖ\xD0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A text of three 64 KiB pieces and a bit: "Ж" straddles the first boundary, CR LF the second.
std::string TextAcrossPieces() {
    const auto pieceBytes = static_cast<std::size_t>(tvktext::TextPieceBytes);
    std::string text(pieceBytes - 1, 'a');
    text += "Ж";
    text.append(2 * pieceBytes - 1 - text.size(), 'b');
    text += "\r\n";
    text.append(100, 'c');
    return text;
}

class StreamingProgram : public testing::Test {
  protected:
    StreamingProgram() { textconvtest::WriteGlyphTable(dir, table); }

    // The picture tvktext writes for `bytes`, read from a file, from standard input, and written
    // to standard output.
    void ExpectEveryWayGives(const std::string& bytes, const std::string& expected) {
        dir.Write("in.txt", bytes);
        const auto fromFile = RunTvktext({"in.txt", "-o", "file.tvk"}, dir.path());
        EXPECT_EQ(fromFile.exitCode, 0) << fromFile.errorOutput.toStdString();
        EXPECT_TRUE(TempDir::Read(dir / "file.tvk") == expected);

        const auto fromPipe = RunTvktext({"-", "-o", "pipe.tvk"}, dir.path(), ToBytes(bytes));
        EXPECT_EQ(fromPipe.exitCode, 0) << fromPipe.errorOutput.toStdString();
        EXPECT_TRUE(TempDir::Read(dir / "pipe.tvk") == expected);

        const auto toPipe = RunTvktext({"-", "-o", "-"}, dir.path(), ToBytes(bytes));
        EXPECT_EQ(toPipe.exitCode, 0) << toPipe.errorOutput.toStdString();
        EXPECT_TRUE(toPipe.output.toStdString() == expected);
    }

    TempDir dir;
    tvk::GlyphTable table = DistinctTable();
};

TEST_F(StreamingProgram, SequencesAndBreaksAcrossPiecesGiveTheWholeTextsPicture) {
    const std::string text = TextAcrossPieces();
    const std::string expected = WholeTextPicture(text, table);
    // 'a' x 65535, Ж, 'b's, one line feed, 'c' x 100, one line feed.
    ASSERT_EQ(expected.size(), (text.size() - 1 - 1 + 1) * tvk::GlyphColumns);
    ExpectEveryWayGives(text, expected);
}

// The encoding is chosen on the whole text: one byte at the very end that UTF-8 has no place
// for makes every piece before it Windows-1251.
TEST_F(StreamingProgram, Windows1251LargerThanAPieceIsChosenOnTheWholeText) {
    std::string text;
    while (text.size() < 3 * static_cast<std::size_t>(tvktext::TextPieceBytes)) {
        text += "Привет, Tarvik\r\n";  // UTF-8
    }
    text += '\xFF';  // Windows-1251 "я"
    const std::string expected = WholeTextPicture(text, table);
    // Read as Windows-1251, each UTF-8 byte of "П" (D0 9F) is a character of its own.
    const tvk::ColumnImage firstTwo = textconvtest::Glyphs(table, {0xD0, 0x9F});
    ASSERT_EQ(expected.substr(0, firstTwo.size()), std::string(firstTwo.begin(), firstTwo.end()));
    ExpectEveryWayGives(text, expected);
}

}  // namespace
