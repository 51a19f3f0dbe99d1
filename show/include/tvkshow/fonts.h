#pragma once

// Loading the typeface a show's text is drawn with: a glyph table file (.tvk, 256 glyphs of 6
// columns) or a BDF bitmap font (.bdf) of at most 8 pixels' height.

#include <filesystem>
#include <memory>
#include <string>

#include "tvk/typeset.h"

namespace tvk::show {

enum class FontError { None, CannotOpen, Malformed, TooTall };

struct FontLoad {
    std::shared_ptr<const Typeface> face;  // null unless error is None
    FontError error = FontError::None;
    std::string message;  // what went wrong, without the file's name
};

// A name ending in ".bdf" (any case) is read as a BDF font, anything else as a glyph table.
FontLoad LoadTypeface(const std::filesystem::path& path);

// A BDF font's glyphs as a proportional typeface: each glyph at the width of its box, its
// baseline as the glyph table's (the font's descent fills the bottom rows).
FontLoad TypefaceFromBdfText(std::string_view bdfText);

}  // namespace tvk::show
