#pragma once

// A reader for BDF bitmap fonts (the text form of X11 bitmap fonts): for every glyph its
// bounding box, advance width and bitmap. A malformed font is refused, naming its line; the
// reader never reads past the text it is given, and every size and offset it takes is bounded
// so that pixel arithmetic on them cannot overflow.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tvk/result.h"

namespace tvk::font {

// The largest font text taken, in bytes.
inline constexpr std::size_t MaxBdfBytes = 4 * 1024 * 1024;
// The largest bitmap width or height.
inline constexpr int MaxGlyphSide = 256;
// The largest magnitude of an offset, an advance, the ascent or the descent.
inline constexpr int MaxGlyphCoordinate = 4096;

struct BdfGlyph {
    int width = 0;  // BBX: bitmap size and offset from the origin, in pixels
    int height = 0;
    int xOffset = 0;
    int yOffset = 0;  // of the bitmap's bottom row, relative to the baseline
    // DWIDTH: how far the next glyph's origin lies to the right. Without a DWIDTH for the
    // glyph or the font, the bitmap's right edge (xOffset + width).
    int advance = 0;
    // `height` rows of RowBytes() bytes, top row first; the high bit of a byte is its left pixel.
    std::vector<std::uint8_t> bits;

    int RowBytes() const { return (width + 7) / 8; }

    // Whether the pixel at column x, bitmap row `row` (0 = top) is set; false outside the bitmap.
    bool PixelAt(int x, int row) const;
};

struct BdfFont {
    int ascent = 0;                  // FONT_ASCENT, rows above the baseline
    int descent = 0;                 // FONT_DESCENT, rows below it
    std::map<int, BdfGlyph> glyphs;  // by Unicode code point (the font's ENCODING)
};

enum class BdfErrorKind {
    TooLarge,           // the text is longer than MaxBdfBytes
    NotBdf,             // no STARTFONT at the start
    BadNumber,          // a word that should be a whole number is not one, or does not fit
    WrongArguments,     // a keyword with the wrong number of words after it
    OutOfRange,         // a size, offset or metric beyond the bounds above
    BadBitmapRow,       // a bitmap row that is not hex, or too short for the width
    WrongRowCount,      // fewer or more bitmap rows than BBX gives
    MissingBox,         // BITMAP before BBX
    BoxAfterBitmap,     // BBX after BITMAP
    MissingBitmap,      // ENDCHAR without a BITMAP
    SecondBitmap,       // two BITMAP sections in one character
    MissingEncoding,    // a character without ENCODING
    MissingEndChar,     // STARTCHAR or ENDFONT inside a character
    MisplacedKeyword,   // BITMAP, BBX or ENDCHAR outside a character
    MissingMetrics,     // no FONT_ASCENT or FONT_DESCENT
    Truncated,          // the text ends before ENDFONT or ENDCHAR
    UnendedProperties,  // STARTPROPERTIES with no ENDPROPERTIES before a character or the end
};

// Reads a whole BDF font. A refusal gives the line that is wrong (`line`), or 0 when it is the
// whole text: too large, or empty.
Result<BdfFont, BdfErrorKind> ReadBdf(std::string_view text);

// "line N: message", or the message alone when it names no line.
std::string LineAndMessage(const Failure<BdfErrorKind>& failure);

}  // namespace tvk::font
