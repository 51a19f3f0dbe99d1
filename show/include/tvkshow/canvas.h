#pragma once

// The canvas: what a show plays over, one board (180 columns) or boards side by side, each
// showing its 180-column slice of every frame, left to right in place order.

#include <cstddef>
#include <span>
#include <vector>

#include "tvk/display.h"

namespace tvk::show {

// A frame over the whole canvas: its columns left to right, board after board.
using CanvasFrame = std::vector<ColumnByte>;

inline constexpr std::size_t MostBoardsSideBySide = 10;
inline constexpr std::size_t MaxCanvasColumns = MostBoardsSideBySide * FrameColumns;

// How many boards a canvas of `columns` spans (a started board counts whole).
constexpr std::size_t BoardsOf(std::size_t columns) {
    return (columns + FrameColumns - 1) / FrameColumns;
}

// Board `board`'s slice of `canvas` (counted from 0, left to right); columns past the canvas's
// end dark.
DisplayFrame BoardSlice(std::span<const ColumnByte> canvas, std::size_t board);

// The canvas frame of a board frame.
CanvasFrame CanvasOf(const DisplayFrame& frame);

}  // namespace tvk::show
