#include "tvkgui/encoding.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct EncodingCase {
    const char* name;
    const char* utf8;
    const char* bytes;  // Windows-1251
    int replaced;
};

void PrintTo(const EncodingCase& c, std::ostream* out) {
    *out << '"' << c.name << '"';
}

class ToDisplayBytes : public testing::TestWithParam<EncodingCase> {};

TEST_P(ToDisplayBytes, OneBytePerCharacter) {
    const auto& param = GetParam();
    const auto text = tvkgui::ToDisplayBytes(QString::fromUtf8(param.utf8));
    EXPECT_EQ(text.bytes.toStdString(), param.bytes);
    EXPECT_EQ(text.replaced, param.replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ToDisplayBytes,
    testing::Values(EncodingCase{"Ascii", "Tarvik 12:30", "Tarvik 12:30", 0},
                    EncodingCase{"Cyrillic", "Ёж и я", "\xA8\xE6 \xE8 \xFF", 0},
                    EncodingCase{"UpperHalfPunctuation", "«€№—»", "\xAB\x88\xB9\x97\xBB", 0},
                    EncodingCase{"QuestionMarkItself", "?", "?", 0},
                    // Characters after a missing one keep their own bytes.
                    EncodingCase{"MissingThenPresent", "äЖ中x", "?\xC6?x", 2},
                    EncodingCase{"SurrogatePairIsOneCharacter", "a😀b", "a?b", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToDisplayBytesLoneSurrogate, IsOneMissingCharacter) {
    QString text = QStringLiteral("a");
    text += QChar(0xD800);
    text += QLatin1Char('b');
    const auto encoded = tvkgui::ToDisplayBytes(text);
    EXPECT_EQ(encoded.bytes.toStdString(), "a?b");
    EXPECT_EQ(encoded.replaced, 1);
}

}  // namespace
