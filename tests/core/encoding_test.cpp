/*
 * Checks the Windows-1251 conversions in both directions and the encoder that turns UTF-8 text
 * into display bytes. Single codes go through a full round trip and a table of known pairs; whole
 * strings are checked for the bytes made, the count of replaced characters and whether the input
 * was valid UTF-8.
 */
#include "tvk/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tvk::ReplacementCharacter;

// The round trip holds only if no two bytes share a character. Since the replacement character has
// no byte (see KnownCodes), no byte may decode to it either.
TEST(Cp1251, EveryByteRoundTrips) {
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t character = tvk::Cp1251ToUnicode(static_cast<unsigned char>(byte));
        EXPECT_EQ(tvk::UnicodeToCp1251(character), byte) << "byte " << byte;
    }
}

struct CodeCase {
    char32_t character;
    int byte;  // -1: the code page lacks it
};

TEST(Cp1251, KnownCodes) {
    const CodeCase cases[] = {
        {U'A', 0x41}, {U'\0', 0x00},
        {U'А', 0xC0}, {U'я', 0xFF},
        {U'Ё', 0xA8}, {U'ё', 0xB8},
        {U'№', 0xB9}, {U'€', 0x88},
        {U'—', 0x97}, {U'\u00A0', 0xA0},
        {U'ä', -1},   {U'中', -1},
        {U'😀', -1},   {ReplacementCharacter, -1},
    };
    for (const CodeCase& c : cases) {
        const auto byte = tvk::UnicodeToCp1251(c.character);
        if (c.byte < 0) {
            EXPECT_FALSE(byte.has_value()) << static_cast<unsigned>(c.character);
        } else {
            EXPECT_EQ(byte, c.byte) << static_cast<unsigned>(c.character);
        }
    }
}

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::string display;  // Windows-1251 bytes
    int replaced;
    bool valid;
};

TEST(Utf8, EncodesForTheDisplay) {
    // A replaced character is not an error: ä and 中 give two question marks in text that stays
    // valid. Malformed input costs one mark per byte here, so the overlong C0 AF counts 2 and the
    // surrogate ED A0 80 counts 3.
    const Utf8Case cases[] = {
        {"empty", "", "", 0, true},
        {"ascii", "Hello", "Hello", 0, true},
        {"cyrillic", "Привет", "\xCF\xF0\xE8\xE2\xE5\xF2", 0, true},
        {"missing_letters", "äЖ中x", "?\xC6?x", 2, true},
        {"four_byte_is_one_character", "a😀b", "a?b", 1, true},
        {"stray_continuation",
         "a\x80"
         "b",
         "a?b", 1, false},
        {"cut_sequence", "a\xD0", "a?", 1, false},
        {"overlong_slash", "\xC0\xAF", "??", 2, false},
        {"encoded_surrogate", "\xED\xA0\x80", "???", 3, false},
        {"beyond_unicode", "\xF4\x90\x80\x80", "????", 4, false},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tvk::DisplayBytes display = tvk::EncodeUtf8ForDisplay(c.utf8);
        EXPECT_EQ(display.bytes, c.display);
        EXPECT_EQ(display.replaced, c.replaced);
        EXPECT_EQ(tvk::IsValidUtf8(c.utf8), c.valid);
    }
}

}  // namespace
