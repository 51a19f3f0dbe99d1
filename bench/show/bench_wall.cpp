// tvkplay playing a running line over a wall of three boards side by side, one port each: how
// far apart the three boards' first bytes of the same frame arrive (the spread; goal: 2 ms at
// the 99th percentile), the frame rate each board reaches against the line's 8.0 frames a
// second, and tvkplay's processor time per minute. Each board is a pseudo-terminal read the way
// the display simulator reads it, its bytes timed as they arrive. A second run holds the third
// board's line with XOFF from the start: the two others' frame rate says whether a stalled port
// holds them up (goal: still 8.0). --seconds N plays each run for N s (20).

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tvk/display.h"
#include "tvktest/child_process.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int Boards = 3;

// One board: the master side of a pseudo-terminal, read on a thread of its own, the arrival of
// every frame's first byte noted.
class Board {
  public:
    Board() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
        char name[128] = {};
        if (ptsname_r(master_, name, sizeof(name)) != 0) std::abort();
        port_ = name;
        // Held open so that the master reads no hang-up before tvkplay opens the port.
        held_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    }
    ~Board() {
        Stop();
        close(held_);
        close(master_);
    }

    const std::string& Port() const { return port_; }
    // The board's line held: XOFF, as a board whose buffer is full sends it.
    void Hold() const {
        const char xoff = 0x13;
        if (write(master_, &xoff, 1) != 1) std::abort();
    }
    void Start() {
        reader_ = std::thread([this] { Read(); });
    }
    void Stop() {
        ending_ = true;
        if (reader_.joinable()) reader_.join();
    }
    // When each frame's first byte came, frame by frame.
    const std::vector<Clock::time_point>& FirstBytes() const { return firstBytes_; }

  private:
    void Read() {
        std::size_t bytes = 0;
        while (!ending_) {
            pollfd watch{master_, POLLIN, 0};
            if (poll(&watch, 1, 50) <= 0) continue;
            char chunk[4096];
            const ssize_t got = read(master_, chunk, sizeof(chunk));
            const Clock::time_point at = Clock::now();
            if (got <= 0) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            // A frame starts at every multiple of 180 bytes; the chunk may hold one.
            const std::size_t end = bytes + static_cast<std::size_t>(got);
            for (std::size_t start =
                     (bytes + tvk::FrameColumns - 1) / tvk::FrameColumns * tvk::FrameColumns;
                 start < end; start += tvk::FrameColumns) {
                firstBytes_.push_back(at);
            }
            bytes = end;
        }
    }

    int master_ = -1;
    int held_ = -1;
    std::string port_;
    std::thread reader_;
    std::atomic<bool> ending_{false};
    std::vector<Clock::time_point> firstBytes_;
};

double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[at];
}

struct Run {
    std::array<std::vector<Clock::time_point>, Boards> firstBytes;
    double cpu = 0;
    std::string errors;
};

// Plays `show` on three boards for `seconds`, the third held from the start when `holdLast`.
Run Play(const std::filesystem::path& show, int seconds, bool holdLast) {
    std::array<Board, Boards> boards;
    if (holdLast) boards[Boards - 1].Hold();
    for (Board& board : boards) board.Start();
    const double cpuBefore = ChildCpuSeconds();
    tvktest::ChildProcess play({TVKPLAY_PATH, show.string(), "--port", boards[0].Port(), "--port",
                                boards[1].Port(), "--port", boards[2].Port()});
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    play.Signal(SIGTERM);
    play.Wait(10s);
    Run run;
    run.cpu = ChildCpuSeconds() - cpuBefore;
    run.errors = play.Errors();
    for (std::size_t i = 0; i < Boards; ++i) {
        boards[i].Stop();
        run.firstBytes[i] = boards[i].FirstBytes();
    }
    return run;
}

double FramesASecond(const std::vector<Clock::time_point>& times) {
    if (times.size() < 2) return 0;
    return static_cast<double>(times.size() - 1) /
           std::chrono::duration<double>(times.back() - times.front()).count();
}

// The spread of the first `boards` boards' first byte of each frame all of them got, in ms.
std::vector<double> Spreads(const Run& run, std::size_t boards) {
    std::size_t frames = run.firstBytes[0].size();
    for (std::size_t i = 0; i < boards; ++i) frames = std::min(frames, run.firstBytes[i].size());
    std::vector<double> spreads;
    for (std::size_t k = 0; k < frames; ++k) {
        Clock::time_point first = run.firstBytes[0][k], last = first;
        for (std::size_t i = 0; i < boards; ++i) {
            first = std::min(first, run.firstBytes[i][k]);
            last = std::max(last, run.firstBytes[i][k]);
        }
        spreads.push_back(std::chrono::duration<double, std::milli>(last - first).count());
    }
    return spreads;
}

void PrintSpread(const char* what, std::vector<double> spreads) {
    if (spreads.empty()) {
        std::printf("%s: no frame reached every board\n", what);
        return;
    }
    std::printf(
        "%s, over %zu frames: p50 %.3f ms, p99 %.3f ms, max %.3f ms (goal: p99 under "
        "2 ms)\n",
        what, spreads.size(), Percentile(spreads, 0.50), Percentile(spreads, 0.99),
        *std::max_element(spreads.begin(), spreads.end()));
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
    }
    tvktest::TempDir dir;
    // A running line one column a frame: every frame changes.
    const auto show = dir.Write("wall.json", R"({"canvas": {"columns": 540, "rows": 8}, "items": [
        {"data": "/4H/gf+B/4H/gf+B/4H/gf+B/4H/gf+B/4H/gf+B/4H/gf+B/4H/gf+B/4H/gf+B/4H/gf+B",
         "effect": "scroll", "speed": 1, "repeat": 1000000}]})");

    const Run all = Play(show, seconds, false);
    if (all.firstBytes[0].size() < 2) {
        std::fprintf(stderr, "bench_wall: the boards got no frames\n%s", all.errors.c_str());
        return 1;
    }
    std::printf(
        "three boards side by side, one port each, %d s of a running line over 540 "
        "columns\n",
        seconds);
    for (std::size_t i = 0; i < Boards; ++i) {
        std::printf("board %zu: %zu frames, %.2f frames a second (the line allows 8.0)\n", i + 1,
                    all.firstBytes[i].size(), FramesASecond(all.firstBytes[i]));
    }
    PrintSpread("spread of the three boards' first byte of the same frame", Spreads(all, Boards));
    std::printf("tvkplay's processor time: %.3f s in %d s, %.3f s a minute\n", all.cpu, seconds,
                all.cpu * 60.0 / seconds);

    const Run held = Play(show, seconds, true);
    std::printf(
        "the same with board 3's line held by XOFF from the start (%zu frames reached "
        "it):\n",
        held.firstBytes[Boards - 1].size());
    for (std::size_t i = 0; i + 1 < Boards; ++i) {
        std::printf("board %zu: %zu frames, %.2f frames a second (goal: 8.0, not held up)\n", i + 1,
                    held.firstBytes[i].size(), FramesASecond(held.firstBytes[i]));
    }
    PrintSpread("spread of boards 1 and 2's first byte of the same frame", Spreads(held, 2));
    return 0;
}
