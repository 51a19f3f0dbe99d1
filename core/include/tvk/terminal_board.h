#pragma once

// The board drawn in a terminal, as tvksim --term and tvkctl watch --board draw it: each Unicode
// braille character shows 2 columns by 4 rows of lights, so a frame takes 2 lines of 90 characters.
// A terminal narrower than that gets the board scaled down to its width: each dot column then
// stands for one or two board columns and is lit when any of them is.

#include <cstdio>
#include <string>

#include "tvk/display.h"

namespace tvk {

inline constexpr int BrailleLines = DisplayRows / 4;
inline constexpr int BrailleCharacters = FrameColumns / 2;

// The two lines in UTF-8, each ended by '\n', `width` characters wide (1 to 90; wider is 90).
std::string BrailleBoard(const DisplayFrame& frame, int width = BrailleCharacters);

// The columns of the terminal on `fd` (TIOCGWINSZ), else $COLUMNS, else 0 when neither says.
int TerminalColumns(int fd);

// The board's width in a terminal of `columns` columns: 90 characters, fewer when the terminal
// is narrower; the full board when the width is unknown (0).
int BoardWidthFor(int columns);

// The board in the terminal on `out`, as wide as the terminal allows, drawn over itself in
// place; after a resize the last frame is drawn again at the new width.
class TerminalBoard {
  public:
    explicit TerminalBoard(std::FILE* out = stdout) : out_(out) {}

    void Show(const DisplayFrame& frame);
    void Resized();

  private:
    void Draw();

    std::FILE* out_;
    DisplayFrame frame_{};
    bool drawn_ = false;
};

}  // namespace tvk
