#pragma once

// A reader for BDF bitmap fonts (the text form of X11 bitmap fonts), enough of it to take the
// glyphs of a small fixed-width font.

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tvk::font {

struct BdfGlyph {
    int width = 0;  // BBX: bitmap size and offset from the origin, in pixels
    int height = 0;
    int xOffset = 0;
    int yOffset = 0;  // of the bitmap's bottom row, relative to the baseline
    // One entry per bitmap row, top row first, one flag per column, left column first.
    std::vector<std::vector<bool>> rows;

    // Whether the pixel at column x, bitmap row `row` (0 = top) is set.
    bool PixelAt(int x, int row) const { return rows[row][x]; }
};

struct BdfFont {
    int ascent = 0;                  // FONT_ASCENT, rows above the baseline
    int descent = 0;                 // FONT_DESCENT, rows below it
    std::map<int, BdfGlyph> glyphs;  // by Unicode code point (the font's ENCODING)
};

// A malformed font: which line, and what is wrong with it.
class BdfError : public std::runtime_error {
  public:
    BdfError(int line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}
    int line() const { return line_; }

  private:
    int line_;
};

// Parses a whole BDF file. Throws BdfError naming the offending line.
BdfFont ParseBdf(std::string_view text);

}  // namespace tvk::font
