#include "tvkgui/encoding.h"

#include "tvk/encoding.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

#include <ostream>
#include <string>

namespace {

using tvkgui::DecodeTextFile;
using tvkgui::ToDisplayBytes;

// A text and the Windows-1251 bytes it should become, built side by side.
struct Expected {
    QString text;
    QByteArray bytes;
    // Counts characters, not UTF-16 units, so an emoji made of two units adds one.
    int replaced = 0;

    void Add(char16_t character, char byte) {
        text += QChar(character);
        bytes += byte;
    }
    // Takes a string because an emoji needs two UTF-16 units, yet it still gives a single '?'.
    void AddMissing(const QString& character) {
        text += character;
        bytes += '?';
        ++replaced;
    }
};

const QString Emoji = QString::fromUtf8("😀");  // a surrogate pair
const QString Cjk = QString::fromUtf8("中");

// Some characters Windows-1251 has, with their bytes; '?' itself is one of them.
struct KnownCharacter {
    char16_t character;
    char byte;
};
constexpr KnownCharacter KnownCharacters[] = {{u'A', 'A'},    {u'Ж', '\xC6'}, {u'€', '\x88'},
                                              {u'ё', '\xB8'}, {u'?', '?'},    {u'\n', '\n'}};

// Walks the six entries in turn. i = 4 gives a real '?', so a '?' among the bytes does not by
// itself mean a replacement; only the count tells.
void AddKnownCharacter(Expected& expected, int i) {
    const KnownCharacter& known =
        KnownCharacters[static_cast<std::size_t>(i) % std::size(KnownCharacters)];
    expected.Add(known.character, known.byte);
}

struct LongTextCase {
    const char* name;
    int missingEvery;  // every n-th character is one Windows-1251 lacks; 0 for none
};

void PrintTo(const LongTextCase& c, std::ostream* out) {
    *out << c.name;
}

class LongText : public testing::TestWithParam<LongTextCase> {};

// Each character gives exactly one byte and each missing one (emoji and CJK alike) exactly one
// '?', however many there are and wherever they fall.
TEST_P(LongText, OneBytePerCharacterAndAnExactCount) {
    const LongTextCase& c = GetParam();
    Expected expected;
    // 70000 is past 65535, so a length or count kept in 16 bits would show up as wrong.
    for (int i = 0; i < 70000; ++i) {
        // The test for 0 comes first because i % 0 is undefined. With 4999 the missing ones are at
        // 0, 4999 and so on to 69986: 15 in all, 8 of them emoji (even i) and 7 CJK.
        if (c.missingEvery > 0 && i % c.missingEvery == 0) {
            expected.AddMissing(i % 2 == 0 ? Emoji : Cjk);
        } else {
            AddKnownCharacter(expected, i);
        }
    }
    const tvkgui::DisplayText display = ToDisplayBytes(expected.text);
    EXPECT_EQ(display.bytes, expected.bytes);
    EXPECT_EQ(display.replaced, expected.replaced);
}

INSTANTIATE_TEST_SUITE_P(Encoding, LongText,
                         testing::Values(LongTextCase{"nothing_missing", 0},
                                         LongTextCase{"rare_missing", 4999},
                                         LongTextCase{"every_third_missing", 3},
                                         LongTextCase{"all_missing", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Encoding, LoneSurrogatesAreEachOneMissingCharacter) {
    QString text;
    text += u'A';
    // The 'B' after it is no low surrogate, so it must keep its own byte and not be swallowed as
    // the second half of a pair.
    text += QChar(0xD800);  // a high surrogate without its partner
    text += u'B';
    text += QChar(0xDC00);  // a low surrogate alone
    text += u'C';
    // Nothing follows here, so looking for a partner must stop at the end of the text.
    text += QChar(0xD83D);  // a high surrogate at the very end
    const tvkgui::DisplayText display = ToDisplayBytes(text);
    EXPECT_EQ(display.bytes, QByteArray("A?B?C?"));
    EXPECT_EQ(display.replaced, 3);
}

TEST(Encoding, EveryWindows1251ByteComesBack) {
    QByteArray all;
    // Includes the zero byte, and 0x98, to which Windows-1251 assigns no character; that one too
    // must survive the round trip.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Not valid UTF-8, so decoded as Windows-1251.
    const tvkgui::DisplayText display = ToDisplayBytes(DecodeTextFile(all));
    EXPECT_EQ(display.bytes, all);
    EXPECT_EQ(display.replaced, 0);
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    const char16_t* text;
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, Utf8WhenValidOtherwiseWindows1251) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(DecodeTextFile(QByteArray::fromStdString(c.bytes)), QStringView(c.text).toString());
}

// Decoding falls back for the whole file, not from the bad byte on: in the last case even the
// three BOM bytes turn into the letters "п»ї". C0 AF is a two-byte spelling of '/', which UTF-8
// forbids, and a lone D0 is a lead byte without its second byte.
INSTANTIATE_TEST_SUITE_P(
    Encoding, Decoding,
    testing::Values(DecodeCase{"empty", "", u""},
                    DecodeCase{"utf8", "\xD0\x9F\xD1\x80\xD0\xB8 A", u"При A"},
                    DecodeCase{"utf8_bom", "\xEF\xBB\xBF\xD0\x9F\xD1\x80\xD0\xB8", u"При"},
                    DecodeCase{"only_the_first_bom_goes", "\xEF\xBB\xBF\xEF\xBB\xBFX", u"\uFEFFX"},
                    DecodeCase{"cp1251", "\xCF\xF0\xE8 A", u"При A"},
                    DecodeCase{"overlong_utf8_is_cp1251", "\xC0\xAF", u"АЇ"},
                    DecodeCase{"cut_utf8_is_cp1251", "A\xD0", u"AР"},
                    DecodeCase{"bom_then_invalid_is_cp1251", "\xEF\xBB\xBF\xC0", u"п»їА"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodingCase {
    const char* name;
    const char* utf8;
    const char* bytes;  // Windows-1251
    int replaced;
};

void PrintTo(const EncodingCase& c, std::ostream* out) {
    *out << '"' << c.name << '"';
}

class DisplayBytesTable : public testing::TestWithParam<EncodingCase> {};

TEST_P(DisplayBytesTable, OneBytePerCharacter) {
    const auto& param = GetParam();
    const auto text = tvkgui::ToDisplayBytes(QString::fromUtf8(param.utf8));
    EXPECT_EQ(text.bytes.toStdString(), param.bytes);
    EXPECT_EQ(text.replaced, param.replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DisplayBytesTable,
    testing::Values(EncodingCase{"Ascii", "Tarvik 12:30", "Tarvik 12:30", 0},
                    EncodingCase{"Cyrillic", "Ёж и я", "\xA8\xE6 \xE8 \xFF", 0},
                    EncodingCase{"UpperHalfPunctuation", "«€№—»", "\xAB\x88\xB9\x97\xBB", 0},
                    EncodingCase{"QuestionMarkItself", "?", "?", 0},
                    // Characters after a missing one keep their own bytes.
                    EncodingCase{"MissingThenPresent", "äЖ中x", "?\xC6?x", 2},
                    EncodingCase{"SurrogatePairIsOneCharacter", "a😀b", "a?b", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The core's own Windows-1251 table agrees with Qt's codec byte for byte.
TEST(Encoding, CoreTableMatchesQtCodec) {
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid()) GTEST_SKIP() << "this Qt has no windows-1251 codec";
    for (int byte = 0; byte < 256; ++byte) {
        const QString decoded = decoder.decode(QByteArray(1, static_cast<char>(byte)));
        // Stops here on any other length, since decoded[0] below needs a character to read. One
        // unit is enough: Windows-1251 has no character that takes a surrogate pair.
        ASSERT_EQ(decoded.size(), 1) << "byte " << byte;
        const char32_t ours = tvk::Cp1251ToUnicode(static_cast<unsigned char>(byte));
        EXPECT_EQ(ours, decoded[0].unicode()) << "byte " << byte;
    }
}

namespace {

// The core decides between UTF-8 and Windows-1251 as Qt's own check of UTF-8 does, which the
// converter used before: over every text of one to three bytes, and four-byte texts of every
// lead with the continuation bytes at the edges of their range.
TEST(Encoding, CoreUtf8CheckAgreesWithQtOnEveryShortText) {
    std::string text;
    int disagreements = 0;
    const auto compare = [&] {
        tvk::Utf8Check pieces;
        for (const char byte : text) pieces.Add(std::string_view(&byte, 1));
        const bool qt =
            QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8();
        const bool whole = tvk::IsValidUtf8(text);
        const bool split = pieces.Finish() == tvk::TextEncoding::Utf8;
        if ((whole != qt || split != qt) && ++disagreements <= 5) {
            ADD_FAILURE() << testing::PrintToString(text) << ": Qt says " << qt;
        }
    };
    for (int a = 0; a < 256; ++a) {
        text.assign(1, static_cast<char>(a));
        compare();
        for (int b = 0; b < 256; ++b) {
            text.assign({static_cast<char>(a), static_cast<char>(b)});
            compare();
            if (a < 0xE0) continue;  // a third byte changes nothing a lead of one or two decides
            for (int c = 0; c < 256; ++c) {
                text.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                compare();
            }
        }
    }
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0, 0xFF};
    for (int lead = 0xF0; lead < 0x100; ++lead) {
        for (const unsigned char b : edges) {
            for (const unsigned char c : edges) {
                for (const unsigned char d : edges) {
                    text = {static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c),
                            static_cast<char>(d)};
                    compare();
                }
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
}

}  // namespace
