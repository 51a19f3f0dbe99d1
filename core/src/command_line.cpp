/*
 * Sorts a program's arguments into plain arguments, options with their values, and a request for
 * help or the version. ProgramArguments gives the raw arguments without the program's name;
 * ReadCommandLine checks such a list against the caller's OptionSpec entries and fills a
 * CommandLine or refuses it. Has, Last and All then search the options, which keep their given
 * order and their repeats.
 */
#include "tvk/command_line.h"

#ifdef _WIN32
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>
#endif

#include <algorithm>

namespace tvk {

bool CommandLine::Has(std::string_view name) const {
    return std::ranges::any_of(options,
                               [name](const auto& option) { return option.first == name; });
}

// Searches from the back, so "--out=a --out=b" gives "b". An option that takes no value gives an
// empty string, one that was not given gives nullopt.
std::optional<std::string> CommandLine::Last(std::string_view name) const {
    for (auto option = options.rbegin(); option != options.rend(); ++option) {
        if (option->first == name) return option->second;
    }
    return std::nullopt;
}

std::vector<std::string> CommandLine::All(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [given, value] : options) {
        if (given == name) values.push_back(value);
    }
    return values;
}

Result<CommandLine, CommandLineError> ReadCommandLine(std::span<const std::string_view> arguments,
                                                      std::span<const OptionSpec> options) {
    using Refusal = Failure<CommandLineError>;
    CommandLine line;
    bool asked = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone "-" is a plain argument, and so is whatever follows "--", even "--help".
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            line.arguments.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            // The first request wins: "-v -h" asks for the version. Reading goes on, so a bad
            // option further along still refuses the line.
            if (!asked) line.ask = CommandLine::Ask::Help;
            asked = true;
            continue;
        }
        if (argument == "-v" || argument == "--version") {
            if (!asked) line.ask = CommandLine::Ask::Version;
            asked = true;
            continue;
        }
        // A single-dash argument such as "-x" leaves this empty and is refused below as unknown.
        const std::string_view named = argument.starts_with("--") ? argument.substr(2) : "";
        const auto equals = named.find('=');
        const std::string_view name = named.substr(0, equals);
        const auto spec = std::ranges::find(options, name, &OptionSpec::name);
        if (name.empty() || spec == options.end()) {
            return Refusal{CommandLineError::UnknownOption, "unknown option"};
        }
        const std::string option = "--" + std::string(name);
        std::string value;
        if (equals != std::string_view::npos) {
            if (!spec->takesValue) {
                return Refusal{CommandLineError::UnwantedValue, option + " takes no value"};
            }
            // Only the first '=' splits: "--set=a=b" gives "a=b", and "--set=" gives an empty
            // value.
            value = std::string(named.substr(equals + 1));
        } else if (spec->takesValue) {
            if (i + 1 >= arguments.size()) {
                return Refusal{CommandLineError::MissingValue, option + " needs a value"};
            }
            // The next argument is taken as it stands, even with a leading dash; the increment
            // keeps the loop from reading it again.
            value = std::string(arguments[++i]);
        }
        line.options.emplace_back(name, std::move(value));
    }
    return line;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // Starts at 1 to leave out the program's name. When the split fails, `wide` is null and the
    // list stays empty.
    for (int i = 1; wide && i < count; ++i) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        // The length -1 makes the count include the closing NUL: "ab" needs 3 bytes, the string
        // gets 2, and the second call's NUL lands on the string's own terminator.
        std::string argument(static_cast<std::size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), bytes, nullptr, nullptr);
        arguments.push_back(std::move(argument));
    }
    LocalFree(wide);
    return arguments;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace tvk
