#pragma once

// Text set as a column image, ready to place on the display or save as a picture. Two kinds of
// typeface: the glyph table, where every character is the 6 columns of its Windows-1251 code's
// slot, and a proportional font, where every character is its own glyph at its own width, looked
// up by Unicode (made from a bitmap font).
//
// All text is set by one TextSetter: a short text from a show or an order at once (Typeset), a
// text file of any size in pieces as it is read.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tvk/display.h"
#include "tvk/encoding.h"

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
    friend class TextSetter;

    // Characters below this are looked up in a table the typeface makes once.
    static constexpr char32_t CachedCharacters = 0x2200;

    // One word per character: a glyph up to six columns wide is held in the word itself, so
    // that setting it is one load and one store of the word.
    struct CachedGlyph {
        static constexpr std::uint8_t Replaced = 1;  // the typeface lacks the character
        static constexpr std::uint8_t Wide = 2;      // the columns are in cachedColumns_ instead
        static constexpr std::uint8_t Uncached = 4;  // too wide for `width`: ask GlyphFor

        std::array<ColumnByte, GlyphColumns> columns{};  // or, when Wide, where they start
        std::uint8_t width = 0;
        std::uint8_t flags = 0;
    };
    static_assert(sizeof(CachedGlyph) == 8);

    Typeface() = default;
    void CacheGlyphs();
    void CacheGlyph(CachedGlyph& cached, const Glyph& glyph);
    // What stands in for a character the typeface lacks.
    Glyph MissingGlyph() const;

    std::optional<GlyphTable> table_;
    std::map<char32_t, ColumnImage> glyphs_;
    std::vector<CachedGlyph> cache_;
    ColumnImage cachedColumns_;  // the glyphs wider than six columns
};

// Sets text, given in pieces of any size, as columns, and hands them on in pieces as it goes.
// The text may come as characters, as UTF-8 or as the bytes of a text file.
class TextSetter {
  public:
    // Takes the next piece of the columns; false stops the setting.
    using Sink = std::function<bool(std::span<const ColumnByte>)>;

    enum class Breaks {
        // Line breaks are characters like any other.
        AsCharacters,
        // Every line, the last one included, ends in one line feed: with the glyph table the
        // glyph of code 10, with a proportional font a dark gap as wide as its space. A line
        // ends at LF, CR LF, CR, U+2028 and U+2029; a break at the very end starts no new line.
        EndLines,
    };

    // Columns handed on at a time, unless told otherwise.
    static constexpr std::size_t PieceColumns = 256 * 1024;

    TextSetter(const Typeface& face, Breaks breaks, Sink sink,
               std::size_t pieceColumns = PieceColumns);

    // Sets the next characters. False once the sink has refused a piece.
    bool PutCharacters(std::u32string_view characters);
    // Sets the next piece of UTF-8, each malformed sequence as U+FFFD (as DecodeUtf8 reads it);
    // a sequence split between pieces counts as one.
    bool PutUtf8(std::string_view piece);
    // Sets the next piece of a text file read in `encoding` (see Utf8Check): as PutUtf8, but one
    // byte-order mark at the very start of a UTF-8 text is dropped.
    bool PutTextFile(std::string_view piece, TextEncoding encoding);
    // Ends the text: sets what a sequence cut short left, ends the last line (with
    // Breaks::EndLines) and hands on what is left. False when the sink refused a piece.
    bool Finish();

    // Characters the typeface lacks, drawn as its "?".
    std::int64_t Replaced() const { return replaced_; }

  private:
    void SetUtf8(std::string_view piece);
    std::u32string_view ReadSlowly(std::string_view bytes);
    template <typename Next>
    void SetEach(Next next);
    void PutUncommon(char32_t character);
    void PutBreak(char32_t character);
    void PutColumns(const ColumnByte* columns, std::size_t width);
    bool Flush();

    const Typeface& face_;
    const bool endLines_;
    Sink sink_;
    const std::size_t pieceColumns_;
    ColumnImage lineFeed_;
    // pieceColumns_ and a word to spare, since a cached glyph is copied as a whole word.
    ColumnImage buffer_;
    std::size_t used_ = 0;
    utf8::Pieces utf8_;
    // The bytes read by utf8::Pieces at a time, into slow_: at most one character a byte, and
    // up to three more from a sequence the last piece cut short.
    static constexpr std::size_t SlowBytes = 16;
    std::array<char32_t, SlowBytes + 4> slow_{};
    bool atStart_ = true;  // no character of a UTF-8 text file was read yet
    bool afterCarriageReturn_ = false;
    bool lineOpen_ = false;  // characters were set since the last line break
    bool failed_ = false;
    std::int64_t replaced_ = 0;
};

struct TextImage {
    ColumnImage columns;
    int replaced = 0;  // characters the typeface lacks, drawn as "?"
};

// The image of UTF-8 `text`, all on one line (line breaks are set like any other character).
TextImage Typeset(const Typeface& face, std::string_view utf8);

}  // namespace tvk
