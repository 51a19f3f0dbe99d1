#pragma once

// The running line: a picture held behind as many dark columns as its window is wide (the whole
// board's 180 by default), cut into one frame per step, the cut moving on by the speed and wrapping
// back to the start after the picture's end.
//
// Seen in the window, a cycle starts dark (the dark lead-in), the picture comes in at the right
// edge, moves left by `speed` columns a frame, and leaves at the left edge. A window narrower
// than the board is the frame's first columns; the rest of the frame stays dark.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "tvk/display.h"

namespace tvk {

struct TickerState {
    // The frame's first columns the line runs in; taken as 1 to 180.
    std::size_t window = FrameColumns;
    // The picture's column bytes. The lead-in in front of it is dark and kept nowhere.
    std::vector<ColumnByte> picture;
    // Whether a picture is loaded (an empty one runs as the lead-in alone).
    bool loaded = false;
    // Where the next cut starts, counted from the start of the lead-in.
    std::size_t position = 0;
    // The frame cut last (dark before the first step).
    DisplayFrame frame{};
};

// The dark columns in front of the picture, so that it enters from the window's right edge.
constexpr std::size_t LeadInColumns(const TickerState& ticker) {
    return std::clamp<std::size_t>(ticker.window, 1, FrameColumns);
}

// The lead-in and the picture, or 0 while nothing is loaded.
constexpr std::size_t TickerLength(const TickerState& ticker) {
    return ticker.loaded ? LeadInColumns(ticker) + ticker.picture.size() : 0;
}

// Takes `picture` as the line. The cut stays where it was, so that a new picture while the line
// runs goes on from the old place (beyond a shorter picture, the next step wraps).
void LoadTickerData(TickerState& ticker, std::vector<ColumnByte> picture);

// Cuts the frame at the current position (columns past the end are dark), then moves the position
// on by `speed` columns, back to exactly 0 once it reaches the line's length. A negative speed
// counts as 0. Costs 180 byte copies and no allocation.
void StepTicker(TickerState& ticker, int speed);

// Back to the start of the line; the frame cut last stays, to be sent first at the next start.
void ResetTicker(TickerState& ticker);

// Gives the picture back; the line is dark and empty afterwards.
void ReleaseTicker(TickerState& ticker);

}  // namespace tvk
