// tvkplay SHOW.json [--port NAME] [--once] [--clear-on-exit] [--refresh SECONDS]: plays a show on
// the display.

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tvk/command_line.h"
#include "tvk/signals.h"
#include "tvk/version.h"
#include "tvknet/open_sink.h"
#include "tvkshow/file_values.h"
#include "tvkshow/player.h"
#include "tvkshow/show_clock.h"
#include "tvkshow/show_file.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitPortFailed = 1;
constexpr int ExitRefused = 2;  // wrong arguments, or a show that cannot be played

constexpr const char* Usage =
    "usage: tvkplay SHOW.json [--port NAME] [--once] [--clear-on-exit] [--refresh SECONDS]\n";

constexpr const char* Help =
    "Plays a show (a JSON list of texts, pictures and clocks with their effects and\n"
    "transitions) on the Tarvik display, over and over.\n"
    "\n"
    "  --port NAME       the serial port (COM1, /dev/ttyUSB0, ...), or a board's agent as\n"
    "                    mqtt://HOST[:PORT]/ID; COM1 by default\n"
    "  --once            play the show through once, then end\n"
    "  --clear-on-exit   leave the display dark when ending\n"
    "  --refresh SECONDS send a picture that stands still again after this long, for a board\n"
    "                    switched off and on (30; 0: never); a frame goes out only when the\n"
    "                    picture changes, or then\n"
    "  -h, --help        show this help\n"
    "  -v, --version     show the version\n"
    "\n"
    "The show file is a regular file of at most 8 MiB. On standard error tvkplay says what it\n"
    "plays and on which port, and each time it reloads the show. A value the show reads from\n"
    "a file is the file's first line, read again whenever the file changes.\n"
    "\n"
    "SIGHUP reads the show file again (a show that cannot be read or played leaves the old one\n"
    "playing, and says why); SIGINT and SIGTERM end the player.\n";

struct Options {
    std::string showPath;
    std::string port = "COM1";
    bool once = false;
    bool clearOnExit = false;
    int refreshSeconds = 30;
};

// Set by the signal handlers, looked at between frames.
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t reloadRequested = 0;

extern "C" void OnStopSignal(int) {
    stopRequested = 1;
}
extern "C" void OnReloadSignal(int) {
    reloadRequested = 1;
}

void InstallSignalHandlers() {
    tvk::CatchSignals({SIGINT, SIGTERM}, OnStopSignal);
#ifndef _WIN32
    tvk::CatchSignals({SIGHUP}, OnReloadSignal);
#endif
}

void Say(const std::string& text) {
    std::fprintf(stderr, "tvkplay: %s\n", text.c_str());
}

std::string Items(const tvk::show::Show& show) {
    const auto counted = [](std::size_t count, const char* one, const char* many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    };
    if (show.zones.empty()) return counted(show.items.size(), "item", "items");
    std::size_t items = 0;
    for (const tvk::show::Zone& zone : show.zones) items += zone.items.size();
    return counted(show.zones.size(), "zone", "zones") + ", " + counted(items, "item", "items");
}

// Values come from files here; those the show takes from MQTT only tvkd receives.
void SayWhatValuesShow(const tvk::show::Show& show) {
    for (const auto& [name, source] : show.values) {
        if (source.kind == tvk::show::ValueSource::Kind::Mqtt) {
            Say("value \"" + name + "\" comes over MQTT, which tvkd receives: here it shows \"" +
                source.missing + "\"");
        }
    }
}

// A wrong command line: the message, then the usage, on standard error.
int Refuse(const std::string& text) {
    Say(text);
    std::fputs("\n", stderr);
    std::fputs(Usage, stderr);
    std::fputs(Help, stderr);
    return ExitRefused;
}

