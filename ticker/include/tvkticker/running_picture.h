#pragma once

// Loading a picture file into the running line.

#include <cstdio>

#include "tvk/scroller.h"

namespace tvkticker {

enum class LoadResult {
    Loaded,
    Unreadable,   // the stream cannot be measured or read (a directory, say)
    TooLong,      // the picture and its lead-in have more than 2^31 - 1 columns
    OutOfMemory,  // the picture cannot be held in memory
};

// Loads the picture file open for binary reading in `file`, from its current position. The cut
// stays where it is, so a load while the line runs goes on from the old position. On any result
// but Loaded the previous picture stays loaded. Should the file shrink while it is read, the
// missing columns stay dark.
LoadResult LoadRunningPicture(tvk::TickerState& line, std::FILE* file);

}  // namespace tvkticker
