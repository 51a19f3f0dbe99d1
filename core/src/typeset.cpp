#include "tvk/typeset.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tvk/render.h"

namespace tvk {

namespace {

// LF, CR, U+2028 and U+2029, tested in two comparisons for the common case.
bool IsLineBreak(char32_t c) {
    return c <= U'\r' ? c == U'\n' || c == U'\r' : (c | 1) == U'\u2029';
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

void Typeface::CacheGlyphs() {
    cache_.resize(CachedCharacters);
    cachedColumns_.reserve(CachedCharacters * GlyphColumns + SpareColumns);
    for (char32_t character = 0; character < CachedCharacters; ++character) {
        const Glyph glyph = GlyphFor(character);
        cache_[character] = {static_cast<std::uint32_t>(cachedColumns_.size()),
                             static_cast<std::uint32_t>(glyph.columns.size()), glyph.replaced};
        cachedColumns_.insert(cachedColumns_.end(), glyph.columns.begin(), glyph.columns.end());
    }
    cachedColumns_.resize(cachedColumns_.size() + SpareColumns);
}

Typeface::Glyph Typeface::GlyphFor(char32_t character) const {
    if (table_) {
        const std::optional<unsigned char> code = UnicodeToCp1251(character);
        return {GlyphOf(*table_, code.value_or('?')), !code};
    }
    const auto glyph = glyphs_.find(character);
    if (glyph != glyphs_.end()) return {glyph->second, false};
    const auto question = glyphs_.find(U'?');
    if (question != glyphs_.end()) return {question->second, true};
    return {{}, true};
}

int Typeface::Append(std::u32string_view text, ColumnImage& image) const {
    if (table_) image.reserve(image.size() + text.size() * GlyphColumns);
    TextSetter setter(
        *this, TextSetter::Breaks::AsCharacters,
        [&image](std::span<const ColumnByte> columns) {
            image.insert(image.end(), columns.begin(), columns.end());
            return true;
        },
        std::clamp<std::size_t>(text.size() * GlyphColumns, 64, TextSetter::PieceColumns));
    setter.PutCharacters(text);
    setter.Finish();
    return static_cast<int>(setter.Replaced());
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
    buffer_.resize(pieceColumns_ + Typeface::SpareColumns);
}

bool TextSetter::PutCharacters(std::u32string_view characters) {
    for (const char32_t character : characters) {
        Put(character);
        if (failed_) return false;
    }
    return !failed_;
}

bool TextSetter::PutUtf8(std::string_view piece) {
    utf8_.Read(piece, [this](char32_t character, bool) { Put(character); });
    return !failed_;
}

bool TextSetter::PutTextFile(std::string_view piece, TextEncoding encoding) {
    if (encoding == TextEncoding::Windows1251) {
        for (const char byte : piece) Put(Cp1251ToUnicode(static_cast<unsigned char>(byte)));
        return !failed_;
    }
    utf8_.Read(piece, [this](char32_t character, bool) {
        if (std::exchange(atStart_, false) && character == ByteOrderMark) return;
        Put(character);
    });
    return !failed_;
}

bool TextSetter::Finish() {
    utf8_.Finish([this](char32_t character, bool) { Put(character); });
    if (endLines_ && lineOpen_) PutBreak(U'\n');
    return Flush();
}

void TextSetter::Put(char32_t character) {
    if (failed_) return;
    if (endLines_ && IsLineBreak(character)) {
        PutBreak(character);
        return;
    }
    afterCarriageReturn_ = false;
    lineOpen_ = true;
    if (character >= Typeface::CachedCharacters) {
        const Typeface::Glyph glyph = face_.GlyphFor(character);
        replaced_ += glyph.replaced ? 1 : 0;
        PutColumns(glyph.columns.data(), glyph.columns.size());
        return;
    }
    const Typeface::CachedGlyph& glyph = face_.cache_[character];
    replaced_ += glyph.replaced ? 1 : 0;
    const ColumnByte* columns = face_.cachedColumns_.data() + glyph.offset;
    if (glyph.width > Typeface::SpareColumns) {
        PutColumns(columns, glyph.width);
        return;
    }
    // A whole word at once: the cached columns have SpareColumns to spare after the last glyph,
    // the buffer after pieceColumns_, and what is copied past the glyph's width is overwritten
    // next.
    std::memcpy(buffer_.data() + used_, columns, Typeface::SpareColumns);
    used_ += glyph.width;
    if (used_ >= pieceColumns_) Flush();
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
    TextSetter setter(
        face, TextSetter::Breaks::AsCharacters,
        [&text](std::span<const ColumnByte> columns) {
            text.columns.insert(text.columns.end(), columns.begin(), columns.end());
            return true;
        },
        std::clamp<std::size_t>(utf8.size() * GlyphColumns, 64, TextSetter::PieceColumns));
    setter.PutUtf8(utf8);
    setter.Finish();
    text.replaced = static_cast<int>(setter.Replaced());
    return text;
}

}  // namespace tvk