// The options as read from the command line; empty after a refusal or for --help and --version,
// which `exitCode` then ends with.
std::optional<Options> ReadOptions(int argc, char** argv, int& exitCode) {
    static constexpr tvk::OptionSpec Known[] = {
        {"port"}, {"refresh"}, {"once", false}, {"clear-on-exit", false}};
    const std::vector<std::string> given = tvk::ProgramArguments(argc, argv);
    const std::vector<std::string_view> arguments(given.begin(), given.end());
    const auto read = tvk::ReadCommandLine(arguments, Known);
    if (!read) {
        exitCode = Refuse(read.Message());
        return std::nullopt;
    }
    switch (read->ask) {
        case tvk::CommandLine::Ask::Help:
            std::fputs(Usage, stdout);
            std::fputs(Help, stdout);
            exitCode = ExitDone;
            return std::nullopt;
        case tvk::CommandLine::Ask::Version:
            std::printf("tvkplay %s\n", tvk::Version);
            exitCode = ExitDone;
            return std::nullopt;
        case tvk::CommandLine::Ask::Run:
            break;
    }
    Options options;
    if (read->arguments.size() > 1) {
        exitCode = Refuse("unexpected argument " + read->arguments[1]);
        return std::nullopt;
    }
    if (!read->arguments.empty()) options.showPath = read->arguments.front();
    options.port = read->Last("port").value_or(options.port);
    options.once = read->Has("once");
    options.clearOnExit = read->Has("clear-on-exit");
    if (const auto refresh = read->Last("refresh")) {
        const auto [end, error] = std::from_chars(
            refresh->data(), refresh->data() + refresh->size(), options.refreshSeconds);
        if (refresh->empty() || error != std::errc() || end != refresh->data() + refresh->size() ||
            options.refreshSeconds < 0 || options.refreshSeconds > 86400) {
            exitCode = Refuse("--refresh needs a whole number of seconds from 0 (never) to 86400");
            return std::nullopt;
        }
    }
    if (options.port.empty()) {
        exitCode = Refuse("--port needs a port name");
        return std::nullopt;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = ExitDone;
    const std::optional<Options> read = ReadOptions(argc, argv, exitCode);
    if (!read) return exitCode;
    const Options& options = *read;
    if (options.showPath.empty()) return Refuse("no show file given");

    tvk::show::ShowLoad loaded = tvk::show::LoadShowFile(options.showPath);
    if (!loaded) {
        Say(loaded.Message());
        return ExitRefused;
    }

    tvk::OpenedFrameSink opened = tvk::OpenSinkByName(options.port);
    if (!opened) {
        Say("cannot open " + options.port + ": " + opened.Message());
        return ExitPortFailed;
    }
    tvk::FrameSink& sink = **opened;

    InstallSignalHandlers();
    Say("playing " + options.showPath + " (" + Items(*loaded) + ") on " + options.port);
    SayWhatValuesShow(*loaded);
    tvk::show::FileValues fileValues;
    fileValues.Watch(loaded->values);
    // Durations by the steady clock, times of day by the wall clock: a step of the wall clock
    // neither freezes the show nor cuts an item short.
    tvk::show::ShowClock showClock;
    tvk::show::TimePoint wallNow = std::chrono::system_clock::now();
    tvk::show::TimePoint showNow = wallNow;
    auto readClocks = [&] {
        const auto steps = showClock.Steps();
        wallNow = std::chrono::system_clock::now();
        showNow = showClock.Read(std::chrono::steady_clock::now(), wallNow);
        if (showClock.Steps() != steps) {
            Say("the wall clock stepped (" + std::to_string(showClock.Moved().count()) +
                " s in all); the show plays on");
        }
        return showNow;
    };
    tvk::show::ShowEngine engine(
        std::move(*loaded), [&](tvk::show::TimePoint) { return tvk::show::LocalTimeOf(wallNow); });
    engine.SetLooping(!options.once);

    tvk::show::PlayerHooks hooks;
    hooks.clock = readClocks;
    hooks.rest = [&](tvk::show::TimePoint until) { std::this_thread::sleep_for(until - showNow); };
    hooks.refresh = std::chrono::seconds(options.refreshSeconds);
    hooks.goOn = [&] {
        if (reloadRequested) {
            reloadRequested = 0;
            // A show that cannot be read or played changes nothing: the old one goes on.
            tvk::show::ShowLoad again = tvk::show::LoadShowFile(options.showPath);
            if (again) {
                Say("reloaded " + options.showPath + " (" + Items(*again) + ")");
                SayWhatValuesShow(*again);
                fileValues.Watch(again->values);
                engine.Replace(std::move(*again));
            } else {
                Say(again.Message() + " (the old show goes on)");
            }
        }
        fileValues.Poll(engine, readClocks());
        return !stopRequested;
    };
    tvk::show::Play(engine, sink, hooks);

    if (options.clearOnExit) sink.Send(tvk::DisplayFrame{});
    return ExitDone;
}
