#pragma once

// The command line of the programs without Qt, read by the rules every program of the suite
// follows: "--name VALUE" and "--name=VALUE" for an option that takes a value, "--name" for a
// switch, -h/--help and -v/--version, and "--" before arguments that start with '-'. A wrong
// command line is a failure the program reports with its usage (exit status 2).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tvk/result.h"

namespace tvk {

struct OptionSpec {
    std::string_view name;  // without the leading "--"
    bool takesValue = true;
};

struct CommandLine {
    enum class Ask { Run, Help, Version };
    Ask ask = Ask::Run;
    // The options in the order given: the name without "--", and the value ("" for a switch).
    std::vector<std::pair<std::string, std::string>> options;
    // The arguments that are not options, in order.
    std::vector<std::string> arguments;

    bool Has(std::string_view name) const;
    std::optional<std::string> Last(std::string_view name) const;
    std::vector<std::string> All(std::string_view name) const;
};

enum class CommandLineError { UnknownOption, MissingValue, UnwantedValue };

// The program's arguments (its path not among them) in UTF-8. On Windows they are read from the
// wide command line: `argv` there holds them in the ANSI code page, which lacks most characters.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Reads `arguments` (the program's path not among them). An unknown option is not repeated in
// the message: it may be a secret typed in the wrong place.
Result<CommandLine, CommandLineError> ReadCommandLine(std::span<const std::string_view> arguments,
                                                      std::span<const OptionSpec> options);

}  // namespace tvk
