#pragma once

// The board drawn in a terminal: each Unicode braille character shows 2 columns by 4 rows of
// lights, so a frame takes 2 lines of 90 characters. A terminal narrower than that gets the board
// scaled down to its width: each dot column then stands for one or two board columns and is lit
// when any of them is.

#include <string>

#include "tvk/display.h"

namespace tvksim {

inline constexpr int BrailleLines = tvk::DisplayRows / 4;
inline constexpr int BrailleCharacters = tvk::FrameColumns / 2;

// The two lines in UTF-8, each ended by '\n', `width` characters wide (1 to 90; wider is 90).
std::string BrailleBoard(const tvk::DisplayFrame& frame, int width = BrailleCharacters);

// The columns of the terminal on `fd` (TIOCGWINSZ), else $COLUMNS, else 0 when neither says.
int TerminalColumns(int fd);

// The board's width in a terminal of `columns` columns: 90 characters, fewer when the terminal
// is narrower; the full board when the width is unknown (0).
int BoardWidthFor(int columns);

}  // namespace tvksim
