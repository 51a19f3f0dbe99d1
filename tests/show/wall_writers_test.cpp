// The wall's writers on three pseudo-terminals: each board gets its own slice of the canvas
// frame, and every writer starts its slice at the one deadline it was given, not before.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tvk/port.h"
#include "tvkshow/wall_player.h"
#include "tvktest/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;
using tvk::show::CanvasFrame;
using tvk::show::WallClock;
using tvk::show::WallWriters;

// Sends three numbered canvas frames through WallWriters and reads back what arrived on each
// pseudo-terminal. The sinks are display ports opened on those terminals and handed over to the
// wall. The OnStart callback records when each writer began, and the test checks those times after
// each Send.
constexpr std::size_t Boards = 3;

std::string AsBytes(const tvk::DisplayFrame& frame) {
    return std::string(frame.begin(), frame.end());
}

// Canvas column x holds x % 251 + 1: every board's slice differs from its neighbours'.
CanvasFrame Numbered(std::size_t shift) {
    CanvasFrame canvas(Boards * tvk::FrameColumns);
    for (std::size_t x = 0; x < canvas.size(); ++x) {
        // The values run from 1 to 251, so none is 0 and all fit a byte. Unshifted, the three
        // slices begin with 1, 181 and 110; the shift makes a frame left over from the previous
        // Send show up.
        canvas[x] = static_cast<tvk::ColumnByte>((x + shift) % 251 + 1);
    }
    return canvas;
}

TEST(WallWriters, EachBoardWritesItsSliceFromTheOneDeadline) {
    std::array<tvktest::PseudoTerminal, Boards> lines;
    std::vector<std::unique_ptr<tvk::FrameSink>> sinks;
    for (const auto& line : lines) {
        tvk::DisplayPort port = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate);
        ASSERT_TRUE(port.IsOpen()) << tvk::DescribePortFailure(port);
        sinks.push_back(std::make_unique<tvk::DisplayPort>(std::move(port)));
    }
    WallWriters wall(std::move(sinks));
    ASSERT_EQ(wall.Boards(), Boards);

    std::mutex mutex;
    std::vector<std::pair<WallClock::time_point, WallClock::time_point>> starts;  // due, began
    wall.OnStart([&](std::size_t, WallClock::time_point due) {
        // Taken before the lock: time spent waiting for the mutex would make a start look later
        // and could hide one that came too early.
        const auto began = WallClock::now();
        std::lock_guard lock(mutex);
        starts.emplace_back(due, began);
    });

    for (std::size_t frame = 0; frame < 3; ++frame) {
        const CanvasFrame canvas = Numbered(frame * 7);
        const auto deadline = WallClock::now() + 20ms;
        EXPECT_EQ(wall.Send(canvas, deadline), tvk::SendStatus::Sent);
        for (std::size_t k = 0; k < Boards; ++k) {
            EXPECT_EQ(lines[k].Read(tvk::FrameColumns), AsBytes(tvk::show::BoardSlice(canvas, k)))
                << "frame " << frame << ", board " << k;
        }
        std::lock_guard lock(mutex);
        ASSERT_EQ(starts.size(), Boards * (frame + 1));
        // The last three entries belong to this frame, in whatever order the writers recorded
        // them.
        for (std::size_t k = starts.size() - Boards; k < starts.size(); ++k) {
            EXPECT_EQ(starts[k].first, deadline);
            EXPECT_GE(starts[k].second, deadline) << "a board started before the deadline";
        }
    }
}

}  // namespace
