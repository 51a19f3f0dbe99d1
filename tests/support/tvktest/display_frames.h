#pragma once

// Frames as readable text, for the Qt tests that compare what a window sent with what it should
// have sent (see glyph_frames.h).

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <span>

#include "tvk/display.h"
#include "tvktest/glyph_frames.h"

namespace tvktest {

// A frame or picture as hex, one group of 12 digits per text cell, so that a failed comparison
// shows which cells differ.
inline QByteArray Hex(std::span<const tvk::ColumnByte> columns) {
    QByteArray text;
    for (std::size_t cell = 0; cell < columns.size(); cell += tvk::GlyphColumns) {
        const auto cellColumns = columns.subspan(cell).first(
            std::min<std::size_t>(tvk::GlyphColumns, columns.size() - cell));
        text += QByteArray(reinterpret_cast<const char*>(cellColumns.data()),
                           static_cast<qsizetype>(cellColumns.size()))
                    .toHex() +
                ' ';
    }
    return text;
}

}  // namespace tvktest
