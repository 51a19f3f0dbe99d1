#include "tvk/typeset.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "tvk/render.h"

namespace tvk {

namespace {

// LF, CR, U+2028 and U+2029, tested in two comparisons for the common case.
bool IsLineBreak(char32_t c) {
    return c <= U'\r' ? c == U'\n' || c == U'\r' : (c | 1) == U'\u2029';
}

// Sets a short text of `length` characters or bytes, given to the setter by put(setter), at the
// end of `image`, with line breaks as characters. Returns how many characters were replaced.
template <typename Put>
int SetShortText(const Typeface& face, std::size_t length, ColumnImage& image, Put put) {
    TextSetter setter(
        face, TextSetter::Breaks::AsCharacters,
        [&image](std::span<const ColumnByte> columns) {
            image.insert(image.end(), columns.begin(), columns.end());
            return true;
        },
        std::clamp<std::size_t>(length * GlyphColumns, 64, TextSetter::PieceColumns));
    put(setter);
    setter.Finish();
    return static_cast<int>(setter.Replaced());
}

}  // namespace

Typeface Typeface::FromGlyphTable(const GlyphTable& table) {
    Typeface face;
    face.table_ = table;
    face.CacheGlyphs();
    return face;
}

Typeface Typeface::Proportional(std::map<char32_t, ColumnImage> glyphs) {
    Typeface face;
    face.glyphs_ = std::move(glyphs);
    face.CacheGlyphs();
    return face;
}

// Every character starts as one the typeface lacks; then the characters it has are set, each
// once: the 256 of the code page, or the font's own.
void Typeface::CacheGlyphs() {
    cache_.assign(CachedCharacters, {});
    CacheGlyph(cache_.front(), MissingGlyph());
    std::fill(cache_.begin() + 1, cache_.end(), cache_.front());
    if (table_) {
        for (int code = 0; code < 256; ++code) {
            const char32_t character = Cp1251ToUnicode(static_cast<unsigned char>(code));
            if (character < CachedCharacters) CacheGlyph(cache_[character], GlyphFor(character));
        }
        return;
    }
    for (const auto& [character, columns] : glyphs_) {
        if (character >= CachedCharacters) break;
        CacheGlyph(cache_[character], {columns, false});
    }
}

void Typeface::CacheGlyph(CachedGlyph& cached, const Glyph& glyph) {
    cached = {};
    if (glyph.columns.size() > std::numeric_limits<std::uint8_t>::max()) {
        cached.flags = CachedGlyph::Uncached;
        return;
    }
    cached.width = static_cast<std::uint8_t>(glyph.columns.size());
    cached.flags = glyph.replaced ? CachedGlyph::Replaced : 0;
    if (glyph.columns.size() <= cached.columns.size()) {
        std::copy(glyph.columns.begin(), glyph.columns.end(), cached.columns.begin());
        return;
    }
    cached.flags |= CachedGlyph::Wide;
    const auto offset = static_cast<std::uint32_t>(cachedColumns_.size());
    std::memcpy(cached.columns.data(), &offset, sizeof offset);
    cachedColumns_.insert(cachedColumns_.end(), glyph.columns.begin(), glyph.columns.end());
}

Typeface::Glyph Typeface::GlyphFor(char32_t character) const {
    if (table_) {
        const std::optional<unsigned char> code = UnicodeToCp1251(character);
        return code ? Glyph{GlyphOf(*table_, *code), false} : MissingGlyph();
    }
    const auto glyph = glyphs_.find(character);
    return glyph != glyphs_.end() ? Glyph{glyph->second, false} : MissingGlyph();
}

Typeface::Glyph Typeface::MissingGlyph() const {
    if (table_) return {GlyphOf(*table_, '?'), true};
    const auto question = glyphs_.find(U'?');
    if (question != glyphs_.end()) return {question->second, true};
    return {{}, true};
}

int Typeface::Append(std::u32string_view text, ColumnImage& image) const {
    if (table_) image.reserve(image.size() + text.size() * GlyphColumns);
    return SetShortText(*this, text.size(), image,
                        [text](TextSetter& setter) { setter.PutCharacters(text); });
}

int Typeface::SpaceWidth() const {
    if (table_) return GlyphColumns;
    const auto space = glyphs_.find(U' ');
    return space == glyphs_.end() ? 0 : static_cast<int>(space->second.size());
}

TextSetter::TextSetter(const Typeface& face, Breaks breaks, Sink sink, std::size_t pieceColumns)
    : face_(face),
      endLines_(breaks == Breaks::EndLines),
      sink_(std::move(sink)),
      pieceColumns_(std::max<std::size_t>(pieceColumns, 1)) {
    if (endLines_ && face.IsProportional()) {
        lineFeed_.assign(static_cast<std::size_t>(face.SpaceWidth()), 0);
    } else if (endLines_) {
        const auto glyph = face.GlyphFor(U'\n').columns;
        lineFeed_.assign(glyph.begin(), glyph.end());
    }
    buffer_.resize(pieceColumns_ + sizeof(Typeface::CachedGlyph));
}

bool TextSetter::PutCharacters(std::u32string_view characters) {
    SetEach([&characters](char32_t& character) {
        if (characters.empty()) return false;
        character = characters.front();
        characters.remove_prefix(1);
        return true;
    });
    return !failed_;
}

bool TextSetter::PutUtf8(std::string_view piece) {
    SetUtf8(piece);
    return !failed_;
}

bool TextSetter::PutTextFile(std::string_view piece, TextEncoding encoding) {
    if (encoding == TextEncoding::Windows1251) {
        SetEach([&piece](char32_t& character) {
            if (piece.empty()) return false;
            character = Cp1251ToUnicode(static_cast<unsigned char>(piece.front()));
            piece.remove_prefix(1);
            return true;
        });
        return !failed_;
    }
    // One byte-order mark at the very start of the text is no part of it.
    while (atStart_ && !piece.empty()) {
        const std::string_view first = piece.substr(0, SlowBytes);
        piece.remove_prefix(first.size());
        std::u32string_view characters = ReadSlowly(first);
        if (characters.empty()) continue;  // only the start of a sequence so far
        atStart_ = false;
        if (characters.front() == ByteOrderMark) characters.remove_prefix(1);
        PutCharacters(characters);
    }
    SetUtf8(piece);
    return !failed_;
}

bool TextSetter::Finish() {
    std::size_t count = 0;
    utf8_.Finish([&](char32_t character, bool) { slow_[count++] = character; });
    PutCharacters(std::u32string_view(slow_.data(), count));
    if (endLines_ && lineOpen_) PutBreak(U'\n');
    return Flush();
}

// Plain runs (ASCII and two-byte sequences) are decoded as they are set; what ends them is
// read a few bytes at a time by utf8::Pieces, which also keeps a sequence split between pieces.
void TextSetter::SetUtf8(std::string_view piece) {
    while (!piece.empty() && !failed_) {
        if (!utf8_.Pending()) {
            std::string_view plain = piece.substr(0, utf8::PlainPrefix(piece));
            piece.remove_prefix(plain.size());
            SetEach([&plain](char32_t& character) {
                if (plain.size() < 2) {
                    if (plain.empty()) return false;
                    character = static_cast<unsigned char>(plain[0]);  // ASCII, in a plain run
                    plain.remove_prefix(1);
                    return true;
                }
                // Without a branch between one byte and two, which mixed text would mispredict.
                const auto lead = static_cast<unsigned char>(plain[0]);
                const auto second = static_cast<unsigned char>(plain[1]);
                const bool two = lead >= 0x80;
                character = two ? static_cast<char32_t>(((lead & 0x1F) << 6) | (second & 0x3F))
                                : static_cast<char32_t>(lead);
                plain.remove_prefix(two ? 2 : 1);
                return true;
            });
        }
        const std::string_view slow = piece.substr(0, SlowBytes);
        piece.remove_prefix(slow.size());
        PutCharacters(ReadSlowly(slow));
    }
}

std::u32string_view TextSetter::ReadSlowly(std::string_view bytes) {
    std::size_t count = 0;
    utf8_.Read(bytes, [&](char32_t character, bool) { slow_[count++] = character; });
    return {slow_.data(), count};
}

// The loop every character goes through, its state in locals so that copying columns into the
// buffer does not make the compiler read it back from memory each time. The common case, a
// character the cache holds that is no line break, is a look-up and one word copied.
// next(character) gives the next character, or false at the end.
template <typename Next>
void TextSetter::SetEach(Next next) {
    const Typeface::CachedGlyph* const cache = face_.cache_.data();
    ColumnByte* const buffer = buffer_.data();
    const bool endLines = endLines_;
    const std::size_t pieceColumns = pieceColumns_;
    std::size_t used = used_;
    std::int64_t replaced = 0;
    bool lastWasCommon = false;
    const auto storeState = [&] {
        used_ = used;
        replaced_ += std::exchange(replaced, 0);
        if (std::exchange(lastWasCommon, false)) {
            afterCarriageReturn_ = false;
            lineOpen_ = true;
        }
    };
    if (failed_) return;
    char32_t character = 0;
    while (next(character)) {
        if (character >= Typeface::CachedCharacters || (endLines && IsLineBreak(character))) {
            storeState();
            PutUncommon(character);
            if (failed_) return;
            used = used_;
            continue;
        }
        const Typeface::CachedGlyph& glyph = cache[character];
        if ((glyph.flags & (Typeface::CachedGlyph::Wide | Typeface::CachedGlyph::Uncached)) != 0) {
            storeState();
            PutUncommon(character);
            if (failed_) return;
            used = used_;
            continue;
        }
        replaced += glyph.flags & Typeface::CachedGlyph::Replaced;
        lastWasCommon = true;
        // The whole word: what lands past the glyph's width is in the buffer's spare word,
        // and is overwritten next.
        std::memcpy(buffer + used, &glyph, sizeof glyph);
        used += glyph.width;
        if (used >= pieceColumns) {
            storeState();
            if (!Flush()) return;
            used = used_;
        }
    }
    storeState();
}

void TextSetter::PutUncommon(char32_t character) {
    if (endLines_ && IsLineBreak(character)) {
        PutBreak(character);
        return;
    }
    afterCarriageReturn_ = false;
    lineOpen_ = true;
    if (character < Typeface::CachedCharacters &&
        (face_.cache_[character].flags & Typeface::CachedGlyph::Wide) != 0) {
        const Typeface::CachedGlyph& glyph = face_.cache_[character];
        std::uint32_t offset = 0;
        std::memcpy(&offset, glyph.columns.data(), sizeof offset);
        replaced_ += glyph.flags & Typeface::CachedGlyph::Replaced;
        PutColumns(face_.cachedColumns_.data() + offset, glyph.width);
        return;
    }
    const Typeface::Glyph glyph = face_.GlyphFor(character);
    replaced_ += glyph.replaced ? 1 : 0;
    PutColumns(glyph.columns.data(), glyph.columns.size());
}

void TextSetter::PutBreak(char32_t character) {
    const bool secondHalfOfCrLf = afterCarriageReturn_ && character == U'\n';
    afterCarriageReturn_ = character == U'\r';
    if (secondHalfOfCrLf) return;
    lineOpen_ = false;
    PutColumns(lineFeed_.data(), lineFeed_.size());
}

void TextSetter::PutColumns(const ColumnByte* columns, std::size_t width) {
    while (width > 0 && !failed_) {
        const std::size_t room = std::min(width, pieceColumns_ - std::min(used_, pieceColumns_));
        std::memcpy(buffer_.data() + used_, columns, room);
        used_ += room;
        columns += room;
        width -= room;
        if (used_ >= pieceColumns_) Flush();
    }
}

bool TextSetter::Flush() {
    if (!failed_ && used_ > 0) failed_ = !sink_(std::span(buffer_.data(), used_));
    used_ = 0;
    return !failed_;
}

TextImage Typeset(const Typeface& face, std::string_view utf8) {
    TextImage text;
    text.replaced = SetShortText(face, utf8.size(), text.columns,
                                 [utf8](TextSetter& setter) { setter.PutUtf8(utf8); });
    return text;
}

}  // namespace tvk
