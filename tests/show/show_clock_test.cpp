// The show's clock: it follows the steady clock from the wall clock's first reading, counts a
// step of the wall clock, and takes the wall clock's part of a second again after one.

#include "tvkshow/show_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using tvk::show::ShowClock;
using tvk::show::TimePoint;

const ShowClock::SteadyPoint SteadyStart{1000h};
const TimePoint WallStart = TimePoint{} + std::chrono::hours(24 * 20000) + 250ms;

struct StepCase {
    const char* what;
    std::chrono::microseconds wallStep;  // added to the wall clock between two seconds
    std::int64_t steps;
    std::chrono::seconds moved;
};

const StepCase StepCases[] = {
    {"none", 0ms, 0, 0s},
    {"a drift within the tolerance", 900ms, 0, 0s},
    {"back an hour", -3600'000ms, 1, -3600s},
    {"back an hour and a third of a second", -3600'300ms, 1, -3601s},
    {"forward a day", 86'400'000ms, 1, 86'400s},
    {"forward a second and a half", 1500ms, 1, 1s},
    // Two clocks read a moment apart: a whole hour is still an hour.
    {"back an hour, read a microsecond apart", -3600'000ms - 1us, 1, -3600s},
};

TEST(ShowClock, FollowsTheSteadyClockThroughAStepOfTheWallClock) {
    for (const StepCase& c : StepCases) {
        SCOPED_TRACE(c.what);
        ShowClock clock;
        EXPECT_EQ(clock.Read(SteadyStart, WallStart), WallStart);
        EXPECT_EQ(clock.Read(SteadyStart + 1s, WallStart + 1s), WallStart + 1s);
        // A second later by the steady clock, the wall clock moved by the step as well.
        const TimePoint wall = WallStart + 2s + c.wallStep;
        const TimePoint show = clock.Read(SteadyStart + 2s, wall);
        EXPECT_GE(show, WallStart + 2s) << "the show's time went back";
        EXPECT_LT(show, WallStart + 3s) << "the show's time leapt";
        EXPECT_EQ(clock.Steps(), c.steps);
        EXPECT_EQ(clock.Moved(), c.moved);
        if (c.steps > 0) {
            const auto off = wall - show - TimePoint::duration(c.moved);
            EXPECT_LT(off < 0s ? -off : off, 1ms) << "not on the wall clock's part of a second";
        }
        // And on it goes with the steady clock, the step counted once.
        EXPECT_EQ(clock.Read(SteadyStart + 12s, wall + 10s), show + 10s);
        EXPECT_EQ(clock.Steps(), c.steps);
    }
}

}  // namespace
