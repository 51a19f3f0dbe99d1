#pragma once

// The display speaks Windows-1251: one byte per character. This is the code page as a table,
// in both directions, so that no program depends on a codec library for it, and UTF-8 (the text
// of files, JSON and the network) turned into the display's bytes.

#include <optional>
#include <string>
#include <string_view>

#include "tvk/utf8.h"

namespace tvk {

// The character a Windows-1251 byte stands for. The one byte the code page leaves unassigned,
// 0x98, stands for the control character U+0098, so every byte survives a round trip.
char32_t Cp1251ToUnicode(unsigned char byte);

// The Windows-1251 byte for `character`, or none when the code page lacks it.
std::optional<unsigned char> UnicodeToCp1251(char32_t character);

// Decodes UTF-8. Each malformed sequence (a stray byte, an overlong form, a surrogate) becomes
// one ReplacementCharacter, so the result never loses its place in the text.
std::u32string DecodeUtf8(std::string_view utf8);

// Whether `text` is well-formed UTF-8 throughout.
bool IsValidUtf8(std::string_view text);

// A text file is UTF-8 (with or without a byte-order mark) when it is well-formed UTF-8
// throughout, and Windows-1251 otherwise.
enum class TextEncoding { Utf8, Windows1251 };

// Whether a text given in pieces of any size is well-formed UTF-8 throughout, as IsValidUtf8
// says of the whole text.
class Utf8Check {
  public:
    void Add(std::string_view piece);
    // Ends the text, and tells which encoding it is read in.
    TextEncoding Finish();

  private:
    utf8::Pieces pieces_;
    bool malformed_ = false;
};

// The characters of a whole text file in the encoding it is read in; one byte-order mark at the
// start of a UTF-8 text is dropped.
std::u32string DecodeTextFile(std::string_view bytes);

// `text` with each malformed sequence replaced by U+FFFD, so that it can go into JSON or a log.
std::string ValidUtf8(std::string_view text);

// At most `limit` characters of `text`, valid UTF-8 on one line: each control character (C0, DEL
// and C1) becomes `control`, and a cut is marked with `cutMark`. For text from outside that is
// quoted in a message or set on the board.
std::string OneLine(std::string_view text, std::size_t limit, char control,
                    std::string_view cutMark = {});

struct DisplayBytes {
    std::string bytes;  // one Windows-1251 byte per character of the source
    int replaced = 0;   // characters the code page lacks, written as '?'
};

// Encodes characters for the display: every character becomes exactly one byte, so positions
// never shift; a character outside Windows-1251 becomes '?'.
DisplayBytes EncodeForDisplay(std::u32string_view text);
DisplayBytes EncodeUtf8ForDisplay(std::string_view utf8);

}  // namespace tvk
