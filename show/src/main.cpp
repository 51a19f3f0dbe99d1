// tvkplay SHOW.json [--port NAME]... [--once] [--clear-on-exit] [--refresh SECONDS]: plays a show
// on the display, or over a wall of boards side by side, one port each.

#include <chrono>
#include <csignal>
#include <memory>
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
#include "tvkshow/wall_player.h"

namespace {

using tvk::ExitDone;
using tvk::ExitFailed;  // the port cannot be opened
using tvk::ExitUsage;   // wrong arguments, or a show that cannot be played

constexpr const char* Usage =
    "usage: tvkplay SHOW.json [--port NAME]... [--once] [--clear-on-exit] [--refresh SECONDS]\n";

constexpr const char* Help =
    "Plays a show (a JSON list of texts, pictures and clocks with their effects and\n"
    "transitions) on the Tarvik display, over and over.\n"
    "\n"
    "  --port NAME       the serial port (COM1, /dev/ttyUSB0, ...), or a board's agent as\n"
    "                    mqtt://HOST[:PORT]/ID; COM1 by default. Given several times, a\n"
    "                    wall of boards side by side, the ports left to right: the show\n"
    "                    plays over its canvas (or 180 columns a port), each board its slice\n"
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
    std::vector<std::string> wall;  // with two ports or more, the wall's, left to right
    bool once = false;
    bool clearOnExit = false;
    std::chrono::seconds refresh = tvk::show::DefaultRefresh;
};

// Gives "3 items", or "2 zones, 5 items" with the items of the zones added up. A show has either
// zones or items, so without zones the items stand in the show itself.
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

// Why `show` cannot play on `ports` boards side by side; none when it can. A show without a canvas
// plays over as many boards as there are ports.
std::optional<std::string> CanvasMismatch(const tvk::show::Show& show, std::size_t ports) {
    const std::size_t columns = ports * tvk::FrameColumns;
    if (!show.canvasColumns || *show.canvasColumns == columns) return std::nullopt;
    return "the show's canvas is " + std::to_string(*show.canvasColumns) + " columns wide, but " +
           std::to_string(ports) + (ports == 1 ? " port makes " : " ports make ") +
           std::to_string(columns) + " (180 a board)";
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
    if (const auto ports = read->All("port"); ports.size() > 1) options.wall = ports;
    for (const std::string& port : options.wall) {
        if (port.empty()) {
            exitCode = Voice.Refuse("--port needs a port name");
            return std::nullopt;
        }
    }
    if (options.wall.size() > tvk::show::MostBoardsSideBySide) {
        exitCode = Voice.Refuse("a wall has at most " +
                                std::to_string(tvk::show::MostBoardsSideBySide) + " ports");
        return std::nullopt;
    }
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

    const std::vector<std::string> ports =
        options.wall.empty() ? std::vector<std::string>{options.port} : options.wall;
    tvk::show::ShowLoad loaded = tvk::show::LoadShowFile(options.showPath);
    if (!loaded) {
        Voice.Say(loaded.Message());
        return ExitUsage;
    }

    std::vector<std::unique_ptr<tvk::FrameSink>> sinks;
    for (const std::string& port : ports) {
        tvk::net::OpenedFrameSink opened = tvk::net::OpenSinkByName(port);
        if (!opened) {
            Voice.Say("cannot open " + port + ": " + opened.Message());
            return ExitFailed;
        }
        sinks.push_back(std::move(*opened));
    }
    // Once the ports are known good: the show and the wall's ports must agree.
    if (const auto mismatch = CanvasMismatch(*loaded, ports.size())) {
        Voice.Say(options.showPath + ": " + *mismatch);
        return ExitUsage;
    }

    std::string where = ports.front();
    for (std::size_t i = 1; i < ports.size(); ++i)
        where += (i + 1 == ports.size() ? " and " : ", ") + ports[i];
    if (ports.size() > 1) where = "a wall of " + std::to_string(ports.size()) + " boards: " + where;
    Voice.Say("playing " + options.showPath + " (" + Items(*loaded) + ") on " + where);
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
    // A show without a canvas plays over the whole wall.
    const auto overTheWall = [&](tvk::show::Show& show) {
        if (!show.canvasColumns) show.canvasColumns = ports.size() * tvk::FrameColumns;
    };
    overTheWall(*loaded);
    tvk::show::ShowEngine engine(
        std::move(*loaded), [&](tvk::show::TimePoint) { return tvk::show::LocalTimeOf(wallNow); });
    engine.SetLooping(!options.once);

    const auto rest = [&](tvk::show::TimePoint until) { signals.Rest(until - showNow); };
    const auto goOn = [&] {
        if (signals.Came(ReloadSignal)) {
            // A show that cannot be read or played changes nothing: the old one goes on.
            tvk::show::ShowLoad again = tvk::show::LoadShowFile(options.showPath);
            const auto mismatch = again ? CanvasMismatch(*again, ports.size()) : std::nullopt;
            if (mismatch) {
                Voice.Say(options.showPath + ": " + *mismatch + " (the old show goes on)");
            } else if (again) {
                Voice.Say("reloaded " + options.showPath + " (" + Items(*again) + ")");
                SayWhatValuesShow(*again);
                fileValues.Watch(again->values);
                overTheWall(*again);
                engine.Replace(std::move(*again));
            } else {
                Voice.Say(again.Message() + " (the old show goes on)");
            }
        }
        fileValues.Poll(engine, readClocks());
        return !signals.EndAsked();
    };

    tvk::show::PlayerHooks hooks;
    hooks.clock = readClocks;
    hooks.rest = rest;
    hooks.refresh = options.refresh;
    hooks.goOn = goOn;
    if (ports.size() == 1) {
        tvk::FrameSink& sink = *sinks.front();
        tvk::show::Play(engine, sink, hooks);
        if (options.clearOnExit) sink.Send(tvk::DisplayFrame{});
        return ExitDone;
    }

    tvk::show::WallWriters wall(std::move(sinks));
    tvk::show::PlayWall(engine, wall, hooks);
    if (options.clearOnExit) {
        wall.Send(tvk::show::CanvasFrame(engine.Columns()), tvk::show::WallClock::now());
    }
    return ExitDone;
}
