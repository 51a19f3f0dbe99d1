#pragma once

// Text set as a column image, ready to place on the display or save as a picture. Two kinds of
// typeface: the glyph table, where every character is the 6 columns of its Windows-1251 code's
// slot, and a proportional font, where every character is its own glyph at its own width, looked
// up by Unicode (made from a bitmap font).

#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "tvk/display.h"

namespace tvk {

class Typeface {
  public:
    // Every character as the 6 columns of slot c - 1 for its Windows-1251 code c; characters the
    // code page lacks as "?".
    static Typeface FromGlyphTable(const GlyphTable& table);

    // Every character as its glyph in `glyphs` (each as wide as the character advances);
    // characters the font lacks as its "?", or as nothing when it lacks that too.
    static Typeface Proportional(std::map<char32_t, ColumnImage> glyphs);

    struct Glyph {
        std::span<const ColumnByte> columns;
        bool replaced = false;  // the typeface lacks the character: these columns stand in for it
    };

    // The columns of one character. With the glyph table this is a table lookup.
    Glyph GlyphFor(char32_t character) const;

    // Appends the columns of `text` to `image`. Returns how many characters were replaced.
    int Append(std::u32string_view text, ColumnImage& image) const;

    // The width of a space: 6 columns with the glyph table, the font's own otherwise.
    int SpaceWidth() const;

    bool IsProportional() const { return !table_.has_value(); }

  private:
    Typeface() = default;

    std::optional<GlyphTable> table_;
    std::map<char32_t, ColumnImage> glyphs_;
};

struct TextImage {
    ColumnImage columns;
    int replaced = 0;  // characters the typeface lacks, drawn as "?"
};

// The image of UTF-8 `text`, all on one line (line breaks are set like any other character).
TextImage Typeset(const Typeface& face, std::string_view utf8);

}  // namespace tvk
