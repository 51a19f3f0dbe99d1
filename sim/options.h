#pragma once

// The simulator's command line.

#include <QStringList>
#include <string>

namespace tvksim {

enum class View { Window, Terminal, None };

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
    bool help = false;
    bool version = false;
};

// The usage text printed for --help and after a mistake.
std::string SimUsageText();

// Parses the whole command line, the program name first. False, with `error` set, when it makes
// no sense.
bool ParseSimOptions(const QStringList& arguments, SimOptions& options, std::string& error);

}  // namespace tvksim
