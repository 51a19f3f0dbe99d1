/*
 * Converts text between UTF-8, Unicode characters and Windows-1251, and makes UTF-8 fit to show on
 * one line. UTF-8 is read one character at a time, each step moving on by the length the decoder
 * reports, with quicker handling for plain runs in the file path. DecodeTextFile lets Utf8Check
 * judge the whole input before decoding any of it, so a single malformed sequence makes all of the
 * file Windows-1251. For display the way goes back through UnicodeToCp1251, and what has no byte
 * there is replaced and counted.
 */
#include "tvk/encoding.h"

#include <array>
#include <cstdint>

namespace tvk {

namespace {

// Bytes 0x80..0xFF; below 0x80 Windows-1251 is ASCII.
constexpr std::array<char16_t, 128> UpperHalf = {
    // 0x80
    u'\u0402',
    u'\u0403',
    u'\u201A',
    u'\u0453',
    u'\u201E',
    u'\u2026',
    u'\u2020',
    u'\u2021',
    u'\u20AC',
    u'\u2030',
    u'\u0409',
    u'\u2039',
    u'\u040A',
    u'\u040C',
    u'\u040B',
    u'\u040F',
    // 0x90; 0x98 is unassigned and stands for the control character U+0098, as codecs decode it
    u'\u0452',
    u'\u2018',
    u'\u2019',
    u'\u201C',
    u'\u201D',
    u'\u2022',
    u'\u2013',
    u'\u2014',
    u'\u0098',
    u'\u2122',
    u'\u0459',
    u'\u203A',
    u'\u045A',
    u'\u045C',
    u'\u045B',
    u'\u045F',
    // 0xA0
    u'\u00A0',
    u'\u040E',
    u'\u045E',
    u'\u0408',
    u'\u00A4',
    u'\u0490',
    u'\u00A6',
    u'\u00A7',
    u'\u0401',
    u'\u00A9',
    u'\u0404',
    u'\u00AB',
    u'\u00AC',
    u'\u00AD',
    u'\u00AE',
    u'\u0407',
    // 0xB0
    u'\u00B0',
    u'\u00B1',
    u'\u0406',
    u'\u0456',
    u'\u0491',
    u'\u00B5',
    u'\u00B6',
    u'\u00B7',
    u'\u0451',
    u'\u2116',
    u'\u0454',
    u'\u00BB',
    u'\u0458',
    u'\u0405',
    u'\u0455',
    u'\u0457',
    // 0xC0..0xFF: А..я in order
    u'\u0410',
    u'\u0411',
    u'\u0412',
    u'\u0413',
    u'\u0414',
    u'\u0415',
    u'\u0416',
    u'\u0417',
    u'\u0418',
    u'\u0419',
    u'\u041A',
    u'\u041B',
    u'\u041C',
    u'\u041D',
    u'\u041E',
    u'\u041F',
    u'\u0420',
    u'\u0421',
    u'\u0422',
    u'\u0423',
    u'\u0424',
    u'\u0425',
    u'\u0426',
    u'\u0427',
    u'\u0428',
    u'\u0429',
    u'\u042A',
    u'\u042B',
    u'\u042C',
    u'\u042D',
    u'\u042E',
    u'\u042F',
    u'\u0430',
    u'\u0431',
    u'\u0432',
    u'\u0433',
    u'\u0434',
    u'\u0435',
    u'\u0436',
    u'\u0437',
    u'\u0438',
    u'\u0439',
    u'\u043A',
    u'\u043B',
    u'\u043C',
    u'\u043D',
    u'\u043E',
    u'\u043F',
    u'\u0440',
    u'\u0441',
    u'\u0442',
    u'\u0443',
    u'\u0444',
    u'\u0445',
    u'\u0446',
    u'\u0447',
    u'\u0448',
    u'\u0449',
    u'\u044A',
    u'\u044B',
    u'\u044C',
    u'\u044D',
    u'\u044E',
    u'\u044F',
};

}  // namespace

// Total over all 256 bytes: 0xC0, for instance, reads entry 0x40, U+0410.
char32_t Cp1251ToUnicode(unsigned char byte) {
    return byte < 0x80 ? byte : UpperHalf[byte - 0x80];
}

// The inverse of Cp1251ToUnicode, empty for a character the code page lacks. U+0416 becomes 0xC0 +
// 6 = 0xC6 by arithmetic, while U+20AC is found at entry 8 and becomes 0x88.
std::optional<unsigned char> UnicodeToCp1251(char32_t character) {
    if (character < 0x80) return static_cast<unsigned char>(character);
    // А..я are the common case and sit in one run.
    if (character >= 0x0410 && character <= 0x044F) {
        return static_cast<unsigned char>(0xC0 + (character - 0x0410));
    }
    // Only the first 64 entries need searching, because the other 64 are the run handled above.
    for (std::size_t i = 0; i < 0x40; ++i) {
        if (UpperHalf[i] == character) return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string characters;
    // Enough room even for pure ASCII, where each byte is a character; longer sequences need less.
    characters.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = 1;
        characters.push_back(utf8::DecodeAt(utf8, at, length));
        at += length;
    }
    return characters;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        const char32_t character = utf8::DecodeAt(text, at, length);
        if (utf8::IsMalformed(character, length)) return false;
        at += length;
    }
    return true;
}

