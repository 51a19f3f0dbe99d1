/*
 * Turns a font on disk into a shared Typeface, or into an error with a message. LoadTypeface picks
 * the reader by file extension: BDF text goes through TypefaceFromBdfText, which places each
 * glyph's pixels on the board's rows, and other files are loaded as a glyph table. Both paths end
 * in the same FontLoad, whose typeface is null on failure.
 */
#include "tvkshow/fonts.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "bdf.h"
#include "tvk/files.h"

namespace tvk::show {

namespace {

bool IsBdfName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // tolower is undefined for negative values, hence the unsigned char; ".BDF" matches too.
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".bdf";
}

FontLoad Failure(FontError error, std::string message) {
    return {nullptr, error, std::move(message)};
}

// The glyph's columns, as wide as its box reaches to the right of the origin.
ColumnImage GlyphImage(const font::BdfGlyph& glyph, int baselineRow) {
    ColumnImage columns(static_cast<std::size_t>(std::max(glyph.xOffset + glyph.width, 0)));
    for (int bitmapRow = 0; bitmapRow < glyph.height; ++bitmapRow) {
        // With yOffset -2 and height 9, the top bitmap row lies 6 above the baseline and the last
        // one 2 below it.
        const int heightAboveBaseline = glyph.yOffset + glyph.height - 1 - bitmapRow;
        const int row = baselineRow - heightAboveBaseline;
        if (row < 0 || row >= DisplayRows) continue;
        for (int x = 0; x < glyph.width; ++x) {
            const int column = glyph.xOffset + x;
            // Pixels left of the origin are dropped. The others fit, since column stays below
            // xOffset + width, the image's size.
            if (column < 0 || !glyph.PixelAt(x, bitmapRow)) continue;
            columns[static_cast<std::size_t>(column)] |= RowBit(row);
        }
    }
    return columns;
}

}  // namespace

FontLoad TypefaceFromBdfText(std::string_view bdfText) {
    font::BdfFont font;
    try {
        font = font::ParseBdf(bdfText);
    } catch (const font::BdfError& error) {
        return Failure(FontError::Malformed, std::string("not a usable BDF font: ") + error.what());
    }
    const int height = font.ascent + font.descent;
    if (height > DisplayRows) {
        return Failure(FontError::TooTall, "the font is " + std::to_string(height) +
                                               " pixels high; the board has " +
                                               std::to_string(DisplayRows) + " rows");
    }
    // Leaves the descent's rows free under the baseline: a descent of 2 puts it two rows above the
    // bottom one. A negative descent counts as 0, which keeps the baseline on the board.
    const int baselineRow = DisplayRows - 1 - std::max(font.descent, 0);
    std::map<char32_t, ColumnImage> glyphs;
    for (const auto& [code, glyph] : font.glyphs) {
        glyphs.emplace(static_cast<char32_t>(code), GlyphImage(glyph, baselineRow));
    }
    return {std::make_shared<const Typeface>(Typeface::Proportional(std::move(glyphs))),
            FontError::None,
            {}};
}

FontLoad LoadTypeface(const std::filesystem::path& path) {
    if (IsBdfName(path)) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return Failure(FontError::CannotOpen, "cannot open the font");
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // Reaching the end of the file doesn't set badbit, so this catches real read errors.
        if (in.bad()) return Failure(FontError::CannotOpen, "cannot read the font");
        return TypefaceFromBdfText(text);
    }
    GlyphTable table{};
    if (!LoadGlyphTable(table, path)) {
        return Failure(FontError::CannotOpen, "cannot open the glyph table");
    }
    return {std::make_shared<const Typeface>(Typeface::FromGlyphTable(table)), FontError::None, {}};
}

}  // namespace tvk::show
