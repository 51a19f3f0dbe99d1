// ParseWhole: the one reading of a whole number with its range that every program's options and
// settings go through.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string_view>

#include "tvk/whole_number.h"

namespace {

constexpr long long Least = std::numeric_limits<long long>::min();
constexpr long long Most = std::numeric_limits<long long>::max();

struct Case {
    const char* name;
    std::string_view text;
    long long min;
    long long max;
    std::optional<long long> expected;
};

const Case Cases[] = {
    // The range's edges are in it; one past them is not.
    {"least_of_range", "0", 0, 86400, 0},
    {"most_of_range", "86400", 0, 86400, 86400},
    {"below_range", "-1", 0, 86400, std::nullopt},
    {"above_range", "86401", 0, 86400, std::nullopt},
    {"one_number_range", "7", 7, 7, 7},
    // Signs: a minus is part of the number, a plus is not taken.
    {"negative", "-42", -100, 100, -42},
    {"negative_zero", "-0", 0, 10, 0},
    {"plus_sign", "+5", 0, 10, std::nullopt},
    {"minus_alone", "-", -10, 10, std::nullopt},
    {"leading_zeros", "007", 0, 10, 7},
    // Nothing before or after the digits.
    {"empty", "", 0, 10, std::nullopt},
    {"space_before", " 5", 0, 10, std::nullopt},
    {"space_after", "5 ", 0, 10, std::nullopt},
    {"newline_after", "5\n", 0, 10, std::nullopt},
    // A long long's own edges, and past them.
    {"most_long_long", "9223372036854775807", Least, Most, Most},
    {"least_long_long", "-9223372036854775808", Least, Most, Least},
    {"overflow", "9223372036854775808", Least, Most, std::nullopt},
    {"underflow", "-9223372036854775809", Least, Most, std::nullopt},
    {"overflow_far", "99999999999999999999999", 0, Most, std::nullopt},
    // Not whole numbers.
    {"fraction", "2.5", 0, 10, std::nullopt},
    {"exponent", "1e3", 0, 10000, std::nullopt},
    {"hexadecimal", "0x10", 0, 100, std::nullopt},
    {"unit_after", "10s", 0, 100, std::nullopt},
    {"word", "eleven", 0, 100, std::nullopt},
    {"digits_then_junk", "12abc", 0, 100, std::nullopt},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << '"' << c.text << "\" in " << c.min << ".." << c.max;
}

class ParseWholeCase : public testing::TestWithParam<Case> {};

TEST_P(ParseWholeCase, ReadsOnlyAWholeNumberInItsRange) {
    const Case& c = GetParam();
    EXPECT_EQ(tvk::ParseWhole(c.text, c.min, c.max), c.expected) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseWholeCase, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseWhole, ReadsOnlyTheTextGivenNotWhatFollowsIt) {
    // A view into a longer text: the digits after the view are not the number's.
    constexpr std::string_view line = "1234";
    EXPECT_EQ(tvk::ParseWhole(line.substr(0, 2), 0, 100), 12);
}

}  // namespace
