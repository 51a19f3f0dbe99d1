// tvksim --term in a real pseudo-terminal of a given size: the board fits the terminal's width
// and is drawn again, in place, at the new width when the terminal is resized.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tvk/port.h"
#include "tvktest/pseudo_terminal.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// tvksim --term with its standard output on the terminal side of a pseudo-terminal.
class SimInTerminal {
  public:
    explicit SimInTerminal(unsigned short columns) {
        Resize(columns);
        const int terminal = open(pty_.PortName().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0) std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, terminal, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, terminal, STDERR_FILENO);
        std::vector<char*> argv = {const_cast<char*>(TVKSIM_PATH), const_cast<char*>("--term"),
                                   nullptr};
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(terminal);
    }
    ~SimInTerminal() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    void Resize(unsigned short columns) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        ioctl(pty_.Master(), TIOCSWINSZ, &size);
    }
    // The terminal is not the simulator's controlling terminal, so the signal is sent by hand.
    void SignalResize() const { kill(pid_, SIGWINCH); }

    // Reads what the simulator writes until `done` holds for it (at most 10 s, a failure).
    template <typename Done>
    bool ReadUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done(output_)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd watch{pty_.Master(), POLLIN, 0};
            if (poll(&watch, 1, 100) <= 0) continue;
            char chunk[4096];
            const ssize_t got = read(pty_.Master(), chunk, sizeof(chunk));
            if (got > 0) output_.append(chunk, static_cast<std::size_t>(got));
        }
        return true;
    }
    std::string& Output() { return output_; }

  private:
    tvktest::PseudoTerminal pty_;
    pid_t pid_ = -1;
    std::string output_;
};

// The braille characters (U+2800-U+28FF) of each line of `text`, in order.
std::vector<std::u32string> BrailleLines(const std::string& text) {
    std::vector<std::u32string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lines.emplace_back();
        } else if (text.compare(i, 2, "\xE2\xA0") == 0 || text.compare(i, 2, "\xE2\xA1") == 0 ||
                   text.compare(i, 2, "\xE2\xA2") == 0 || text.compare(i, 2, "\xE2\xA3") == 0) {
            lines.back() +=
                static_cast<char32_t>(0x2800 | ((text[i + 1] & 0x03) << 6) | (text[i + 2] & 0x3F));
            i += 2;
        }
    }
    std::erase_if(lines, [](const std::u32string& line) { return line.empty(); });
    return lines;
}

struct SizeCase {
    const char* name;
    unsigned short columns;
    unsigned short resizedTo;
    std::size_t width;         // characters a board line at first
    std::size_t resizedWidth;  // after the resize
};

class TvksimTerminal : public testing::TestWithParam<SizeCase> {};

TEST_P(TvksimTerminal, FitsTheWidthAndFollowsAResize) {
    const SizeCase& c = GetParam();
    SimInTerminal sim(c.columns);
    ASSERT_TRUE(sim.ReadUntil([](const std::string& out) { return out.find('\n') != out.npos; }))
        << sim.Output();
    std::string port = sim.Output().substr(0, sim.Output().find('\n'));
    if (!port.empty() && port.back() == '\r') port.pop_back();
    sim.Output().clear();

    tvk::DisplayFrame frame{};
    frame[0] = 0xFF;    // the first column lit
    frame[179] = 0xFF;  // and the last
    {
        tvk::DisplayPort display = tvk::OpenDisplayPort(port, tvk::PortBaudRate);
        ASSERT_TRUE(display.IsOpen()) << port;
        tvk::SendFrame(display, frame);
    }
    const auto twoLines = [](const std::string& out) {
        return std::count(out.begin(), out.end(), '\n') >= 2;
    };
    ASSERT_TRUE(sim.ReadUntil(twoLines)) << sim.Output();
    const std::u32string full = U"\u2847" + std::u32string(c.width - 2, U'\u2800') + U"\u28B8";
    EXPECT_EQ(BrailleLines(sim.Output()), (std::vector<std::u32string>{full, full}));
    sim.Output().clear();

    sim.Resize(c.resizedTo);
    sim.SignalResize();
    ASSERT_TRUE(sim.ReadUntil(twoLines)) << sim.Output();
    // Drawn in place: back up over the two lines and clear what was below.
    EXPECT_EQ(sim.Output().rfind("\x1b[2F\x1b[J", 0), 0u) << sim.Output();
    const std::u32string resized =
        U"\u2847" + std::u32string(c.resizedWidth - 2, U'\u2800') + U"\u28B8";
    EXPECT_EQ(BrailleLines(sim.Output()), (std::vector<std::u32string>{resized, resized}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TvksimTerminal,
                         testing::Values(SizeCase{"Narrow60Widened120", 60, 120, 60, 90},
                                         SizeCase{"Wide120Narrowed60", 120, 60, 90, 60},
                                         SizeCase{"Exactly90Narrowed40", 90, 40, 90, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
