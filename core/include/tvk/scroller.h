#pragma once

// The running line: a picture held behind as many dark columns as its window is wide (the whole
// board's 180 by default), cut into one frame per step, the cut moving on by the speed and wrapping
// back to the start after the picture's end.
//
// Seen in the window, a cycle starts dark (the dark lead-in), the picture comes in at the right
// edge, moves left by `speed` columns a frame, and leaves at the left edge. A window narrower
// than the board is the frame's first columns; the rest of the frame stays dark.

#include <cstddef>
#include <vector>

#include "tvk/display.h"

namespace tvk {

class Scroller {
  public:
    // The dark columns in front of every picture on the whole board, so that it enters from the
    // right edge.
    static constexpr std::size_t LeadIn = FrameColumns;

    // A line `window` columns wide (1 to 180).
    explicit Scroller(std::size_t window = FrameColumns);

    // Takes `picture` as the line. The cut stays where it was, so that a new picture while the
    // line runs goes on from the old place (beyond a shorter picture, the next step wraps).
    void Load(std::vector<ColumnByte> picture);

    // Cuts the frame at the current position (columns past the end are dark), then moves the
    // position on by `speed` columns, back to exactly 0 once it reaches the line's length. A
    // negative speed counts as 0. Costs 180 byte copies and no allocation.
    void Step(int speed);

    // Back to the start of the line; the frame cut last stays, to be sent first at the next start.
    void Rewind() { position_ = 0; }

    // Gives the picture back; the line is dark and empty afterwards.
    void Release();

    // The frame cut last (dark before the first step).
    const DisplayFrame& Frame() const { return frame_; }
    // Where the next cut starts, counted from the start of the lead-in.
    std::size_t Position() const { return position_; }
    // The lead-in and the picture, or 0 while nothing is loaded.
    std::size_t Length() const { return loaded_ ? window_ + picture_.size() : 0; }
    std::size_t PictureColumns() const { return picture_.size(); }

  private:
    std::size_t window_;
    std::vector<ColumnByte> picture_;
    bool loaded_ = false;
    std::size_t position_ = 0;
    DisplayFrame frame_{};
};

}  // namespace tvk
