// tvkplay playing a show to the display simulator for a while (20 s, or --seconds N): the frame
// rate it reaches against the line's 8.0 frames a second (goal: at least 99 %), and the
// processor time it takes per minute of playing (goal: under 1 s).

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "tvktest/child_process.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;

double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    if (argc == 3 && std::strcmp(argv[1], "--seconds") == 0) seconds = std::atoi(argv[2]);

    tvktest::TempDir dir;
    const auto log = dir / "frames.log";
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tvktest::ChildProcess sim({TVKSIM_PATH, "--headless", "--log", log.string()});
    const std::string port = sim.FirstLine();
    if (port.empty()) {
        std::fprintf(stderr, "bench_play: the simulator did not start\n");
        return 1;
    }

    // Every kind of work the player does: a long scroll, a clock drawn at every frame, a blink.
    std::string longText;
    for (int i = 0; i < 200; ++i) longText += "Скидки до 50% ";
    const std::string show = R"({"font": ")" TVK_FONTS_DIR R"(/chartable.tvk", "items": [
        {"text": ")" + longText +
                             R"(", "effect": "scroll", "speed": 3},
        {"clock": "DD.MO.YYYY HH:MM.SS", "align": "center", "seconds": 5},
        {"text": "SALE", "effect": "blink", "period": 0.5, "seconds": 4}
    ]})";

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
    std::printf(
        "tvkplay over %d s: %ld frames, %.3f frames a second = %.2f %% of the line's 8.0 "
        "(goal >= 99 %%)\n",
        seconds, frames, rate, rate / 8.0 * 100);
    std::printf("tvkplay processor time: %.3f s in %d s = %.3f s per minute (goal < 1 s)\n", cpu,
                seconds, cpu * 60 / seconds);
    return 0;
}
