/*
 * Sets Unicode text as a strip of display columns. A Typeface draws either from a fixed-width
 * table indexed by CP1251 code or from a map of glyphs with their own widths; whether table_ is
 * set decides which. Typeset decodes UTF-8 and has Append join the glyphs and count the characters
 * that had to be replaced.
 */
#include "tvk/typeset.h"

#include "tvk/encoding.h"
#include "tvk/render.h"

namespace tvk {

Typeface Typeface::FromGlyphTable(const GlyphTable& table) {
    Typeface face;
    face.table_ = table;
    return face;
}

Typeface Typeface::Proportional(std::map<char32_t, ColumnImage> glyphs) {
    Typeface face;
    face.glyphs_ = std::move(glyphs);
    return face;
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
    // Without even a "?" in the map the character adds no columns, yet still counts as replaced.
    return {{}, true};
}

int Typeface::Append(std::u32string_view text, ColumnImage& image) const {
    // Only the table's fixed width gives the final size beforehand.
    if (table_) image.reserve(image.size() + text.size() * GlyphColumns);
    int replaced = 0;
    for (const char32_t character : text) {
        const Glyph glyph = GlyphFor(character);
        image.insert(image.end(), glyph.columns.begin(), glyph.columns.end());
        if (glyph.replaced) ++replaced;
    }
    return replaced;
}

int Typeface::SpaceWidth() const {
    if (table_) return GlyphColumns;
    const auto space = glyphs_.find(U' ');
    return space == glyphs_.end() ? 0 : static_cast<int>(space->second.size());
}

TextImage Typeset(const Typeface& face, std::string_view utf8) {
    TextImage text;
    text.replaced = face.Append(DecodeUtf8(utf8), text.columns);
    return text;
}

}  // namespace tvk
