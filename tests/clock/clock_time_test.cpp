#include "clock_time.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace std::chrono_literals;
using tvkclock::NextTickDeadline;
using TimePoint = std::chrono::steady_clock::time_point;

struct PadCase {
    const char* in;
    const char* out;
};

void PrintTo(const PadCase& c, std::ostream* out) {
    *out << '"' << c.in << '"';
}

class PadTwoDigits : public testing::TestWithParam<PadCase> {};

TEST_P(PadTwoDigits, PutsZeroBeforeSingleCharacter) {
    EXPECT_EQ(tvkclock::PadTwoDigits(QString::fromLatin1(GetParam().in)).toStdString(),
              GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Numbers, PadTwoDigits,
                         testing::Values(PadCase{"0", "00"}, PadCase{"7", "07"},
                                         PadCase{"10", "10"}, PadCase{"59", "59"},
                                         PadCase{"", "0"}));

struct DeadlineCase {
    const char* name;
    std::chrono::milliseconds previous;  // the tick that just ran was due here
    std::chrono::milliseconds now;       // and it is now this late
    std::chrono::milliseconds next;
};

void PrintTo(const DeadlineCase& c, std::ostream* out) {
    *out << '"' << c.name << '"';
}

class NextTick : public testing::TestWithParam<DeadlineCase> {};

TEST_P(NextTick, StaysOnTheGrid) {
    const auto& param = GetParam();
    EXPECT_EQ(NextTickDeadline(TimePoint(param.previous), TimePoint(param.now)),
              TimePoint(param.next));
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, NextTick,
    testing::Values(DeadlineCase{"FirstTick", 0ms, 1234ms, 1400ms},
                    DeadlineCase{"OnTime", 1400ms, 1401ms, 1600ms},
                    // A tick held up by a 125 ms frame still leaves the next one in its place.
                    DeadlineCase{"AfterSlowSend", 1400ms, 1530ms, 1600ms},
                    // A tick that ran past its successor's time skips it rather than bunching.
                    DeadlineCase{"MissedOne", 1400ms, 1650ms, 1800ms},
                    // A timer that fires a hair early must not run the same tick again.
                    DeadlineCase{"FiredEarly", 1400ms, 1399ms, 1600ms},
                    DeadlineCase{"ExactlyOnTheNextMark", 1400ms, 1600ms, 1800ms}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
