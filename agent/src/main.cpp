// tvkd: the sign agent of one Tarvik board. Plays the current show and takes orders over MQTT
// and HTTP until asked to end (SIGINT or SIGTERM; Ctrl-C or the console closing on Windows).

#if defined(__linux__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform.h"
#include "tvk/command_line.h"
#include "tvk/data_files.h"
#include "tvk/files.h"
#include "tvk/program.h"
#include "tvk/signals.h"
#include "tvk/version.h"
#include "tvkagent/agent.h"
#include "tvkagent/settings.h"

namespace {

// The exit statuses tvkd(8) gives.
using tvk::ExitBadSettings;
using tvk::ExitDone;
using tvk::ExitFailed;  // the console or the MQTT client cannot be set up

constexpr const char* WebFolderName = "web";

// The places the data search looks in, for a message: "the working folder (/srv), /usr/share/tvk".
// A folder the search comes to twice (/usr/share/tvk, for /usr/bin and in $XDG_DATA_DIRS) is
// named once.
std::string Places(const tvk::DataSearch& search) {
    std::vector<std::filesystem::path> named;
    std::string places;
    for (const std::filesystem::path& folder : tvk::DataFolders(search)) {
        if (std::ranges::find(named, folder) != named.end()) continue;
        named.push_back(folder);
        if (!places.empty()) places += ", ";
        if (folder.empty()) {
            std::error_code ignored;
            places +=
                "the working folder (" + std::filesystem::current_path(ignored).string() + ")";
        } else {
            places += folder.string();
        }
    }
    return places;
}

// Says what tvkd could not find of its own data, when no option named it instead. It runs on:
// the board plays pictures and the console answers its requests without them.
void ReportMissingData(const tvk::ProgramVoice& voice, const tvk::agent::AgentSettings& settings,
                       const tvk::agent::SettingsDefaults& found, const tvk::DataSearch& search) {
    std::error_code ignored;
    const bool noFont =
        settings.font == found.font &&
        !std::filesystem::exists(std::filesystem::symlink_status(found.font, ignored));
    const bool noWeb = settings.http && settings.webDir == found.webDir &&
                       !std::filesystem::is_directory(found.webDir, ignored);
    if (noFont) {
        voice.Say(std::string("no glyph table: ") + tvk::GlyphTableFileName + " is in none of " +
                  Places(search) +
                  "; texts cannot be shown until one is there or --font names one");
    }
    if (noWeb) {
        voice.Say(
            std::string("no web console: the folder ") + WebFolderName + " is in none of " +
            Places(search) +
            "; the console serves no page (only /api/) until one is there or --web names one");
    }
}

// Makes the state folder when it is missing and writes a file there and removes it, so that a
// folder the agent may not write is said at start, not at the first order it cannot keep.
// Empty when the folder can be written, else the system's reason.
std::string StateFolderProblem(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return error.message();
    const std::filesystem::path probe = folder / ".tvkd-write-check";
    {
        errno = 0;
        const tvk::File file = tvk::OpenFile(probe, "wb");
        if (!file) return std::generic_category().message(errno);
        if (std::fputc('\n', file.get()) == EOF || std::fflush(file.get()) != 0) {
            const int written = errno;
            std::filesystem::remove(probe, error);
            return std::generic_category().message(written);
        }
    }
    std::filesystem::remove(probe, error);
    return error ? error.message() : std::string();
}

// The agent with its command line, until it is asked to end.
int RunAgent(const std::vector<std::string_view>& arguments) {
    const tvk::ProgramVoice voice{"tvkd", tvk::agent::AgentUsage};
    // The glyph table and the web folder are found as every program of the suite finds its data,
    // so that a build run from its build folder takes build/share/tvk as an installed one takes
    // /usr/share/tvk.
    const tvk::DataSearch search = tvk::DataSearch::OfThisProgram();
    const tvk::agent::SettingsDefaults found{tvk::FindDataFolder(WebFolderName, search),
                                             tvk::FindGlyphTable(search)};
    const tvk::agent::SettingsLoad load =
        tvk::agent::LoadSettings(arguments, found, tvk::net::ProcessEnvironment);
    if (!load) {
        // A config file or credential that cannot be used: the command line was right, and the
        // usage would not help.
        if (load.ErrorKind() != tvk::agent::SettingsError::BadConfig) {
            voice.Refuse(load.Message());
        } else {
            voice.Say(load.Message());
        }
        return ExitBadSettings;
    }
    if (const auto answered = voice.Answer(load->ask, tvk::Version)) return *answered;
    const tvk::agent::AgentSettings& settings = load->settings;
    if (const std::string problem = StateFolderProblem(settings.stateDir); !problem.empty()) {
        voice.Say(settings.stateDir.string() + ": cannot write the state folder: " + problem);
        return ExitBadSettings;
    }
    ReportMissingData(voice, settings, found, search);

    // Before any thread starts, so that every thread leaves the signals to the catcher.
    tvk::SignalCatcher signals;
    tvk::agent::platform::IgnoreClosedConnections();

    tvk::agent::Agent agent(settings);
    if (const auto started = agent.Start(); !started) {
        voice.Say(started.Message());
        return ExitFailed;
    }
    voice.Say("board " + settings.board + " on " + settings.port + ", broker " +
              tvk::net::BrokerName(settings.broker));
    const std::vector<std::string>& consoles = agent.ConsoleAddresses();
    if (!consoles.empty()) {
        std::string also;
        for (std::size_t i = 1; i < consoles.size(); ++i)
            also += (i == 1 ? " (also " : ", ") + consoles[i];
        if (!also.empty()) also += ")";
        voice.Say("console at " + consoles.front() + also);
    }

    signals.WaitForEnd();
    agent.Stop();
    return ExitDone;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__linux__)
    // Large blocks (a request's body, an order being read) are mapped for each use and given
    // back when freed. Left to itself, glibc raises this threshold after the first large free and
    // then keeps such blocks in the arena of each thread that once held one, so that the agent's
    // memory would grow with the number of console workers that ever read a large body.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    const std::vector<std::string> given = tvk::ProgramArguments(argc, argv);
    const std::vector<std::string_view> arguments(given.begin(), given.end());
    if (const auto done = tvk::agent::platform::ServiceCommand(arguments, RunAgent)) return *done;
    return RunAgent(arguments);
}
