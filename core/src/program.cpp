#include "tvk/program.h"

#include <cstdio>

namespace tvk {

namespace {

void Put(std::string_view text, std::FILE* to) {
    std::fwrite(text.data(), 1, text.size(), to);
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

}  // namespace tvk