// Takes the text in pieces cut anywhere, even inside a character; `pieces_` carries an unfinished
// sequence over to the next call. Once something malformed is seen the verdict is settled, so the
// rest goes unread.
void Utf8Check::Add(std::string_view piece) {
    // Plain runs are skipped a word at a time; what stops them is read a few bytes at a time.
    constexpr std::size_t SliceBytes = 16;
    while (!piece.empty() && !malformed_) {
        // Skipping is allowed only with nothing pending. If a piece ends in 0xE2 and the next
        // starts with "A", that "A" must reach the reader, since it is what shows the sequence was
        // broken off.
        if (!pieces_.Pending()) piece.remove_prefix(utf8::PlainPrefix(piece));
        const std::string_view slice = piece.substr(0, SliceBytes);
        piece.remove_prefix(slice.size());
        pieces_.Read(slice, [this](char32_t, bool malformed) { malformed_ |= malformed; });
    }
}

// Call once after the last Add: a sequence still incomplete at the end of the text can only be
// judged here.
TextEncoding Utf8Check::Finish() {
    pieces_.Finish([this](char32_t, bool malformed) { malformed_ |= malformed; });
    return malformed_ ? TextEncoding::Windows1251 : TextEncoding::Utf8;
}

std::u32string DecodeTextFile(std::string_view bytes) {
    Utf8Check check;
    check.Add(bytes);
    // Neither encoding gives more characters than bytes, so the code below can write through a
    // bare pointer without checking for room.
    std::u32string characters(bytes.size(), U'\0');
    char32_t* out = characters.data();
    if (check.Finish() == TextEncoding::Windows1251) {
        // Exactly one character a byte, so the string already has its final size.
        for (const char byte : bytes) *out++ = Cp1251ToUnicode(static_cast<unsigned char>(byte));
        return characters;
    }
    // Well-formed throughout: plain runs the quick way, the rest a character at a time.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t plain = utf8::PlainPrefix(bytes.substr(at));
        out = utf8::DecodePlain(bytes.substr(at, plain), out);
        at += plain;
        // A plain run may reach the end of the text, leaving nothing for DecodeAt to read.
        if (at == bytes.size()) break;
        std::size_t length = 1;
        *out++ = utf8::DecodeAt(bytes, at, length);
        at += length;
    }
    // Cuts off the unused zeros: the three bytes D0 96 61 fill only two characters.
    characters.resize(static_cast<std::size_t>(out - characters.data()));
    // Just one leading mark is dropped, and only on the UTF-8 path; in a file judged Windows-1251
    // the same bytes stay as three characters.
    if (!characters.empty() && characters.front() == ByteOrderMark) characters.erase(0, 1);
    return characters;
}

std::string ValidUtf8(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        const char32_t character = utf8::DecodeAt(text, at, length);
        const bool bad = utf8::IsMalformed(character, length);
        // These bytes are U+FFFD in UTF-8. A single bad byte grows to three, so the result can be
        // longer than the input and the reserve is only an estimate.
        valid += bad ? std::string_view("\xEF\xBF\xBD") : text.substr(at, length);
        at += length;
    }
    return valid;
}

std::string OneLine(std::string_view text, std::size_t limit, char control,
                    std::string_view cutMark) {
    // Cleaning first lets the loop rely on lead and continuation bytes being where they belong.
    const std::string valid = ValidUtf8(text);
    std::string line;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto byte = static_cast<unsigned char>(valid[i]);
        // Only bytes that start a character are counted, so a cut never splits one. With a limit
        // of 3, "abc" comes back whole, while "abcd" stops at "d" and gives "abc" plus the mark,
        // which is not counted in the limit.
        if ((byte & 0xC0) != 0x80 && characters++ == limit) return line.append(cutMark);
        if (byte < 0x20 || byte == 0x7F) {
            line += control;
        } else if (byte == 0xC2 && i + 1 < valid.size() &&
                   static_cast<unsigned char>(valid[i + 1]) < 0xA0) {
            line += control;  // U+0080 to U+009F, the C1 controls
            // Steps over the second byte, so that C2 85 gives one `control` and not a stray
            // continuation byte.
            ++i;
        } else {
            line += valid[i];
        }
    }
    return line;
}

// Gives one byte for each character, so positions in the text and in the bytes agree. A '?'
// already in the text is not counted in `replaced`.
DisplayBytes EncodeForDisplay(std::u32string_view text) {
    DisplayBytes result;
    result.bytes.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::optional<unsigned char> byte = UnicodeToCp1251(text[i]);
        result.bytes[i] = static_cast<char>(byte.value_or('?'));
        if (!byte) ++result.replaced;
    }
    return result;
}

DisplayBytes EncodeUtf8ForDisplay(std::string_view utf8) {
    return EncodeForDisplay(DecodeUtf8(utf8));
}

}  // namespace tvk
