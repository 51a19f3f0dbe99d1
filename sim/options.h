#pragma once

// The simulator's command line.

#include <QStringList>
#include <optional>
#include <string>

namespace tvksim {

enum class View { Window, Terminal, None };

// Boards side by side (columns) and stacked (rows); one board is a wall of 1 x 1.
struct WallShape {
    int columns = 1;
    int rows = 1;

    int Boards() const { return columns * rows; }
};

// The most boards a wall of simulators may have: each has its own line and its own reader.
inline constexpr int MostWallBoards = 32;

// The path of board `place` (1 = top left, then along the row) of a wall: "-PLACE" before the
// extension ("frames.log" -> "frames-2.log"). A single board keeps the path as given.
std::string PathOfPlace(const std::string& path, int place, const WallShape& wall);

struct SimOptions {
    View view = View::Window;
    std::string linkPath;    // a symbolic link to the pseudo-terminal, removed at exit
    std::string devicePath;  // listen on this serial device instead of a pseudo-terminal
    std::string recordPath;  // the raw byte stream
    std::string logPath;     // one line per frame
    std::string pngPath;     // the last frame, written at exit
    int gapMilliseconds = 60;
    int baudRate = 14400;
    bool stats = false;
    WallShape wall;  // several simulated boards, one line each, in one window
};

// Reads the whole command line, the program's path first, without printing anything. False, with
// `error` set, when it makes no sense.
bool ParseSimOptions(const QStringList& arguments, SimOptions& options, std::string& error);

// Reads the whole command line, the program's path first, by the rules of every program of the
// suite. Empty when the simulator runs, with `options` filled; otherwise the exit status to end
// with at once, the help, the version or the mistake printed.
std::optional<int> ReadSimOptions(const QStringList& arguments, SimOptions& options);

}  // namespace tvksim
