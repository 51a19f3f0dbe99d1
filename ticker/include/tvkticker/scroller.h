#pragma once

// The running line: a picture held behind 180 blank columns, cut into one display frame per
// step, the cut moving on by the speed and wrapping back to the start after the picture's end.
//
// Seen on the display, a cycle starts dark (the blank lead-in), the picture comes in at the right
// edge, moves left by `speed` columns a frame, and leaves at the left edge.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tvk/display.h"

namespace tvk {

// The blank columns in front of every picture, so that it enters from the right edge.
inline constexpr int LeadInColumns = FrameColumns;

struct TickerState {
    // LeadInColumns zero bytes followed by the picture's column bytes; empty before any load.
    std::vector<ColumnByte> data;
    // The length of `data`: picture length + LeadInColumns, or 0 when nothing is loaded.
    std::int32_t total = 0;
    // Index in `data` of the column shown at the display's left edge.
    std::int32_t position = 0;
    // The frame to be sent next.
    DisplayFrame frame{};
};

enum class LoadResult {
    Loaded,
    Unreadable,   // the stream cannot be measured or read (a directory, say)
    TooLong,      // picture length + LeadInColumns does not fit `total`
    OutOfMemory,  // the buffer cannot be allocated
};

// Loads the picture file open for binary reading in `file`, from its current position, behind
// the blank lead-in. `position` and `frame` stay as they are, so a load while the line runs goes
// on from the old position. On any result but Loaded the previous picture stays loaded.
// Should the file shrink while it is read, the missing columns stay dark.
LoadResult LoadTickerData(TickerState& ticker, std::FILE* file);

// Cuts the frame at the current position (columns past the end are dark), then moves the
// position on by `speed` columns, back to exactly 0 once it reaches `total`. A negative speed
// counts as 0. Costs 180 byte copies and no allocation.
void StepTicker(TickerState& ticker, int speed);

// Rewinds to the start of the line; the frame cut last stays, to be sent first at the next start.
void ResetTicker(TickerState& ticker);

// Gives the picture buffer back; the line is dark and empty afterwards.
void ReleaseTicker(TickerState& ticker);

}  // namespace tvk
