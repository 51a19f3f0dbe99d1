// The command line of the programs without Qt: the same rules as the windows' programs.

#include "tvk/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using tvk::CommandLine;
using tvk::CommandLineError;

// The false marks "once" as a switch without a value; the other two take one.
constexpr tvk::OptionSpec Known[] = {{"port"}, {"group"}, {"once", false}};

// The vector is gone when this returns, but its views point to string literals, which last as long
// as the program.
auto Read(std::vector<std::string_view> arguments) {
    return tvk::ReadCommandLine(arguments, Known);
}

TEST(CommandLine, ReadsValuesSwitchesAndArgumentsInEitherForm) {
    // "--" ends the options, so "-x" after it is an argument and not an unknown option. A repeated
    // option keeps its values in order, and Last gives the final one.
    const auto read =
        Read({"show.json", "--port", "COM2", "--group=a", "--once", "--group", "b", "--", "-x"});
    ASSERT_TRUE(read) << read.Message();
    EXPECT_EQ(read->ask, CommandLine::Ask::Run);
    EXPECT_EQ(read->Last("port"), "COM2");
    EXPECT_EQ(read->All("group"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(read->Has("once"));
    EXPECT_FALSE(read->Last("nothing"));
    EXPECT_EQ(read->arguments, (std::vector<std::string>{"show.json", "-x"}));

    // An empty value is a value; "-" is an argument (standard input, by custom).
    const auto empty = Read({"--port=", "-"});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Last("port"), "");
    EXPECT_EQ(empty->arguments, (std::vector<std::string>{"-"}));
}

// The line is read from left to right, so an option that takes a value uses up the next word
// first: after "--port", "-h" is a port name and the program simply runs.
TEST(CommandLine, HelpAndVersionAreAskedAnywhereAndTheFirstWins) {
    const struct {
        std::vector<std::string_view> arguments;
        CommandLine::Ask ask;
    } cases[] = {
        {{"-h"}, CommandLine::Ask::Help},
        {{"--port", "COM1", "--help"}, CommandLine::Ask::Help},
        {{"-v"}, CommandLine::Ask::Version},
        {{"--version", "--help"}, CommandLine::Ask::Version},
        {{"--port", "-h"}, CommandLine::Ask::Run},  // "-h" is the port's value here
    };
    for (const auto& c : cases) {
        const auto read = Read(c.arguments);
        ASSERT_TRUE(read) << read.Message();
        EXPECT_EQ(read->ask, c.ask) << c.arguments.back();
    }
}

// An unknown option may carry something private, so its message quotes nothing of it, while a
// known option is named. Short forms are not guessed: "-p" does not stand for "--port", and "--=x"
// has an empty name that matches no option.
TEST(CommandLine, AWrongLineSaysWhatIsWrongWithoutRepeatingAnUnknownOption) {
    const struct {
        std::vector<std::string_view> arguments;
        CommandLineError error;
        std::string message;
    } cases[] = {
        {{"--password=hunter2"}, CommandLineError::UnknownOption, "unknown option"},
        {{"-p"}, CommandLineError::UnknownOption, "unknown option"},
        {{"--port"}, CommandLineError::MissingValue, "--port needs a value"},
        {{"--once=yes"}, CommandLineError::UnwantedValue, "--once takes no value"},
        {{"--=x"}, CommandLineError::UnknownOption, "unknown option"},
    };
    for (const auto& c : cases) {
        const auto read = Read(c.arguments);
        ASSERT_FALSE(read) << c.arguments.front();
        EXPECT_EQ(read.ErrorKind(), c.error) << c.arguments.front();
        EXPECT_EQ(read.Message(), c.message);
        EXPECT_EQ(read.Message().find("hunter2"), std::string::npos);
    }
}

}  // namespace
