// The pictures tvktext writes, held fixed: for a table of texts, each set with the glyph table and
// with a bitmap font, the program's output must stay the bytes it wrote when the fixture was
// recorded (its size and SHA-256 in fixtures/outputs.txt). A change to how text is decoded or
// set that moves a single column shows here.
//
// To record the fixture again, run with TVK_RECORD_FIXED_OUTPUTS set to the file to write.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QCryptographicHash>

#include "textconv_gtest.h"

namespace {

using textconvtest::NamedText;
using textconvtest::RunTvktext;
using tvktest::TempDir;

// Space, "?", a narrow "i", "A", a "W" wider than a word of columns, and "Ж"; no "€", no "中".
constexpr const char* TestFont = R"(STARTFONT 2.1
FONT -test-fixed
SIZE 8 75 75
FONTBOUNDINGBOX 10 8 0 -1
STARTPROPERTIES 2
FONT_DESCENT 1
FONT_ASCENT 7
ENDPROPERTIES
CHARS 6
STARTCHAR space
ENCODING 32
BBX 3 1 0 0
BITMAP
00
ENDCHAR
STARTCHAR question
ENCODING 63
BBX 4 5 0 2
BITMAP
60
90
20
00
20
ENDCHAR
STARTCHAR i
ENCODING 105
BBX 2 6 0 0
BITMAP
40
00
40
40
40
C0
ENDCHAR
STARTCHAR A
ENCODING 65
BBX 5 7 0 0
BITMAP
60
90
90
F0
90
90
00
ENDCHAR
STARTCHAR W
ENCODING 87
BBX 10 5 0 0
BITMAP
8040
8040
8840
5480
2300
ENDCHAR
STARTCHAR Zhe
ENCODING 1046
BBX 5 3 0 4
BITMAP
A8
70
A8
ENDCHAR
ENDFONT
)";

constexpr std::size_t ReadPiece = 64 * 1024;  // what the converter reads at a time

// Mostly ASCII, with a two-, a three- and a four-byte character each split by a read boundary
// after its first, second and third byte, and a CR LF split between its two.
std::string AcrossReadBoundaries() {
    std::string text(ReadPiece - 1, 'a');
    text += "Ж";  // D0 | 96
    text.append(2 * ReadPiece - 2 - text.size(), 'i');
    text += "€";  // E2 82 | AC
    text.append(3 * ReadPiece - 3 - text.size(), 'W');
    text += "😀";  // F0 9F 98 | 80
    text.append(4 * ReadPiece - 1 - text.size(), 'A');
    text += "\r\n";
    text += "end";
    return text;
}

// The same in Windows-1251, the last byte deciding it: every piece before must be read so too.
std::string Windows1251AcrossReadBoundaries() {
    std::string text;
    while (text.size() < 2 * ReadPiece + 10) text += "Привет, W\r\n";
    text += "\xC6\xFF";  // "Жя" in Windows-1251
    return text;
}

const std::vector<NamedText>& Texts() {
    static const std::vector<NamedText> texts = {
        {"empty", ""},
        {"ascii", "Hello, Tarvik! 12:34\nline two\n"},
        {"ascii_without_a_last_break", "A\nB"},
        {"line_breaks", "A\r\nB\rC\n\nD\r\r\n\r"},
        {"cyrillic_utf8", "Привет, мир! Ёё «ёлка» №5 — Жи\n"},
        {"utf8_byte_order_mark",
         "\xEF\xBB\xBF"
         "AЖ\n"},
        {"utf8_two_byte_order_marks",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "A"},
        {"utf8_separators", "A\u2028B\u2029\r\nC"},
        {"utf8_missing_from_the_font", "A😀B中€W\n"},
        {"utf8_nonchar_and_replacement", "A\xEF\xBF\xBF\xEF\xBF\xBDZ"},
        {"controls_and_nul", std::string("A\0B\tC\x7F\n", 7)},
        {"cp1251", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xA8\xB8\x98\xB9\xAB\xBB\n"},
        {"invalid_stray_continuation", "Жи\x80 A"},
        {"invalid_overlong",
         "A\xC0\xAF"
         "B"},
        {"invalid_surrogate",
         "A\xED\xA0\x80"
         "B"},
        {"invalid_beyond_unicode",
         "A\xF4\x90\x80\x80"
         "B"},
        {"invalid_cut_short_at_the_end", "AЖ\xD0"},
        {"invalid_lead_bytes", "\xF8\xFE\xFF"},
        {"across_read_boundaries", AcrossReadBoundaries()},
        {"cp1251_across_read_boundaries", Windows1251AcrossReadBoundaries()},
    };
    return texts;
}

struct Face {
    const char* name;
    std::vector<const char*> arguments;  // before INPUT -o OUTPUT
};

const Face Faces[] = {
    {"table", {}},
    {"bdf", {"--font", "fixed.bdf"}},
};

// "size sha256" of a picture.
std::string Fingerprint(const std::string& picture) {
    const QByteArray hash =
        QCryptographicHash::hash(textconvtest::ToBytes(picture), QCryptographicHash::Sha256);
    return std::to_string(picture.size()) + ' ' + hash.toHex().toStdString();
}

// "face text" → "size sha256", as recorded.
std::map<std::string, std::string> RecordedFingerprints() {
    std::map<std::string, std::string> recorded;
    std::ifstream in(TVK_FIXED_OUTPUTS);
    std::string face, text, size, hash;
    while (in >> face >> text >> size >> hash) recorded[face + ' ' + text] = size + ' ' + hash;
    return recorded;
}

TEST(FixedOutput, EveryTextGivesTheRecordedPictureInEitherFace) {
    TempDir dir;
    textconvtest::WriteGlyphTable(dir, textconvtest::DistinctTable());
    dir.Write("fixed.bdf", TestFont);

    const char* recordTo = std::getenv("TVK_RECORD_FIXED_OUTPUTS");
    const std::map<std::string, std::string> recorded = RecordedFingerprints();
    std::ostringstream record;
    for (const Face& face : Faces) {
        for (const NamedText& text : Texts()) {
            const std::string key = std::string(face.name) + ' ' + text.name;
            dir.Write("in.txt", text.bytes);
            QStringList arguments;
            for (const char* argument : face.arguments) arguments << QString::fromUtf8(argument);
            arguments << QStringLiteral("in.txt") << QStringLiteral("-o")
                      << QStringLiteral("out.tvk");
            const auto run = RunTvktext(arguments, dir.path());
            ASSERT_EQ(run.exitCode, 0) << key << ": " << textconvtest::Said(run).toStdString();
            const std::string fingerprint = Fingerprint(TempDir::Read(dir / "out.tvk"));
            record << key << ' ' << fingerprint << '\n';
            if (recordTo != nullptr) continue;
            const auto expected = recorded.find(key);
            ASSERT_NE(expected, recorded.end()) << key << " is not in " << TVK_FIXED_OUTPUTS;
            EXPECT_EQ(fingerprint, expected->second) << key;
        }
    }
    if (recordTo != nullptr) {
        std::ofstream(recordTo) << record.str();
        GTEST_SKIP() << "recorded to " << recordTo;
    }
}

}  // namespace
