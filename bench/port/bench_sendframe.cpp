// Sends frames with SendFrame through `tvksim --baud 14400 --headless` for a few seconds and
// prints the frame rate reached beside the line's limit: 1440 bytes/s / 180 = 8.0 frames/s.
//
//   bench_sendframe [--seconds N]   (3 by default)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "tvk/port.h"
#include "tvktest/child_process.h"
#include "tvktest/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// A flag given last, without a value, is passed over and leaves the default of 3. Text that is no
// number becomes 0, which main turns into the usage message.
double SecondsToRun(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == "--seconds") return std::atof(argv[i + 1]);
    }
    return 3.0;
}

// A file that cannot be opened counts as 0 lines, and a last line without a newline still counts.
std::size_t CountLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

// Trailing newlines go first, or the result would be empty: "a\nb\n" gives "b".
std::string LastLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);  // npos + 1 is 0: a single line stands whole
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = SecondsToRun(argc, argv);
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: bench_sendframe [--seconds N]\n");
        return 2;
    }
    tvktest::TempDir dir;
    const auto log = dir / "frames.log";
    tvktest::ChildProcess sim({TVKSIM_PATH, "--baud", std::to_string(tvk::PortBaudRate),
                               "--headless", "--stats", "--log", log.string()});
    // The simulator's first line of output is the path to open, so it must be read before the port
    // is opened.
    const std::string path = sim.FirstLine();
    tvk::DisplayPort port = tvk::OpenDisplayPort(path, tvk::PortBaudRate);
    if (!port.IsOpen()) {
        std::fprintf(stderr, "cannot open the simulator's line %s\n%s", path.c_str(),
                     sim.Errors().c_str());
        return 1;
    }

    tvk::DisplayFrame frame{};
    // It is sent before the timing begins and left out of `sent`, which is why the received count
    // is compared with sent + 1.
    tvk::SendFrame(port, frame);  // the first frame starts the line's clock
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    int sent = 0;
    // The time is checked only before a send, so the last frame may end after `end`. The rate
    // therefore uses the measured time, not the requested one.
    while (Clock::now() < end) {
        frame.fill(static_cast<tvk::ColumnByte>(sent));
        tvk::SendFrame(port, frame);
        ++sent;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    tvk::CloseDisplayPort(port);

    // Let the simulator take the last frame off the wire, then stop it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sim.Signal(SIGTERM);
    // The log and the error output are read only after this wait, when the simulator has had time
    // to finish writing them.
    sim.Wait(std::chrono::seconds(5));
    const std::size_t received = CountLines(log);

    // Each byte takes 10 bits on the line, and a frame is one byte per column: 14400 / 10 / 180 =
    // 8.0. Dividing by 10.0 keeps the fraction.
    const double limit = tvk::PortBaudRate / 10.0 / tvk::FrameColumns;
    const double rate = sent / elapsed;
    std::printf("SendFrame through tvksim --baud %d --headless, %.1f s\n", tvk::PortBaudRate,
                elapsed);
    std::printf("  sent      %d frames: %.3f frames/s\n", sent, rate);
    std::printf("  limit     %.3f frames/s (%d bytes/s / %d)\n", limit, tvk::PortBaudRate / 10,
                tvk::FrameColumns);
    std::printf("  reached   %.2f %% of the limit\n", 100 * rate / limit);
    std::printf("  received  %zu of %d frames whole (tvksim's log)\n", received, sent + 1);
    std::printf("  tvksim's own count: %s\n", LastLine(sim.Errors()).c_str());
    return 0;
}
