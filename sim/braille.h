#pragma once

// The board drawn in a terminal: each Unicode braille character shows 2 columns by 4 rows of
// lights, so a frame takes 2 lines of 90 characters.

#include <string>

#include "tvk/display.h"

namespace tvksim {

inline constexpr int BrailleLines = tvk::DisplayRows / 4;
inline constexpr int BrailleCharacters = tvk::FrameColumns / 2;

// The two lines in UTF-8, each ended by '\n'.
std::string BrailleBoard(const tvk::DisplayFrame& frame);

}  // namespace tvksim
