// Every program answers --help and --version, and refuses a wrong option or value, alike and
// without a display: no DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvktest/run_program.h"

namespace {

// One program under test, run with every entry of Questions.
struct Program {
    // Serves as the expected first word of the version line and of error messages, and as part of
    // the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* path;
    std::vector<std::string> wrongValue;  // arguments whose option or value is wrong
};

const Program Programs[] = {
    {"tvkclock", TVKCLOCK_PATH, {"--position", "133"}},
    {"tvkticker", TVKTICKER_PATH, {"--speed", "eleven"}},
    {"tvkeditor", TVKEDITOR_PATH, {"a.tvk", "b.tvk"}},
    {"tvktext", TVKTEXT_PATH, {"in.txt"}},
    {"tvklive", TVKLIVE_PATH, {"--port"}},
    {"tvksim", TVKSIM_PATH, {"--gap", "-5"}},
    {"tvkfont", TVKFONT_PATH, {"a.bdf", "b.bdf", "-o", "out.tvk"}},
    {"tvkplay", TVKPLAY_PATH, {"--port"}},
#ifdef TVKD_PATH
    {"tvkd", TVKD_PATH, {"--board", "no spaces"}},
#endif
#ifdef TVKCTL_PATH
    {"tvkctl", TVKCTL_PATH, {"boards", "--timeout", "soon"}},
#endif
};

// One way of calling a program, with the exit code expected from all of them.
struct Asked {
    const char* name;
    std::vector<std::string> arguments;  // {} stands for the program's wrong value
    int exitCode;
};

// A request for information exits with 0, a refused command line with 2; the exit code also
// decides which stream the test expects to stay empty.
const Asked Questions[] = {
    {"help", {"--help"}, 0},       {"short_help", {"-h"}, 0},
    {"version", {"--version"}, 0}, {"unknown_option", {"--no-such-option"}, 2},
    {"wrong_value", {}, 2},
};

class ProgramCommandLine : public testing::TestWithParam<std::tuple<Program, Asked>> {};

TEST_P(ProgramCommandLine, AnswersAlikeWithoutADisplay) {
    const auto& [program, asked] = GetParam();
    QStringList arguments;
    // An empty list selects wrongValue, so a run with no arguments at all cannot be expressed
    // here: for tvkclock it becomes "--position 133".
    for (const std::string& argument :
         asked.arguments.empty() ? program.wrongValue : asked.arguments) {
        arguments.append(QString::fromStdString(argument));
    }
    const tvktest::ProgramRun run = tvktest::RunProgram(
        QString::fromLatin1(program.path), arguments, {}, {}, tvktest::EnvironmentWithoutDisplay());
    const std::string output = run.output.toStdString();
    const std::string errors = run.errorOutput.toStdString();
    // Stops here on a wrong exit code, since the checks below depend on it, and prints both
    // streams to show what the program said.
    ASSERT_EQ(run.exitCode, asked.exitCode) << output << errors;

    // The usage begins "Usage: NAME" (tvkplay: "usage: NAME"), never with a build path.
    const std::string usage = std::string(program.name) + " ";
    if (asked.exitCode == 0) {
        EXPECT_EQ(errors, "");
        if (std::string(asked.name) == "version") {
            // The whole output must match: name, one space, version, one newline.
            EXPECT_EQ(output, usage + TVK_VERSION_TEXT "\n");
        } else {
            // Leaving out the first letter accepts both "Usage: " and "usage: ".
            EXPECT_NE(output.find("sage: " + usage), std::string::npos) << output;
            EXPECT_EQ(output.find(program.path), std::string::npos) << output;
        }
    } else {
        EXPECT_EQ(output, "");
        // rfind with position 0 matches only at the very start, so the message must open with,
        // say, "tvkclock: ".
        EXPECT_EQ(errors.rfind(std::string(program.name) + ": ", 0), 0u) << errors;
        EXPECT_NE(errors.find("sage: " + usage), std::string::npos) << errors;
        EXPECT_EQ(errors.find(program.path), std::string::npos) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramCommandLine,
                         testing::Combine(testing::ValuesIn(Programs),
                                          testing::ValuesIn(Questions)),
                         [](const auto& info) {
                             // Joins both names, as in "tvkclock_short_help"; each pair must give
                             // a different name, or GoogleTest rejects the suite.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
