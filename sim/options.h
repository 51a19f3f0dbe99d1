#pragma once

// The simulator's command line.

#include <span>
#include <string>
#include <string_view>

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
};

extern const char* const UsageText;

// Parses the arguments after the program name. False, with `error` set, when they make no sense.
bool ParseSimOptions(std::span<const std::string_view> args, SimOptions& options,
                     std::string& error);

}  // namespace tvksim
