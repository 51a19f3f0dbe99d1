// tvkplay SHOW.json [--port NAME] [--once] [--clear-on-exit] [--refresh SECONDS]: plays a show on
// the display.

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tvk/command_line.h"
#include "tvk/program.h"
#include "tvk/signals.h"
#include "tvk/version.h"
#include "tvknet/open_sink.h"
#include "tvkshow/file_values.h"
#include "tvkshow/player.h"
#include "tvkshow/refresh.h"
#include "tvkshow/show_clock.h"
#include "tvkshow/show_file.h"

namespace {

using tvk::ExitDone;
using tvk::ExitFailed;  // the port cannot be opened
using tvk::ExitUsage;   // wrong arguments, or a show that cannot be played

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

constexpr tvk::ProgramVoice Voice{"tvkplay", Usage, Help};

// SIGHUP reads the show file again; Windows has no such signal.
#ifdef SIGHUP
constexpr int ReloadSignal = SIGHUP;
#else
constexpr int ReloadSignal = 0;
#endif

struct Options {
    std::string showPath;
    std::string port = "COM1";
    bool once = false;
    bool clearOnExit = false;
    std::chrono::seconds refresh = tvk::show::DefaultRefresh;
};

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
            Voice.Say("value \"" + name +
                      "\" comes over MQTT, which tvkd receives: here it shows \"" + source.missing +
                      "\"");
        }
    }
}

// The options as read from the command line; empty after a refusal or for --help and --version,
// which `exitCode` then ends with.
std::optional<Options> ReadOptions(int argc, char** argv, int& exitCode) {
    static constexpr tvk::OptionSpec Known[] = {
        {"port"}, {"refresh"}, {"once", false}, {"clear-on-exit", false}};
    const auto read = Voice.Read(argc, argv, Known, tvk::Version, exitCode);
    if (!read) return std::nullopt;
    Options options;
    if (read->arguments.size() > 1) {
        exitCode = Voice.Refuse("unexpected argument " + read->arguments[1]);
        return std::nullopt;
    }
    if (!read->arguments.empty()) options.showPath = read->arguments.front();
    options.port = read->Last("port").value_or(options.port);
    options.once = read->Has("once");
    options.clearOnExit = read->Has("clear-on-exit");
    if (const auto refresh = read->Last("refresh")) {
        const auto seconds = tvk::show::ReadRefresh(*refresh);
        if (!seconds) {
            exitCode = Voice.Refuse(std::string("--refresh needs ") + tvk::show::RefreshRule);
            return std::nullopt;
        }
        options.refresh = *seconds;
    }
    if (options.port.empty()) {
        exitCode = Voice.Refuse("--port needs a port name");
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
    if (options.showPath.empty()) return Voice.Refuse("no show file given");
    // Before the port opens: a port that is an agent's starts its network thread.
    tvk::SignalCatcher signals({ReloadSignal});

    tvk::show::ShowLoad loaded = tvk::show::LoadShowFile(options.showPath);
    if (!loaded) {
        Voice.Say(loaded.Message());
        return ExitUsage;
    }

    tvk::net::OpenedFrameSink opened = tvk::net::OpenSinkByName(options.port);
    if (!opened) {
        Voice.Say("cannot open " + options.port + ": " + opened.Message());
        return ExitFailed;
    }
    tvk::FrameSink& sink = **opened;

    Voice.Say("playing " + options.showPath + " (" + Items(*loaded) + ") on " + options.port);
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
            Voice.Say("the wall clock stepped (" + std::to_string(showClock.Moved().count()) +
                      " s in all); the show plays on");
        }
        return showNow;
    };
    tvk::show::ShowEngine engine(
        std::move(*loaded), [&](tvk::show::TimePoint) { return tvk::show::LocalTimeOf(wallNow); });
    engine.SetLooping(!options.once);

    tvk::show::PlayerHooks hooks;
    hooks.clock = readClocks;
    hooks.rest = [&](tvk::show::TimePoint until) { signals.Rest(until - showNow); };
    hooks.refresh = options.refresh;
    hooks.goOn = [&] {
        if (signals.Came(ReloadSignal)) {
            // A show that cannot be read or played changes nothing: the old one goes on.
            tvk::show::ShowLoad again = tvk::show::LoadShowFile(options.showPath);
            if (again) {
                Voice.Say("reloaded " + options.showPath + " (" + Items(*again) + ")");
                SayWhatValuesShow(*again);
                fileValues.Watch(again->values);
                engine.Replace(std::move(*again));
            } else {
                Voice.Say(again.Message() + " (the old show goes on)");
            }
        }
        fileValues.Poll(engine, readClocks());
        return !signals.EndAsked();
    };
    tvk::show::Play(engine, sink, hooks);

    if (options.clearOnExit) sink.Send(tvk::DisplayFrame{});
    return ExitDone;
}
