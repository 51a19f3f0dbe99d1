/*
 * Turns a font file into a shared, unchanging Typeface, or into a refusal with a message.
 * LoadTypeface picks the format by the file name: a .bdf file is read as text, parsed and drawn
 * glyph by glyph into display columns, and anything else is taken as a glyph table. DrawBdfGlyph
 * and BaselineRow place BDF bitmaps, which are measured from the baseline, on the display's rows
 * counted from the top.
 */
#include "tvk/fonts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "tvk/files.h"

namespace tvk {

namespace {

FontLoad Refused(FontError error, std::string message) {
    return Failure<FontError>{error, std::move(message)};
}

FontLoad Loaded(Typeface face) {
    return std::make_shared<const Typeface>(std::move(face));
}

}  // namespace

std::string WrongTableSize(const std::filesystem::path& path) {
    std::string text = "a glyph table is exactly " + std::to_string(GlyphTableBytes) + " bytes";
    std::error_code error;
    // The size is asked for only to enrich the message, so a failure here just leaves it out.
    const auto size = std::filesystem::file_size(path, error);
    if (!error) text += " (this file has " + std::to_string(size) + ")";
    return text;
}

bool IsBdfName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".bdf";
}

void DrawBdfGlyph(const font::BdfGlyph& glyph, int baselineRow, std::span<ColumnByte> columns) {
    for (int bitmapRow = 0; bitmapRow < glyph.height; ++bitmapRow) {
        // Height above the baseline of this bitmap row: 0 is the row standing on the baseline.
        const int heightAboveBaseline = glyph.yOffset + glyph.height - 1 - bitmapRow;
        // With a height of 7, a yOffset of -2 and the baseline on row 12, the top bitmap row is 4
        // above the baseline and lands on row 8, the last one on row 14.
        const int row = baselineRow - heightAboveBaseline;
        if (row < 0 || row >= DisplayRows) continue;
        for (int x = 0; x < glyph.width; ++x) {
            const long column = long{glyph.xOffset} + x;
            if (column < 0 || column >= static_cast<long>(columns.size())) continue;
            // Bits are ORed in, so ink already in the column stays.
            if (glyph.PixelAt(x, bitmapRow))
                columns[static_cast<std::size_t>(column)] |= RowBit(row);
        }
    }
}

int BaselineRow(const font::BdfFont& font) {
    // A descent of 3 leaves three rows below the baseline. The clamp keeps the result a real row
    // even for a negative or oversized descent.
    return DisplayRows - 1 - std::clamp(font.descent, 0, DisplayRows - 1);
}

FontLoad TypefaceFromBdfText(std::string_view bdfText) {
    const auto read = font::ReadBdf(bdfText);
    if (!read) {
        return Refused(FontError::Malformed,
                       "not a usable BDF font: " + font::LineAndMessage(read.Error()));
    }
    const font::BdfFont& font = *read;
    const int height = font.ascent + font.descent;
    if (height > DisplayRows) {
        return Refused(FontError::TooTall, "the font is " + std::to_string(height) +
                                               " pixels high; the board has " +
                                               std::to_string(DisplayRows) + " rows");
    }
    std::map<char32_t, ColumnImage> glyphs;
    for (const auto& [code, glyph] : font.glyphs) {
        // The advance, not the bitmap's width, sets the column count, so it includes the glyph's
        // spacing, and DrawBdfGlyph clips ink outside it. A negative advance gives no columns.
        ColumnImage columns(static_cast<std::size_t>(std::max(glyph.advance, 0)));
        DrawBdfGlyph(glyph, BaselineRow(font), columns);
        glyphs.emplace(static_cast<char32_t>(code), std::move(columns));
    }
    return Loaded(Typeface::Proportional(std::move(glyphs)));
}

FontLoad LoadTypeface(const std::filesystem::path& path, TableReading reading) {
    if (IsBdfName(path)) {
        const auto opened = OpenRegularFile(path);
        if (!opened) return Refused(FontError::CannotOpen, "cannot open the font");
        // The extra byte makes an oversized file arrive longer than MaxBdfBytes, not cut to a size
        // that seems to fit.
        std::string text(font::MaxBdfBytes + 1, '\0');
        text.resize(std::fread(text.data(), 1, text.size(), opened->get()));
        if (std::ferror(opened->get())) {
            return Refused(FontError::CannotOpen, "cannot read the font");
        }
        return TypefaceFromBdfText(text);
    }
    // Starts zeroed, so with the lenient reading a short file leaves the glyphs it does not reach
    // blank.
    GlyphTable table{};
    const auto loaded = reading == TableReading::Exact ? LoadWholeGlyphTable(table, path)
                                                       : LoadGlyphTable(table, path);
    if (!loaded) {
        if (loaded.ErrorKind() == FileError::WrongSize) {
            return Refused(FontError::WrongSize, WrongTableSize(path));
        }
        return Refused(FontError::CannotOpen, "cannot open the glyph table");
    }
    return Loaded(Typeface::FromGlyphTable(table));
}

}  // namespace tvk
