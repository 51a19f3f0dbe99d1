/*
 * Parses the text of a BDF bitmap font into its ascent, descent and glyphs keyed by encoding.
 * Reader hands out one non-empty line at a time as words; ParseBdf handles the font's level and
 * passes control to ReadGlyph at each STARTCHAR, which consumes lines up to ENDCHAR. Both share
 * the one Reader, so its line number is right for errors at either level. Errors are thrown as
 * BdfError, and no partial font is returned.
 */
#include "bdf.h"

#include <charconv>
#include <optional>
#include <sstream>

namespace tvk::font {

namespace {

// The words are views into the line, not copies. A carriage return counts as a blank, so files
// with CRLF endings leave none on the last word.
std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

class Reader {
  public:
    // Keeps a view only: the caller's text must outlive the reader and the words it returns.
    explicit Reader(std::string_view text) : text_(text) {}

    // The next non-empty line's words; empty at the end of the text.
    std::vector<std::string_view> Next() {
        while (offset_ < text_.size()) {
            std::size_t end = text_.find('\n', offset_);
            if (end == std::string_view::npos) end = text_.size();
            const std::string_view line = text_.substr(offset_, end - offset_);
            // After a last line without a newline this is one past the size, which simply ends the
            // loop at the next call.
            offset_ = end + 1;
            // Blank lines are counted too, so error messages give the number an editor would show.
            ++lineNumber_;
            auto words = SplitWords(line);
            if (!words.empty()) return words;
        }
        return {};
    }

    int Line() const { return lineNumber_; }

    [[noreturn]] void Fail(const std::string& what) const { throw BdfError(lineNumber_, what); }

    int Number(std::string_view word) const {
        int value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // from_chars stops at the first character it cannot use, so "12x" reads as 12 and only the
        // end test refuses it. A number too large for int sets the error.
        if (error != std::errc() || end != word.data() + word.size()) {
            Fail("expected a whole number, found \"" + std::string(word) + "\"");
        }
        return value;
    }

    // The numbers after the keyword, exactly `count` of them.
    std::vector<int> Numbers(const std::vector<std::string_view>& words, std::size_t count) const {
        // The keyword is one of the words: a BBX line with its 4 numbers must have 5.
        if (words.size() != count + 1) {
            Fail(std::string(words[0]) + " takes " + std::to_string(count) + " number(s)");
        }
        std::vector<int> values;
        for (std::size_t i = 1; i < words.size(); ++i) values.push_back(Number(words[i]));
        return values;
    }

