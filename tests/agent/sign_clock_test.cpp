// A board's sign while the wall clock is set back or forward: the show plays on by the steady
// clock, and the step is said in the sign's state. The wall clock is the sign's seam; the board
// is a pseudo-terminal.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tvkagent/sign.h"
#include "tvkshow/show.h"
#include "tvktest/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;
using tvk::ColumnImage;
using tvk::agent::Sign;
namespace show = tvk::show;

// The real wall clock set forward or back by `offset`.
class MovableWallClock {
  public:
    show::TimePoint Now() const { return std::chrono::system_clock::now() + offset_.load(); }
    void Move(std::chrono::nanoseconds by) { offset_ = offset_.load() + by; }
    tvk::agent::Sign::WallClock Function() {
        return [this] { return Now(); };
    }

  private:
    std::atomic<std::chrono::nanoseconds> offset_{};
};

show::Item Standing(ColumnImage image, std::chrono::nanoseconds duration) {
    show::Item item;
    item.image = std::move(image);
    item.duration = duration;
    return item;
}

// The bytes of the frame that shows `image` at the board's left.
std::string FrameOf(const ColumnImage& image) {
    std::string frame(tvk::FrameColumns, '\0');
    std::copy(image.begin(), image.end(), frame.begin());
    return frame;
}

bool Has(const std::string& received, const std::string& frame, std::size_t from = 0) {
    return received.find(frame, from) != std::string::npos;
}

// Waits for the sign's state to say `done`.
template <typename Done>
bool StatusUntil(const tvk::agent::Sign& sign, Done done, std::chrono::milliseconds patience = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done(sign.Status())) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

const ColumnImage First = {0xFF, 0x81, 0xFF};
const ColumnImage Second = {0x18, 0x3C, 0x18, 0x3C};
const ColumnImage Message = {0xAA, 0x55, 0xAA, 0x55, 0xAA};

// Set back an hour while the first of two half-second items stands: the second still follows
// half a second later, and the first after it, rather than the first standing an hour.
TEST(SignClock, SetBackTheShowGoesOnToTheNextItem) {
    tvktest::PseudoTerminal line;
    MovableWallClock wall;
    tvk::agent::Sign sign(line.PortName(),
                          show::Show{{Standing(First, 500ms), Standing(Second, 500ms)}}, {}, 0s,
                          wall.Function());
    sign.Start();
    ASSERT_TRUE(line.CollectUntil([](const std::string& got) { return Has(got, FrameOf(First)); }));
    line.ClearReceived();

    wall.Move(-1h);
    EXPECT_TRUE(line.CollectUntil(
        [](const std::string& got) {
            const auto second = got.find(FrameOf(Second));
            return second != std::string::npos && Has(got, FrameOf(First), second);
        },
        3s))
        << "the show stood still";
    const tvk::agent::SignStatus status = sign.Status();
    EXPECT_EQ(status.clockSteps, 1);
    EXPECT_EQ(status.clockMoved, -3600s);
    sign.Stop();
}

// Set forward a day while a two-minute message has the board: it stays, and says it ends two
// minutes from now by the new wall clock.
TEST(SignClock, SetForwardATimedMessageKeepsItsTime) {
    tvktest::PseudoTerminal line;
    MovableWallClock wall;
    tvk::agent::Sign sign(line.PortName(), show::Show{{Standing(First, 1h)}}, {}, 0s,
                          wall.Function());
    sign.Start();
    ASSERT_TRUE(line.CollectUntil([](const std::string& got) { return Has(got, FrameOf(First)); }));
    ASSERT_TRUE(sign.Submit(tvk::agent::AlertOrder{Standing(Message, 120s)}));
    ASSERT_TRUE(
        line.CollectUntil([](const std::string& got) { return Has(got, FrameOf(Message)); }));
    line.ClearReceived();

    wall.Move(24h);
    ASSERT_TRUE(
        StatusUntil(sign, [](const tvk::agent::SignStatus& s) { return s.clockSteps == 1; }));
    line.Collect(300ms);  // room for a frame of the show, should the message have ended
    EXPECT_FALSE(Has(line.Received(), FrameOf(First))) << "the message ended at once";
    const tvk::agent::SignStatus status = sign.Status();
    EXPECT_TRUE(status.alert);
    EXPECT_EQ(status.clockMoved, 24h);
    ASSERT_TRUE(status.alertEnds);
    const auto left = *status.alertEnds - wall.Now();
    EXPECT_GT(left, 100s);
    EXPECT_LE(left, 120s);
    sign.Stop();
}

}  // namespace
