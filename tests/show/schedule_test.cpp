// When an item may be shown: weekdays, a window of hours (perhaps across midnight), an end.

#include <gtest/gtest.h>

#include "show_test_support.h"
#include "tvkshow/show.h"

namespace {

using tvk::show::CivilTime;
using tvk::show::Schedule;
using tvktest::At;

// Bit n stands for weekday n counted from Sunday as 0, so Monday to Friday are bits 1 to 5 and
// Saturday is bit 6.
constexpr unsigned Weekdays = 0b0111110;  // Monday to Friday
constexpr unsigned Fridays = 1u << 5;
constexpr unsigned EveryDay = 0x7F;

// Hours are minutes since midnight, so 22 * 60 is 22:00. A side left out is open, and a start
// later than the end makes a window across midnight.
Schedule When(unsigned days, std::optional<int> from = {}, std::optional<int> to = {},
              std::optional<CivilTime> until = {}) {
    return {days, from, to, until};
}

struct ScheduleCase {
    const char* name;
    Schedule when;
    tvk::show::TimePoint at;
    bool allowed;
};

// 2024-03-04 is a Monday, 2024-03-08 a Friday, 2024-03-09 a Saturday.
const ScheduleCase Cases[] = {
    {"AlwaysByDefault", Schedule{}, At(2024, 3, 9, 3, 30), true},
    {"WeekdayOnAMonday", When(Weekdays), At(2024, 3, 4, 10), true},
    {"WeekdayOnASaturday", When(Weekdays), At(2024, 3, 9, 10), false},
    {"InsideTheHours", When(EveryDay, 9 * 60, 20 * 60), At(2024, 3, 4, 9), true},
    {"AtTheClosingMinute", When(EveryDay, 9 * 60, 20 * 60), At(2024, 3, 4, 20), false},
    {"BeforeOpening", When(EveryDay, 9 * 60, 20 * 60), At(2024, 3, 4, 8, 59), false},
    {"OnlyFrom", When(EveryDay, 18 * 60), At(2024, 3, 4, 23, 59), true},
    {"OnlyTo", When(EveryDay, {}, 6 * 60), At(2024, 3, 4, 6), false},
    {"NightBeforeMidnight", When(EveryDay, 22 * 60, 2 * 60), At(2024, 3, 4, 23), true},
    {"NightAfterMidnight", When(EveryDay, 22 * 60, 2 * 60), At(2024, 3, 5, 1, 59), true},
    {"NightInTheDay", When(EveryDay, 22 * 60, 2 * 60), At(2024, 3, 5, 12), false},
    // A Friday night runs on into Saturday morning, and no Thursday night into Friday's.
    {"FridayNightOnSaturdayMorning", When(Fridays, 22 * 60, 2 * 60), At(2024, 3, 9, 1), true},
    {"ThursdayNightOnFridayMorning", When(Fridays, 22 * 60, 2 * 60), At(2024, 3, 8, 1), false},
    {"FridayNightOnFridayEvening", When(Fridays, 22 * 60, 2 * 60), At(2024, 3, 8, 22), true},
    {"BeforeTheEnd", When(EveryDay, {}, {}, CivilTime{2024, 3, 4, 12, 0, 0}), At(2024, 3, 4, 12),
     true},
    {"AfterTheEnd", When(EveryDay, {}, {}, CivilTime{2024, 3, 4, 12, 0, 0}),
     At(2024, 3, 4, 12) + std::chrono::seconds(1), false},
};

class ScheduleTest : public testing::TestWithParam<ScheduleCase> {};

// The end of the hours is exclusive but "until" is inclusive: 20:00 is outside 9:00 to 20:00,
// while 12:00:00 still passes an end of 12:00:00 and 12:00:01 does not. After midnight, a night
// window is judged by the weekday on which it began.
TEST_P(ScheduleTest, AllowsExactlyItsMoments) {
    const ScheduleCase& c = GetParam();
    EXPECT_EQ(c.when.Allows(tvktest::UtcTime(c.at)), c.allowed);
}

// The case names become test names, so each has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Moments, ScheduleTest, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
