/*
 * Turns lists of argument strings into SimOptions through ParseSimOptions and checks the fields it
 * fills or the error it gives. Accepted command lines are compared field by field, while refused
 * ones run as a parameterised suite with one command line per case. PathOfPlace, which gives each
 * board of a wall its own file name, is checked from a table without any parsing.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <vector>

namespace {

using tvksim::SimOptions;
using tvksim::View;

// Puts the program name in front of the arguments, as in a real argument list, so the tests list
// only what follows it.
bool Parse(const std::vector<std::string_view>& args, SimOptions& options, std::string& error) {
    QStringList arguments{QStringLiteral("tvksim")};
    for (const std::string_view arg : args) {
        // A string_view need not end in a null, so its length is passed along with its data.
        arguments << QString::fromUtf8(arg.data(), static_cast<qsizetype>(arg.size()));
    }
    return tvksim::ParseSimOptions(arguments, options, error);
}

TEST(SimOptions, DefaultsAreAWindowAt14400BaudWithA60MillisecondGap) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(Parse({}, options, error)) << error;
    EXPECT_EQ(options.view, View::Window);
    EXPECT_EQ(options.baudRate, 14400);
    EXPECT_EQ(options.gapMilliseconds, 60);
    EXPECT_FALSE(options.stats);
}

// Values are given both as the next argument (--baud 9600) and after an equals sign (--gap=25).
TEST(SimOptions, TakesEveryOptionInEitherSpelling) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--term", "--link", "/tmp/display", "--gap=25", "--baud", "9600",
                       "--record=r.bin", "--log", "f.log", "--png", "last.png", "--stats"},
                      options, error))
        << error;
    EXPECT_EQ(options.view, View::Terminal);
    EXPECT_EQ(options.linkPath, "/tmp/display");
    EXPECT_EQ(options.gapMilliseconds, 25);
    EXPECT_EQ(options.baudRate, 9600);
    EXPECT_EQ(options.recordPath, "r.bin");
    EXPECT_EQ(options.logPath, "f.log");
    EXPECT_EQ(options.pngPath, "last.png");
    EXPECT_TRUE(options.stats);
}

TEST(SimOptions, AWallIsColumnsByRowsOfBoards) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(Parse({}, options, error)) << error;
    EXPECT_EQ(options.wall.Boards(), 1);
    // Columns come first: 3x2 is three boards across and two down.
    ASSERT_TRUE(Parse({"--wall", "3x2", "--headless"}, options, error)) << error;
    EXPECT_EQ(options.wall.columns, 3);
    EXPECT_EQ(options.wall.rows, 2);
    // One board in a wall of one keeps its window in the terminal.
    ASSERT_TRUE(Parse({"--wall=1x1", "--term"}, options, error)) << error;
}

// The place goes before the extension, so board 2 of three turns frames.log into frames-2.log, or
// at the end when there is none. A wall of one keeps the path as given, and an empty path stays
// empty.
TEST(SimOptions, EachBoardOfAWallHasItsOwnFiles) {
    const tvksim::WallShape one{1, 1};
    const tvksim::WallShape three{3, 1};
    struct Case {
        std::string path;
        int place;
        tvksim::WallShape wall;
        std::string expected;
    };
    const Case cases[] = {
        {"frames.log", 1, one, "frames.log"},
        {"/tmp/a/frames.log", 2, three, "/tmp/a/frames-2.log"},
        {"/tmp/tarvik", 3, three, "/tmp/tarvik-3"},
        {"stream.bin", 1, three, "stream-1.bin"},
        {"", 2, three, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tvksim::PathOfPlace(c.path, c.place, c.wall), c.expected)
            << c.path << " " << c.place;
    }
}

struct BadCase {
    friend void PrintTo(const BadCase& param, std::ostream* out) { *out << param.name; }

    // Also the suffix of the test's name, so it must be unique in the suite and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::string_view> args;
};

class BadCommandLine : public testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLine, IsRefusedWithAReason) {
    SimOptions options;
    std::string error;
    EXPECT_FALSE(Parse(GetParam().args, options, error));
    // Any reason will do here; its wording is not checked.
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, BadCommandLine,
    testing::Values(
        BadCase{"UnknownOption", {"--fast"}}, BadCase{"MissingValue", {"--log"}},
        BadCase{"EmptyValue", {"--record="}}, BadCase{"GapNotANumber", {"--gap", "soon"}},
        BadCase{"ZeroBaud", {"--baud", "0"}}, BadCase{"NegativeGap", {"--gap=-5"}},
        BadCase{"TwoViews", {"--term", "--headless"}},
        BadCase{"LinkWithDevice", {"--device", "/dev/ttyS0", "--link", "/tmp/d"}},
        BadCase{"WallWithoutShape", {"--wall", "3"}}, BadCase{"WallOfNoBoards", {"--wall", "0x1"}},
        BadCase{"WallTooLarge", {"--wall", "8x5"}}, BadCase{"WallNotNumbers", {"--wall", "axb"}},
        BadCase{"WallOnOneDevice", {"--wall", "2x1", "--device", "/dev/ttyS0"}},
        BadCase{"WallInTheTerminal", {"--wall", "2x1", "--term"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
