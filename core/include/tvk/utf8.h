#pragma once

// UTF-8 read one character at a time, from a whole text or from pieces of one. Each malformed
// sequence (a stray byte, an overlong form, a surrogate, a code beyond U+10FFFF, a sequence cut
// short) reads as one U+FFFD and takes only its first byte, so a text never loses its place and
// pieces read exactly as the whole text would.
//
// Inline, since it sits in the innermost loop of every decoder and of the text setter.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tvk {

// What malformed UTF-8 decodes to.
inline constexpr char32_t ReplacementCharacter = U'\uFFFD';
// What may open a UTF-8 text file, and is no part of its text there.
inline constexpr char32_t ByteOrderMark = U'\uFEFF';

namespace utf8 {

// The length of the sequence a lead byte starts, or 0 for a byte that cannot lead.
inline int SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

inline bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The character at `text[at]`; `length` is set to the bytes it took (1 for a malformed one,
// which reads as ReplacementCharacter).
inline char32_t DecodeAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    length = 1;
    const int expected = SequenceLength(lead);
    if (expected == 1) return lead;
    if (expected == 0 || at + static_cast<std::size_t>(expected) > text.size()) {
        return ReplacementCharacter;
    }
    char32_t character = lead & (0x7F >> expected);
    for (int i = 1; i < expected; ++i) {
        const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
        if (!IsContinuation(next)) return ReplacementCharacter;
        character = (character << 6) | (next & 0x3F);
    }
    const char32_t smallest = expected == 2 ? 0x80 : expected == 3 ? 0x800 : 0x10000;
    if (character < smallest || character > 0x10FFFF ||
        (character >= 0xD800 && character <= 0xDFFF)) {
        return ReplacementCharacter;
    }
    length = static_cast<std::size_t>(expected);
    return character;
}

// Whether the character DecodeAt read stands for a malformed sequence (a U+FFFD written out in
// the text takes three bytes).
inline bool IsMalformed(char32_t character, std::size_t length) {
    return character == ReplacementCharacter && length == 1;
}

// Whether the eight bytes of `word` (the first lowest) are plain: ASCII and two-byte sequences
// (Latin and Cyrillic), a sequence possibly begun in the word before and one possibly ending
// in the next. `leadBefore` is 0x80 when the byte before leads a two-byte sequence; when the
// word is plain it is set for the word's last byte.
inline bool IsPlainWord(std::uint64_t word, std::uint64_t& leadBefore) {
    constexpr std::uint64_t High = 0x8080808080808080;  // bit 7 of each byte
    constexpr std::uint64_t Bits1To4 = 0x1E1E1E1E1E1E1E1E;
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7F;
    const std::uint64_t top = word & High;
    const std::uint64_t bit6 = (word << 1) & High;
    const std::uint64_t bit5 = (word << 2) & High;
    const std::uint64_t continuation = top & ~bit6;      // 10xxxxxx
    const std::uint64_t leadOfTwo = top & bit6 & ~bit5;  // 110xxxxx
    const std::uint64_t leadOfMore = top & bit6 & bit5;  // 111xxxxx
    // C0 and C1 lead only overlong forms: bits 1 to 4 all clear.
    const std::uint64_t overlong = leadOfTwo & ~((word & Bits1To4) + Low7);
    if ((leadOfMore | overlong | (continuation ^ ((leadOfTwo << 8) | leadBefore))) != 0) {
        return false;
    }
    leadBefore = (leadOfTwo >> 56) & 0x80;
    return true;
}

// How many bytes at the start of `text` are plainly well-formed (see IsPlainWord), ending where
// a character ends. Checked a word at a time, two words a turn, for a quick way past the bulk
// of a text; 0 when the first word holds anything else, which DecodeAt must then judge.
inline std::size_t PlainPrefix(std::string_view text) {
    if constexpr (std::endian::native != std::endian::little) return 0;
    const auto wordAt = [&text](std::size_t at) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        return word;
    };
    std::size_t at = 0;
    std::uint64_t leadBefore = 0;
    while (at + 16 <= text.size()) {
        std::uint64_t lead = leadBefore;
        if (!IsPlainWord(wordAt(at), lead)) break;
        const std::uint64_t afterFirst = lead;
        if (!IsPlainWord(wordAt(at + 8), lead)) {
            leadBefore = afterFirst;
            at += 8;
            break;
        }
        leadBefore = lead;
        at += 16;
    }
    while (at + 8 <= text.size() && IsPlainWord(wordAt(at), leadBefore)) at += 8;
    return leadBefore != 0 ? at - 1 : at;
}

