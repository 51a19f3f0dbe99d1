// tvkplay playing shows to the display simulator: the frame rate it reaches against the line's
// 8.0 frames a second (goal: at least 99 %), and the processor time it takes per minute of
// playing (goal: under 1 s). Three shows: every kind of work of the effects (20 s), one item for
// each transition, cycling through all of them once (41 s), and the board in 16 zones, each a
// running line of live values (20 s). --seconds N plays each for N s; --show mixed, transitions
// or zones plays one of them.

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "tvkshow/transitions.h"
#include "tvktest/child_process.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* Font = R"("font": ")" TVK_FONTS_DIR R"(/chartable.tvk")";

double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Every kind of work the player does: a long scroll, a clock drawn at every frame, a blink.
std::string MixedShow() {
    std::string longText;
    for (int i = 0; i < 200; ++i) longText += "Скидки до 50% ";
    return std::string("{") + Font + R"(, "items": [
        {"text": ")" +
           longText +
           R"(", "effect": "scroll", "speed": 3},
        {"clock": "DD.MO.YYYY HH:MM.SS", "align": "center", "seconds": 5},
        {"text": "SALE", "effect": "blink", "period": 0.5, "seconds": 4}
    ]})";
}

// A text coming in and going out by each transition in turn, half a second each way and half a
// second standing: 1.5 s an item.
std::string TransitionsShow() {
    std::string items;
    for (const auto transition : tvk::show::Transitions()) {
        const std::string name(tvk::show::TransitionName(transition));
        items += (items.empty() ? "" : ",\n") +
                 std::string(R"({"text": "Скидки до 50%", "align": "center", "in": ")") + name +
                 R"(", "out": ")" + name +
                 R"(", "in-seconds": 0.5, "out-seconds": 0.5, "seconds": 0.5})";
    }
    return std::string("{") + Font + R"(, "items": [)" + items + "]}";
}

// The most a show may ask of the engine in one frame: 16 zones, each a running line whose text
// holds a value from a file, the time and a countdown, set afresh at every pass.
std::string ZonesShow(const tvktest::TempDir& dir) {
    dir.Write("value.txt", "{\"rate\": 92.456}\n");
    std::string zones;
    for (int zone = 0; zone < 16; ++zone) {
        const int first = zone * 180 / 16, last = (zone + 1) * 180 / 16 - 1;
        zones +=
            (zones.empty() ? "" : ",\n") + std::string(R"({"columns": [)") + std::to_string(first) +
            ", " + std::to_string(last) +
            R"(], "items": [{"text": "$ {rate} {time:HH:MM.SS} {countdown:2030-01-01T00:00}", "effect": "scroll", "speed": 2}]})";
    }
    return std::string("{") + Font + R"(, "values": {"rate": {"file": ")" +
           (dir / "value.txt").string() + R"(", "pointer": "/rate", "format": "%.2f"}},
        "zones": [)" +
           zones + "]}";
}

// Plays `show` for `seconds` and prints what it cost.
bool Measure(const char* name, const std::string& show, int seconds, bool changesEveryFrame) {
    tvktest::TempDir dir;
    const auto log = dir / "frames.log";
    tvktest::ChildProcess sim({TVKSIM_PATH, "--headless", "--log", log.string()});
    const std::string port = sim.FirstLine();
    if (port.empty()) {
        std::fprintf(stderr, "bench_play: the simulator did not start\n");
        return false;
    }

    const double cpuBefore = ChildCpuSeconds();
    {
        tvktest::ChildProcess play(
            {TVKPLAY_PATH, dir.Write("show.json", show).string(), "--port", port});
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        play.Signal(SIGTERM);
        play.Wait(5s);
    }
    const double cpu = ChildCpuSeconds() - cpuBefore;
    std::this_thread::sleep_for(300ms);  // the last frame reaches the log

    std::istringstream lines(tvktest::TempDir::Read(log));
    long first = -1;
    long last = 0;
    long frames = 0;
    for (std::string line; std::getline(lines, line); ++frames) {
        last = std::stol(line.substr(0, line.find(' ')));
        if (first < 0) first = last;
    }
    const double rate = frames > 1 ? (frames - 1) / ((last - first) / 1000.0) : 0;
    // A picture that stands still is sent once: only a show that changes at every frame can
    // fill the line.
    std::printf(
        "tvkplay, %s show, over %d s: %ld frames, %.3f frames a second = %.2f %% of the "
        "line's 8.0%s\n",
        name, seconds, frames, rate, rate / 8.0 * 100,
        changesEveryFrame ? " (goal >= 99 %)" : " (a third of the time the text stands)");
    std::printf(
        "tvkplay processor time, %s show: %.3f s in %d s = %.3f s per minute (goal < 1 s)\n", name,
        cpu, seconds, cpu * 60 / seconds);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 0;  // each show's own
    std::string_view only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--show") == 0) only = argv[i + 1];
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if ((only.empty() || only == "mixed") &&
        !Measure("mixed", MixedShow(), seconds ? seconds : 20, true)) {
        return 1;
    }
    if ((only.empty() || only == "transitions") &&
        !Measure("transitions", TransitionsShow(), seconds ? seconds : 41, false)) {
        return 1;
    }
    const tvktest::TempDir values;
    if ((only.empty() || only == "zones") &&
        !Measure("zones", ZonesShow(values), seconds ? seconds : 20, true)) {
        return 1;
    }
    return 0;
}
