/*
 * Turns the text of a BDF bitmap font into a BdfFont, or into a failure that tells what was wrong
 * and on which line. ReadBdf runs one Parser: ReadFont walks the file and hands sections to
 * ReadProperties and ReadGlyph, and ReadGlyph hands its rows to ReadBitmap. They all pull lines
 * through Next, which moves the shared offset_ and line_, so a section's closing line is already
 * consumed when its reader returns. A step that returns false has left its reason in error_, and
 * its callers pass the false straight up.
 */
#include "tvk/bdf.h"

#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <string>

namespace tvk::font {

namespace {

using Words = std::vector<std::string_view>;

// Carriage return counts as blank, so a line ending in CR LF splits into the same words as one
// ending in LF alone.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The words are views into the line, so they are valid only as long as the font's text. Runs of
// blanks make no empty words, and a blank line gives an empty list, which Next relies on to skip
// it.
void SplitWords(std::string_view line, Words& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
}

// Gives -1 for anything but a hex digit; callers test for that before they use the value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A line that can only be one more bitmap row: a single word of hex digits.
bool IsHexRow(const std::vector<std::string_view>& words) {
    if (words.size() != 1) return false;
    for (const char c : words[0]) {
        if (HexDigit(c) < 0) return false;
    }
    return true;
}

bool IsCoordinate(int value) {
    return value >= -MaxGlyphCoordinate && value <= MaxGlyphCoordinate;
}

// Reads the text line by line. Every step returns false once the font is refused, with the
// reason in `error`.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    Result<BdfFont, BdfErrorKind> Run() {
        BdfFont font;
        // ReadFont returns false only after FailAt has filled error_, so there is a failure to
        // move out. A new step has to keep to that.
        if (!ReadFont(font)) return std::move(*error_);
        return font;
    }

  private:
    // The next non-empty line's words; false at the end of the text.
    bool Next(Words& words) {
        while (offset_ < text_.size()) {
            std::size_t end = text_.find('\n', offset_);
            if (end == std::string_view::npos) end = text_.size();
            const std::string_view line = text_.substr(offset_, end - offset_);
            // Steps past the newline. After a last line without one this is the text's size plus
            // 1, which the loop condition also takes as the end.
            offset_ = end + 1;
            // Blank lines are counted too, so that a reported number matches the line's place in
            // the file.
            ++line_;
            SplitWords(line, words);
            if (!words.empty()) return true;
        }
        words.clear();
        return false;
    }

    bool FailAt(int line, BdfErrorKind kind, std::string message) {
        error_.emplace(kind, std::move(message));
        error_->line = line;
        return false;
    }
    bool Fail(BdfErrorKind kind, std::string message) {
        return FailAt(line_, kind, std::move(message));
    }

    bool Number(std::string_view word, int& value) {
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // Both tests are needed. from_chars reports a word without leading digits, or a value
        // beyond int, through `error`, but it reads "12x" as 12 and succeeds; only `end` shows
        // that something was left over.
        if (error != std::errc() || end != word.data() + word.size()) {
            // A word may be as long as the font: a message quotes the start of it only.
            constexpr std::size_t Quoted = 24;
            const std::string shown = word.size() > Quoted
                                          ? std::string(word.substr(0, Quoted)) + "..."
                                          : std::string(word);
            return Fail(BdfErrorKind::BadNumber,
                        "expected a whole number, found \"" + shown + "\"");
        }
        return true;
    }

