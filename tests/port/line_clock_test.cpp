#include "tvk/line_clock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using tvk::LineClock;

const LineClock::Clock::time_point Start{1h};

TEST(LineClock, FrameAt14400TakesAnEighthOfASecond) {
    LineClock line(14400);
    for (int i = 0; i < 180; ++i) line.ByteSent(Start);
    EXPECT_EQ(line.FreeAt(), Start + 125ms);
}

TEST(LineClock, BytesHandedOverSlowerThanTheWireLeaveNoBacklog) {
    LineClock line(14400);
    line.ByteSent(Start);
    line.ByteSent(Start + 1s);  // the line has long been idle: a new run starts here
    EXPECT_EQ(line.FreeAt(), Start + 1s + line.WireTime(1));
}

TEST(LineClock, FrameStartedJustAfterTheLineWentFreeFollowsOnWithoutAGap) {
    LineClock line(14400);
    for (int i = 0; i < 180; ++i) line.ByteSent(Start);
    const auto late = line.FreeAt() + 2ms;  // the sender woke up a little late
    for (int i = 0; i < 180; ++i) line.ByteSent(late);
    EXPECT_EQ(line.FreeAt(), Start + 250ms);
}

TEST(LineClock, BytesHandedOverFasterThanTheWireQueueUp) {
    LineClock line(10000);  // one byte per millisecond
    line.ByteSent(Start);
    line.ByteSent(Start + 500us);  // the first byte is still on the wire
    line.ByteSent(Start + 1500us);
    EXPECT_EQ(line.FreeAt(), Start + 3ms);
}

TEST(LineClock, LongRunsKeepExactTime) {
    LineClock line(14400);
    for (int i = 0; i < 14400 * 60; ++i) line.ByteSent(Start);  // ten minutes of wire time
    EXPECT_EQ(line.FreeAt(), Start + 600s);
}

TEST(LineClock, NoRateMeansNoWaiting) {
    LineClock line;
    line.ByteSent(Start);
    EXPECT_EQ(line.FreeAt(), Start);
    EXPECT_EQ(LineClock(0).WireTime(180), LineClock::Clock::duration::zero());
}

}  // namespace