// Decodes a plain run (see PlainPrefix) into `out`; returns where its characters end.
inline char32_t* DecodePlain(std::string_view plain, char32_t* out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(plain.data());
    const auto* const end = bytes + plain.size();
    while (bytes < end) {
        const unsigned char lead = *bytes;
        if (lead < 0x80) {
            *out++ = lead;
            ++bytes;
        } else {
            *out++ = static_cast<char32_t>(((lead & 0x1F) << 6) | (bytes[1] & 0x3F));
            bytes += 2;
        }
    }
    return out;
}

// Reads a text given in pieces of any size. A sequence the last piece ended in the middle of is
// kept until the next piece completes it, or until Finish, where it reads as cut short.
class Pieces {
  public:
    // Calls put(character, malformed) for every character the pieces so far complete.
    template <typename Put>
    void Read(std::string_view piece, Put&& put) {
        std::size_t at = CompleteTail(piece, put);
        if (at == 0 && tailSize_ > 0) return;  // the piece only lengthened the tail
        const char* bytes = piece.data();
        const std::size_t size = piece.size();
        while (at < size) {
            const auto lead = static_cast<unsigned char>(bytes[at]);
            if (lead < 0x80) {
                put(static_cast<char32_t>(lead), false);
                ++at;
                continue;
            }
            // Two bytes: Cyrillic, the common case beyond ASCII.
            if (lead >= 0xC2 && lead <= 0xDF && at + 1 < size &&
                IsContinuation(static_cast<unsigned char>(bytes[at + 1]))) {
                put(static_cast<char32_t>(((lead & 0x1F) << 6) |
                                          (static_cast<unsigned char>(bytes[at + 1]) & 0x3F)),
                    false);
                at += 2;
                continue;
            }
            if (EndsInTail(piece, at)) return;
            std::size_t length = 1;
            const char32_t character = DecodeAt(piece, at, length);
            put(character, IsMalformed(character, length));
            at += length;
        }
    }

    // Whether the last piece ended in the middle of a sequence.
    bool Pending() const { return tailSize_ > 0; }

    // Reads what a sequence cut short at the very end of the text left.
    template <typename Put>
    void Finish(Put&& put) {
        ReadWhole(std::string_view(tail_.data(), tailSize_), put);
        tailSize_ = 0;
    }

  private:
    template <typename Put>
    static void ReadWhole(std::string_view text, Put& put) {
        for (std::size_t at = 0; at < text.size();) {
            std::size_t length = 1;
            const char32_t character = DecodeAt(text, at, length);
            put(character, IsMalformed(character, length));
            at += length;
        }
    }

    // Completes the tail the last piece left from the start of `piece`, and reads it once it is
    // whole or cannot become so. Returns where the rest of the piece starts (0 when the tail
    // took all of it and still waits).
    template <typename Put>
    std::size_t CompleteTail(std::string_view piece, Put& put) {
        if (tailSize_ == 0) return 0;
        const auto expected =
            static_cast<std::size_t>(SequenceLength(static_cast<unsigned char>(tail_[0])));
        std::size_t at = 0;
        while (tailSize_ < expected && at < piece.size() &&
               IsContinuation(static_cast<unsigned char>(piece[at]))) {
            tail_[tailSize_++] = piece[at++];
        }
        if (tailSize_ < expected && at == piece.size()) return 0;
        ReadWhole(std::string_view(tail_.data(), tailSize_), put);
        tailSize_ = 0;
        return at;
    }

    // Keeps the rest of `piece` from `at` when it is the start of a sequence the piece cuts
    // short: a lead byte followed only by continuation bytes, fewer than it needs.
    bool EndsInTail(std::string_view piece, std::size_t at) {
        const auto expected =
            static_cast<std::size_t>(SequenceLength(static_cast<unsigned char>(piece[at])));
        if (expected < 2 || at + expected <= piece.size()) return false;
        for (std::size_t i = at + 1; i < piece.size(); ++i) {
            if (!IsContinuation(static_cast<unsigned char>(piece[i]))) return false;
        }
        tailSize_ = piece.size() - at;
        std::memcpy(tail_.data(), piece.data() + at, tailSize_);
        return true;
    }

    std::array<char, 4> tail_{};
    std::size_t tailSize_ = 0;
};

}  // namespace utf8

}  // namespace tvk
