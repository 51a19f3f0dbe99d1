/*
 * Turns a bitmap font into the display's table of column bytes, and prints such a table as text
 * for checking by eye. Building takes the codes in order: each byte is decoded to a Unicode
 * character, looked up in the font and, if found, drawn into that code's slot. A code that fails
 * at either step is recorded and the build goes on. The preview reads the same slot layout back,
 * so a change to one must be made in the other.
 */
#include "glyph_table_builder.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <span>
#include <stdexcept>

#include "tvk/fonts.h"

namespace tvk::font {

namespace {

// The Unicode character that byte `code` stands for, or -1 when the encoding has none.
int CodePointOf(QStringDecoder& decoder, unsigned char code) {
    const char byte = static_cast<char>(code);
    const QString decoded = decoder.decode(QByteArrayView(&byte, 1));
    // The decoder keeps its error state, so without the reset one undefined byte would make the
    // valid ones after it fail too.
    if (decoder.hasError() || decoded.size() != 1 || decoded[0] == QChar::ReplacementCharacter) {
        decoder.resetState();
        return -1;
    }
    return decoded[0].unicode();
}

}  // namespace

BuiltGlyphTable BuildGlyphTable(const BdfFont& font, const std::string& encoding) {
    QStringDecoder decoder(encoding.c_str(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) throw std::invalid_argument("unknown encoding: " + encoding);

    BuiltGlyphTable built;
    for (int code = 1; code <= 255; ++code) {
        const int codePoint = CodePointOf(decoder, static_cast<unsigned char>(code));
        const auto glyph = font.glyphs.find(codePoint);
        if (codePoint < 0 || glyph == font.glyphs.end()) {
            built.missingCodes.push_back(code);
            continue;
        }
        // Code 0 has no slot: with 6 columns a glyph, code 1 starts at offset 0 and code 65 at
        // 384.
        std::span<ColumnByte, GlyphColumns> slot(
            built.table.data() + static_cast<std::size_t>(code - 1) * GlyphColumns, GlyphColumns);
        DrawBdfGlyph(glyph->second, BaselineRow(font), slot);
    }
    return built;
}

std::string PreviewGlyphTable(const GlyphTable& table) {
    constexpr int GlyphsPerBand = 16;
    std::string text;
    char label[16];
    for (int first = 1; first <= 255; first += GlyphsPerBand) {
        // The last band starts at 241 and holds 15 glyphs, not 16.
        const int last = std::min(first + GlyphsPerBand - 1, 255);
        for (int code = first; code <= last; ++code) {
            // Seven characters match a glyph's six columns and the space after it.
            std::snprintf(label, sizeof label, "%-7d", code);
            text += label;
        }
        text += '\n';
        for (int row = 0; row < DisplayRows; ++row) {
            for (int code = first; code <= last; ++code) {
                for (int column = 0; column < GlyphColumns; ++column) {
                    const ColumnByte byte =
                        table[static_cast<std::size_t>((code - 1) * GlyphColumns + column)];
                    text += IsLit(byte, row) ? '#' : '.';
                }
                text += ' ';
            }
            text += '\n';
        }
        text += '\n';
    }
    return text;
}

}  // namespace tvk::font
