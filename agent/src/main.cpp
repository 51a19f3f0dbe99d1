// tvkd: the sign agent of one Tarvik board. Plays the current show and takes orders over MQTT
// and HTTP until SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tvk/version.h"
#include "tvkagent/agent.h"
#include "tvkagent/settings.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;  // the console or the MQTT client cannot be set up
constexpr int ExitBadSettings = 2;

// The installed share/tvk folder: the program lives in PREFIX/bin, its data in PREFIX/share/tvk,
// whether a package put it under /usr or `cmake --install` under another prefix.
std::filesystem::path InstalledDataDir() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "/usr/share/tvk";
    return program.parent_path().parent_path() / "share" / "tvk";
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const std::filesystem::path data = InstalledDataDir();
    tvk::SettingsLoad load = tvk::LoadSettings(arguments, {data / "web", data / "chartable.tvk"},
                                               tvk::ProcessEnvironment);
    switch (load.error) {
        case tvk::SettingsError::None:
            break;
        case tvk::SettingsError::HelpAsked:
            std::fputs(tvk::AgentUsage, stdout);
            return ExitDone;
        case tvk::SettingsError::VersionAsked:
            std::printf("tvkd %s\n", tvk::Version);
            return ExitDone;
        default:
            std::fprintf(stderr, "tvkd: %s\n%s", load.message.c_str(), tvk::AgentUsage);
            return ExitBadSettings;
    }

    // The signals that end the agent are taken by sigwait below, never by a handler, so every
    // thread started from here on leaves them to this one.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const tvk::AgentSettings& settings = load.settings;
    tvk::Agent agent(load.settings);
    std::string message;
    if (agent.Start(message) != tvk::AgentError::None) {
        std::fprintf(stderr, "tvkd: %s\n", message.c_str());
        return ExitFailed;
    }
    std::fprintf(stderr, "tvkd: board %s on %s, broker %s:%d\n", settings.board.c_str(),
                 settings.port.c_str(), settings.broker.host.c_str(), settings.broker.port);
    if (!agent.ConsoleAddress().empty()) {
        std::fprintf(stderr, "tvkd: console at %s\n", agent.ConsoleAddress().c_str());
    }

    int signal = 0;
    sigwait(&endSignals, &signal);
    agent.Stop();
    return ExitDone;
}
