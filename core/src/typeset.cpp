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

int Typeface::Append(std::u32string_view text, ColumnImage& image) const {
    if (table_) {
        const DisplayBytes codes = EncodeForDisplay(text);
        image.reserve(image.size() + codes.bytes.size() * GlyphColumns);
        for (const char code : codes.bytes) {
            const auto glyph = GlyphOf(*table_, static_cast<unsigned char>(code));
            image.insert(image.end(), glyph.begin(), glyph.end());
        }
        return codes.replaced;
    }

    const auto question = glyphs_.find(U'?');
    int replaced = 0;
    for (const char32_t character : text) {
        auto glyph = glyphs_.find(character);
        if (glyph == glyphs_.end()) {
            ++replaced;
            glyph = question;
            if (glyph == glyphs_.end()) continue;
        }
        image.insert(image.end(), glyph->second.begin(), glyph->second.end());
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
