/*
 * Sorts a command line into refused, answered or ready to run, and prints what the first two need.
 * Read parses the arguments; bad ones go through Refuse to stderr, a request for help or the
 * version through Answer to stdout, so text that was asked for can be piped apart from complaints.
 * In both cases Read returns nothing and leaves the exit code to end with.
 */
#include "tvk/program.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tvk {

namespace {

void Put(std::string_view text, std::FILE* to) {
    // An empty view may hold no pointer at all, which fwrite may not be given.
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), to);
}

}  // namespace

void ProgramVoice::Say(std::string_view text) const {
    Put(program, stderr);
    Put(": ", stderr);
    Put(text, stderr);
    Put("\n", stderr);
}

int ProgramVoice::Refuse(std::string_view text) const {
    Say(text);
    Put("\n", stderr);
    Put(usage, stderr);
    Put(help, stderr);
    return ExitUsage;
}

std::optional<int> ProgramVoice::Answer(CommandLine::Ask ask, std::string_view version) const {
    switch (ask) {
        case CommandLine::Ask::Help:
            Put(usage, stdout);
            Put(help, stdout);
            return ExitDone;
        case CommandLine::Ask::Version:
            Put(program, stdout);
            Put(" ", stdout);
            Put(version, stdout);
            Put("\n", stdout);
            return ExitDone;
        case CommandLine::Ask::Run:
            break;
    }
    return std::nullopt;
}

std::optional<CommandLine> ProgramVoice::Read(int argc, char** argv,
                                              std::span<const OptionSpec> options,
                                              std::string_view version, int& exitCode) const {
    // The views in `arguments` point into these strings, so `given` must outlive them.
    const std::vector<std::string> given = ProgramArguments(argc, argv);
    const std::vector<std::string_view> arguments(given.begin(), given.end());
    auto read = ReadCommandLine(arguments, options);
    if (!read) {
        exitCode = Refuse(read.Message());
        return std::nullopt;
    }
    // Answer gives nullopt for a run, so `exitCode` is written only when no command line is
    // returned.
    if (const auto answered = Answer(read->ask, version)) {
        exitCode = *answered;
        return std::nullopt;
    }
    return std::move(*read);
}

}  // namespace tvk