  private:
    std::string_view text_;
    std::size_t offset_ = 0;
    int lineNumber_ = 0;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bounds the memory a glyph can ask for and keeps the width arithmetic far from overflow.
constexpr int MaxGlyphSide = 256;

// Entered just after STARTCHAR. `encoding` stays empty when the character has none, which the
// caller must check. Keywords without a branch here, such as SWIDTH, are skipped.
BdfGlyph ReadGlyph(Reader& reader, std::optional<int>& encoding) {
    BdfGlyph glyph;
    bool haveBox = false;
    for (;;) {
        auto words = reader.Next();
        if (words.empty()) reader.Fail("the file ends inside a character (no ENDCHAR)");
        const std::string_view keyword = words[0];
        if (keyword == "ENCODING") {
            // Words after the first number are ignored, so "ENCODING -1 65" is read as -1.
            if (words.size() < 2) reader.Fail("ENCODING takes a number");
            encoding = reader.Number(words[1]);
        } else if (keyword == "BBX") {
            const auto box = reader.Numbers(words, 4);
            if (box[0] < 0 || box[1] < 0 || box[0] > MaxGlyphSide || box[1] > MaxGlyphSide) {
                reader.Fail("BBX size out of range");
            }
            glyph.width = box[0];
            glyph.height = box[1];
            glyph.xOffset = box[2];
            glyph.yOffset = box[3];
            haveBox = true;
        } else if (keyword == "BITMAP") {
            if (!haveBox) reader.Fail("BITMAP before BBX");
            // Rows are padded to whole bytes of two digits each: width 8 gives 15 / 8 * 2 = 2,
            // width 9 gives 16 / 8 * 2 = 4.
            const std::size_t digits = static_cast<std::size_t>((glyph.width + 7) / 8 * 2);
            for (int row = 0; row < glyph.height; ++row) {
                auto hex = reader.Next();
                // ENDCHAR is a single word too; untested, it would be taken for a row and reported
                // as bad hex instead of a missing row.
                if (hex.size() != 1 || hex[0] == "ENDCHAR") {
                    reader.Fail("expected " + std::to_string(glyph.height) + " bitmap rows");
                }
                // Guarantees that index x / 4 below stays inside the row.
                if (hex[0].size() < digits) reader.Fail("bitmap row too short");
                std::vector<bool> pixels(static_cast<std::size_t>(glyph.width));
                for (int x = 0; x < glyph.width; ++x) {
                    const int digit = HexDigit(hex[0][static_cast<std::size_t>(x / 4)]);
                    if (digit < 0) reader.Fail("bad hex digit in bitmap row");
                    // The leftmost pixel is the digit's highest bit: A is 1010, so it gives on,
                    // off, on, off. Pixel 5 is bit 2 of the second digit.
                    pixels[static_cast<std::size_t>(x)] = (digit >> (3 - x % 4)) & 1;
                }
                // The loop above reads only the digits that cover the width; this also checks the
                // padding and any extra digits.
                for (char c : hex[0]) {
                    if (HexDigit(c) < 0) reader.Fail("bad hex digit in bitmap row");
                }
                glyph.rows.push_back(std::move(pixels));
            }
        } else if (keyword == "ENDCHAR") {
            // A glyph of height 0 passes without a BITMAP, as it has no rows to miss.
            if (static_cast<int>(glyph.rows.size()) != glyph.height) {
                reader.Fail("character has no BITMAP");
            }
            return glyph;
        } else if (keyword == "STARTCHAR" || keyword == "ENDFONT") {
            reader.Fail("missing ENDCHAR before " + std::string(keyword));
        }
    }
}

}  // namespace

BdfFont ParseBdf(std::string_view text) {
    Reader reader(text);
    auto first = reader.Next();
    // Emptiness is tested first, since an empty text gives no first word to compare.
    if (first.empty() || first[0] != "STARTFONT") reader.Fail("not a BDF font (no STARTFONT)");

    BdfFont font;
    bool haveAscent = false;
    bool haveDescent = false;
    for (;;) {
        auto words = reader.Next();
        if (words.empty()) reader.Fail("the file ends before ENDFONT");
        const std::string_view keyword = words[0];
        if (keyword == "FONT_ASCENT") {
            font.ascent = reader.Numbers(words, 1)[0];
            haveAscent = true;
        } else if (keyword == "FONT_DESCENT") {
            font.descent = reader.Numbers(words, 1)[0];
            haveDescent = true;
        } else if (keyword == "STARTCHAR") {
            std::optional<int> encoding;
            // Once ReadGlyph returns, the reader stands at ENDCHAR; the error below should name
            // the line where the character began.
            const int startLine = reader.Line();
            BdfGlyph glyph = ReadGlyph(reader, encoding);
            if (!encoding) throw BdfError(startLine, "character without ENCODING");
            // A character with a negative encoding is still checked in full, then dropped. When an
            // encoding repeats, the later glyph replaces the earlier one.
            if (*encoding >= 0) font.glyphs[*encoding] = std::move(glyph);
        } else if (keyword == "ENDFONT") {
            break;
        } else if (keyword == "BITMAP" || keyword == "ENDCHAR" || keyword == "BBX") {
            reader.Fail(std::string(keyword) + " outside a character");
        }
    }
    // Tested only at the end, because the two lines are accepted anywhere between characters, even
    // after the last one.
    if (!haveAscent || !haveDescent) {
        throw BdfError(reader.Line(), "the font has no FONT_ASCENT or FONT_DESCENT");
    }
    return font;
}

}  // namespace tvk::font
