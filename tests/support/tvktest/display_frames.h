#pragma once

// Frames as readable text, for the Qt tests that compare what a window sent with what it should
// have sent (see glyph_frames.h).

#include <QByteArray>
#include <cstddef>

#include "tvk/display.h"
#include "tvktest/glyph_frames.h"

namespace tvktest {

// A frame as hex, one group of 12 digits per text cell, so that a failed comparison shows which
// cells differ.
inline QByteArray Hex(const tvk::DisplayFrame& frame) {
    QByteArray text;
    for (std::size_t cell = 0; cell < frame.size() / tvk::GlyphColumns; ++cell) {
        const auto* first = reinterpret_cast<const char*>(frame.data()) + cell * tvk::GlyphColumns;
        text += QByteArray(first, tvk::GlyphColumns).toHex() + ' ';
    }
    return text;
}

}  // namespace tvktest
