// tvksim --term in a real pseudo-terminal of a given size: the board fits the terminal's width
// and is drawn again, in place, at the new width when the terminal is resized.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tvk/port.h"
#include "tvktest/child_process.h"
#include "tvktest/pseudo_terminal.h"

namespace {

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
    tvktest::PseudoTerminal terminal;
    terminal.Resize(24, c.columns);
    tvktest::ChildOptions onTheTerminal;
    onTheTerminal.terminal = terminal.PortName();
    tvktest::ChildProcess sim({TVKSIM_PATH, "--term"}, onTheTerminal);
    ASSERT_TRUE(sim.Started());
    ASSERT_TRUE(terminal.CollectUntil([](const std::string& out) {
        return out.find('\n') != out.npos;
    })) << terminal.Received();
    std::string port = terminal.Received().substr(0, terminal.Received().find('\n'));
    if (!port.empty() && port.back() == '\r') port.pop_back();
    terminal.ClearReceived();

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
    ASSERT_TRUE(terminal.CollectUntil(twoLines)) << terminal.Received();
    const std::u32string full = U"\u2847" + std::u32string(c.width - 2, U'\u2800') + U"\u28B8";
    EXPECT_EQ(BrailleLines(terminal.Received()), (std::vector<std::u32string>{full, full}));
    terminal.ClearReceived();

    terminal.Resize(24, c.resizedTo);
    // The terminal is not the simulator's controlling terminal, so the signal is sent by hand.
    sim.Signal(SIGWINCH);
    ASSERT_TRUE(terminal.CollectUntil(twoLines)) << terminal.Received();
    // Drawn in place: back up over the two lines and clear what was below.
    EXPECT_EQ(terminal.Received().rfind("\x1b[2F\x1b[J", 0), 0u) << terminal.Received();
    const std::u32string resized =
        U"\u2847" + std::u32string(c.resizedWidth - 2, U'\u2800') + U"\u28B8";
    EXPECT_EQ(BrailleLines(terminal.Received()), (std::vector<std::u32string>{resized, resized}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TvksimTerminal,
                         testing::Values(SizeCase{"Narrow60Widened120", 60, 120, 60, 90},
                                         SizeCase{"Wide120Narrowed60", 120, 60, 90, 60},
                                         SizeCase{"Exactly90Narrowed40", 90, 40, 90, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
