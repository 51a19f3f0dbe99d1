#pragma once

// What every program of the suite shares at its edges: the exit statuses, each under the name
// of what it tells, and for a program without windows the way it speaks on standard error and
// answers --help and --version.

#include <optional>
#include <span>
#include <string_view>

#include "tvk/command_line.h"

namespace tvk {

// The exit statuses. Several names share a number: each program ends with the names its manual
// page gives under EXIT STATUS, and the meaning of 1 and 2 is the program's own.
inline constexpr int ExitDone = 0;  // done, or --help or --version answered
inline constexpr int ExitFailed =
    1;  // what was asked could not be done: a port, a file, a listener
inline constexpr int ExitBoardRefused = 1;  // tvkctl: a board refused the order
inline constexpr int ExitUsage =
    2;  // a wrong command line, or an input it names that cannot be used
inline constexpr int ExitBadSettings = 2;  // tvkd: a wrong command line, config file or credential
inline constexpr int ExitNoAnswer = 3;  // tvkctl: no broker, or a board that did not answer in time
inline constexpr int ExitBusy = 4;  // tvkctl: every refusal said busy: the order may be sent again

// How a program without windows speaks: each line on standard error after its name, a
// refusal followed by the usage.
struct ProgramVoice {
    std::string_view program;
    std::string_view usage;      // "usage: PROGRAM ...", and a line end
    std::string_view help = {};  // what --help prints after the usage

    // "PROGRAM: text" on standard error.
    void Say(std::string_view text) const;
    // A wrong command line: the message, a blank line, the usage and the help on standard error.
    // Returns ExitUsage.
    int Refuse(std::string_view text) const;
    // --help (the usage and the help) or --version ("PROGRAM VERSION") on standard output; the
    // exit status then, none when the program is to run.
    std::optional<int> Answer(CommandLine::Ask ask, std::string_view version) const;
    // The program's command line read by `options`, after --help and --version are answered;
    // none, with `exitCode` set, when it is wrong or has been answered.
    std::optional<CommandLine> Read(int argc, char** argv, std::span<const OptionSpec> options,
                                    std::string_view version, int& exitCode) const;
};

}  // namespace tvk