    // The numbers after the keyword, exactly as many as `values` holds.
    bool Numbers(const Words& words, std::span<int> values) {
        // The keyword itself is words[0], hence the one more: BBX with its four numbers has to be
        // five words.
        if (words.size() != values.size() + 1) {
            return Fail(
                BdfErrorKind::WrongArguments,
                std::string(words[0]) + " takes " + std::to_string(values.size()) + " number(s)");
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!Number(words[i + 1], values[i])) return false;
        }
        return true;
    }

    // FONT_ASCENT, FONT_DESCENT, or the first number of DWIDTH.
    bool Coordinate(const Words& words, std::span<int> values, int& into) {
        if (!Numbers(words, values)) return false;
        // Only the first number is held to the range. The second one of DWIDTH must be a whole
        // number but is not checked further.
        if (!IsCoordinate(values[0])) {
            return Fail(BdfErrorKind::OutOfRange,
                        std::string(words[0]) + " out of range (at most " +
                            std::to_string(MaxGlyphCoordinate) + " either way)");
        }
        into = values[0];
        return true;
    }

    // DWIDTH dx dy: only dx, the step to the right, is kept.
    bool Advance(const Words& words, std::optional<int>& advance) {
        std::array<int, 2> step{};
        int dx = 0;
        if (!Coordinate(words, step, dx)) return false;
        advance = dx;
        return true;
    }

    bool ReadFont(BdfFont& font) {
        if (text_.size() > MaxBdfBytes) {
            return FailAt(0, BdfErrorKind::TooLarge,
                          "the font is larger than " + std::to_string(MaxBdfBytes) + " bytes");
        }
        Words words;
        // Next is tested first because words[0] needs a non-empty list; an empty text is refused
        // here as well.
        if (!Next(words) || words[0] != "STARTFONT") {
            return Fail(BdfErrorKind::NotBdf, "not a BDF font (no STARTFONT)");
        }
        MetricsSeen seen;
        // The latest DWIDTH given outside a character. ReadGlyph gets a copy, so a character's own
        // DWIDTH does not carry over to the next one.
        std::optional<int> fontAdvance;
        // Keywords without a branch here, such as COMMENT or CHARS, are passed over.
        for (;;) {
            if (!Next(words)) return Fail(BdfErrorKind::Truncated, "the file ends before ENDFONT");
            const std::string_view keyword = words[0];
            if (const Metric metric = TakeMetric(words, font, seen); metric != Metric::None) {
                if (metric == Metric::Failed) return false;
            } else if (keyword == "DWIDTH") {
                if (!Advance(words, fontAdvance)) return false;
            } else if (keyword == "STARTPROPERTIES") {
                if (!ReadProperties(font, seen)) return false;
            } else if (keyword == "STARTCHAR") {
                // Kept because line_ has moved on to ENDCHAR by the time a missing ENCODING is
                // noticed.
                const int startLine = line_;
                BdfGlyph glyph;
                std::optional<int> encoding;
                if (!ReadGlyph(glyph, encoding, fontAdvance)) return false;
                if (!encoding) {
                    return FailAt(startLine, BdfErrorKind::MissingEncoding,
                                  "character without ENCODING");
                }
                // A character with a negative code is checked in full like the others, then
                // dropped. When two characters share a code, the later one replaces the earlier.
                if (*encoding >= 0) font.glyphs[*encoding] = std::move(glyph);
            } else if (keyword == "ENDFONT") {
                break;
            } else if (keyword == "BITMAP" || keyword == "ENDCHAR" || keyword == "BBX") {
                return Fail(BdfErrorKind::MisplacedKeyword,
                            std::string(keyword) + " outside a character");
            }
        }
        // Flags are tested instead of the values, since 0 is a valid ascent or descent. The test
        // waits for ENDFONT because either metric may turn up in the header or among the
        // properties.
        if (!seen.ascent || !seen.descent) {
            return Fail(BdfErrorKind::MissingMetrics,
                        "the font has no FONT_ASCENT or FONT_DESCENT");
        }
        return true;
    }

    struct MetricsSeen {
        bool ascent = false;
        bool descent = false;
    };
    // None tells the caller that the line is some other keyword and still has to be handled;
    // Failed means that error_ is already set.
    enum class Metric { None, Taken, Failed };

    // FONT_ASCENT or FONT_DESCENT, taken alike in the font's header and among its properties.
    Metric TakeMetric(const Words& words, BdfFont& font, MetricsSeen& seen) {
        std::array<int, 1> one{};
        const bool ascent = words[0] == "FONT_ASCENT";
        if (!ascent && words[0] != "FONT_DESCENT") return Metric::None;
        // The flag is set only once the value has passed. A repeated keyword overwrites the
        // earlier value, so the last one in the file counts.
        if (!Coordinate(words, one, ascent ? font.ascent : font.descent)) return Metric::Failed;
        (ascent ? seen.ascent : seen.descent) = true;
        return Metric::Taken;
    }

    // From after STARTPROPERTIES to its ENDPROPERTIES. FONT_ASCENT and FONT_DESCENT are taken
    // here as anywhere else; a section that the text, a character or the font ends before its
    // ENDPROPERTIES is refused, naming the line that opened it.
    bool ReadProperties(BdfFont& font, MetricsSeen& seen) {
        const int startLine = line_;
        Words words;
        for (;;) {
            if (!Next(words)) {
                return FailAt(startLine, BdfErrorKind::UnendedProperties,
                              "STARTPROPERTIES without ENDPROPERTIES (the file ends first)");
            }
            const std::string_view keyword = words[0];
            if (keyword == "ENDPROPERTIES") return true;
            if (const Metric metric = TakeMetric(words, font, seen); metric != Metric::None) {
                if (metric == Metric::Failed) return false;
            } else if (keyword == "STARTPROPERTIES" || keyword == "CHARS" ||
                       keyword == "STARTCHAR" || keyword == "ENDFONT") {
                // Two lines matter here: the failure carries the one that opened the section,
                // while the message quotes line_, where the keyword that came too early stands.
                return FailAt(startLine, BdfErrorKind::UnendedProperties,
                              "STARTPROPERTIES without ENDPROPERTIES (" + std::string(keyword) +
                                  " on line " + std::to_string(line_) + " comes first)");
            }
        }
    }

    // Reads from after STARTCHAR to ENDCHAR. `advance` comes in as the font's default and is
    // overwritten by the character's own DWIDTH. BBX must come before BITMAP, but ENCODING and
    // DWIDTH may stand on either side of the rows. Without an ENCODING line `encoding` stays
    // empty, and ReadFont refuses the character.
    bool ReadGlyph(BdfGlyph& glyph, std::optional<int>& encoding, std::optional<int> advance) {
        bool haveBox = false;
        bool haveBitmap = false;
        Words words;
        std::array<int, 2> codes{};
        std::array<int, 4> box{};
        for (;;) {
            if (!Next(words)) {
                return Fail(BdfErrorKind::Truncated,
                            "the file ends inside a character (no ENDCHAR)");
            }
            const std::string_view keyword = words[0];
            if (keyword == "ENCODING") {
                // "ENCODING -1 n" gives a code outside the standard encoding: kept unencoded.
                if (words.size() != 2 && words.size() != 3) {
                    return Fail(BdfErrorKind::WrongArguments, "ENCODING takes one or two numbers");
                }
                for (std::size_t i = 1; i < words.size(); ++i) {
                    if (!Number(words[i], codes[i - 1])) return false;
                }
                encoding = codes[0];
            } else if (keyword == "BBX") {
                // The rows were sized and packed by the earlier box, so a new one would no longer
                // match glyph.bits. Before BITMAP a repeated BBX simply replaces the first.
                if (haveBitmap) return Fail(BdfErrorKind::BoxAfterBitmap, "BBX after BITMAP");
                if (!Numbers(words, box)) return false;
                // This limit also bounds what ReadBitmap allocates, since the bits are sized from
                // these two numbers.
                if (box[0] < 0 || box[1] < 0 || box[0] > MaxGlyphSide || box[1] > MaxGlyphSide) {
                    return Fail(BdfErrorKind::OutOfRange, "BBX size out of range (0 to " +
                                                              std::to_string(MaxGlyphSide) + ")");
                }
                if (!IsCoordinate(box[2]) || !IsCoordinate(box[3])) {
                    return Fail(BdfErrorKind::OutOfRange, "BBX offset out of range (at most " +
                                                              std::to_string(MaxGlyphCoordinate) +
                                                              " either way)");
                }
                glyph.width = box[0];
                glyph.height = box[1];
                glyph.xOffset = box[2];
                glyph.yOffset = box[3];
                haveBox = true;
            } else if (keyword == "DWIDTH") {
                if (!Advance(words, advance)) return false;
            } else if (keyword == "BITMAP") {
                if (haveBitmap) {
                    return Fail(BdfErrorKind::SecondBitmap, "a second BITMAP in one character");
                }
                if (!haveBox) return Fail(BdfErrorKind::MissingBox, "BITMAP before BBX");
                if (!ReadBitmap(glyph)) return false;
                haveBitmap = true;
            } else if (keyword == "ENDCHAR") {
                if (!haveBitmap)
                    return Fail(BdfErrorKind::MissingBitmap, "character has no BITMAP");
                // Without a DWIDTH in the character or ahead of it in the font, the advance
                // reaches the right edge of the box: "BBX 5 7 1 0" gives 1 + 5 = 6.
                glyph.advance = advance.value_or(glyph.xOffset + glyph.width);
                return true;
            } else if (keyword == "STARTCHAR" || keyword == "ENDFONT") {
                return Fail(BdfErrorKind::MissingEndChar,
                            "missing ENDCHAR before " + std::string(keyword));
            } else if (haveBitmap && IsHexRow(words)) {
                // ReadBitmap has already taken as many rows as the box is high, so this one is
                // extra. Without this branch it would be passed over like an unknown keyword.
                return Fail(
                    BdfErrorKind::WrongRowCount,
                    "more than the " + std::to_string(glyph.height) + " bitmap rows BBX gives");
            }
        }
    }

    bool ReadBitmap(BdfGlyph& glyph) {
        const auto rowBytes = static_cast<std::size_t>(glyph.RowBytes());
        // Zeroed because the digits are OR-ed in below. With a height of 0 no row is read, and
        // ENDCHAR may follow BITMAP directly.
        glyph.bits.assign(rowBytes * static_cast<std::size_t>(glyph.height), 0);
        Words words;
        for (std::size_t row = 0; row < static_cast<std::size_t>(glyph.height); ++row) {
            // ENDCHAR is tested by name so that missing rows are reported as a wrong count and not
            // as a bad hex digit. Next skips blank lines, so an empty line does not count as a
            // row.
            if (!Next(words) || words.size() != 1 || words[0] == "ENDCHAR") {
                return Fail(BdfErrorKind::WrongRowCount,
                            "expected " + std::to_string(glyph.height) + " bitmap rows");
            }
            const std::string_view hex = words[0];
            if (hex.size() < rowBytes * 2) {
                return Fail(BdfErrorKind::BadBitmapRow,
                            "bitmap row too short: " + std::to_string(glyph.width) +
                                " columns take " + std::to_string(rowBytes * 2) + " hex digits");
            }
            // Digits beyond the width's bytes are padding: checked, not kept.
            for (std::size_t i = 0; i < hex.size(); ++i) {
                const int digit = HexDigit(hex[i]);
                if (digit < 0)
                    return Fail(BdfErrorKind::BadBitmapRow, "bad hex digit in bitmap row");
                if (i < rowBytes * 2) {
                    // Two digits make one byte, the first in its high half, which puts the
                    // leftmost pixel in bit 7. A row "A0" becomes 10100000 in binary: pixels 0 and
                    // 2 are set.
                    glyph.bits[row * rowBytes + i / 2] |=
                        static_cast<std::uint8_t>(i % 2 == 0 ? digit << 4 : digit);
                }
            }
        }
        return true;
    }

    // The words that Next gives out point into this text, which the parser does not own.
    std::string_view text_;
    std::size_t offset_ = 0;
    // The line Next read last, counted from 1; 0 before the first.
    int line_ = 0;
    std::optional<Failure<BdfErrorKind>> error_;
};

}  // namespace

// Positions outside the glyph read as unset. For x = 10 the pixel is in byte 1 of its row, shifted
// down by 7 - 2 = 5.
bool BdfGlyph::PixelAt(int x, int row) const {
    if (x < 0 || x >= width || row < 0 || row >= height) return false;
    const auto at = static_cast<std::size_t>(row) * static_cast<std::size_t>(RowBytes()) +
                    static_cast<std::size_t>(x / 8);
    // The size test covers a glyph whose bits are fewer than its width and height call for.
    return at < bits.size() && ((bits[at] >> (7 - x % 8)) & 1) != 0;
}

Result<BdfFont, BdfErrorKind> ReadBdf(std::string_view text) {
    return Parser(text).Run();
}

std::string LineAndMessage(const Failure<BdfErrorKind>& failure) {
    if (failure.line == 0) return failure.message;
    return "line " + std::to_string(failure.line) + ": " + failure.message;
}

}  // namespace tvk::font
