// Each program ends a refused run with the exit status its manual page gives for it: the run
// below, its status, and the words of the page's EXIT STATUS entry for that status.

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tvktest/loopback.h"
#include "tvktest/run_program.h"

namespace {

// The entries of a manual page's EXIT STATUS section: each status with its words on one line,
// as man shows them (roff's "\-" a plain '-', the font requests left out).
std::map<int, std::string> ExitStatuses(const std::string& page) {
    // A page that cannot be opened reads as no lines and gives an empty map, so the caller's check
    // for the status fails and names the page.
    std::ifstream file(page);
    std::map<int, std::string> entries;
    bool inSection = false;
    // No tag seen yet: text between the heading and the first tag belongs to no status and is
    // passed over below.
    int status = -1;
    for (std::string line; std::getline(file, line);) {
        // The heading must match to the letter, so a quoted one, .SH "EXIT STATUS", would not open
        // the section; the next .SH closes it.
        if (line.starts_with(".SH")) {
            inSection = line == ".SH EXIT STATUS";
            continue;
        }
        if (!inSection || line == ".TP") continue;
        // A tag is ".B " and a single digit, four characters in all, so ".B 2" opens the entry for
        // 2 while ".B 10" counts as words of the entry before it. The size is tested before
        // line[3] is read.
        if (line.starts_with(".B ") && line.size() > 3 && std::isdigit(line[3]) &&
            line.size() == 4) {
            status = line[3] - '0';
            continue;
        }
        if (status < 0) continue;
        // Cuts through the first space: ".BR tvkplay (1)" leaves "tvkplay (1)". Other requests
        // stay in the words as they are.
        if (line.starts_with(".B ") || line.starts_with(".BR "))
            line = line.substr(line.find(' ') + 1);
        // Ends because each replacement makes the line one character shorter.
        for (std::size_t at; (at = line.find("\\-")) != std::string::npos;)
            line.replace(at, 2, "-");
        // The entry comes into being with its first line of words, so a tag with nothing under it
        // is missing from the map.
        std::string& words = entries[status];
        // One space joins the lines, so a phrase the page's source breaks after "Wrong" is still
        // found as "Wrong arguments".
        words += (words.empty() ? "" : " ") + line;
    }
    return entries;
}

struct Refusal {
    const char* name;
    const char* program;
    const char* page;  // in docs/man
    // The arguments; "{show}" stands for a show that plays, "{dir}" for an empty folder,
    // "{taken}" for a loopback port another listener holds.
    std::vector<std::string> arguments;
    // Both the entry looked up in the page and the exit code expected of the run.
    int status;
    const char* documented;  // words of the page's entry for `status`
};

// The tvkd and tvkctl rows are there only when the build defines those programs' paths.
const Refusal Refusals[] = {
    {"tvkplay_wrong_option", TVKPLAY_PATH, "tvkplay.1", {"--refresh", "-1"}, 2, "Wrong arguments"},
    {"tvkplay_show_missing",
     TVKPLAY_PATH,
     "tvkplay.1",
     {"{dir}/none.json"},
     2,
     "a show that cannot be played"},
    {"tvkplay_port_missing",
     TVKPLAY_PATH,
     "tvkplay.1",
     {"{show}", "--port", "{dir}/no-tty"},
     1,
     "The port cannot be opened"},
    {"tvkfont_wrong_arguments",
     TVKFONT_PATH,
     "tvkfont.1",
     {"a.bdf", "b.bdf", "-o", "x.tvk"},
     2,
     "Wrong arguments"},
    {"tvkfont_font_missing",
     TVKFONT_PATH,
     "tvkfont.1",
     {"{dir}/none.bdf", "-o", "{dir}/x.tvk"},
     1,
     "The font could not be read"},
    {"tvktext_input_missing",
     TVKTEXT_PATH,
     "tvktext.1",
     {"{dir}/none.txt", "-o", "{dir}/x.tvk"},
     1,
     "the input or the output failed"},
    {"tvkeditor_input_missing",
     TVKEDITOR_PATH,
     "tvkeditor.1",
     {"--convert", "{dir}/none.tvk", "-o", "{dir}/x.png"},
     1,
     "the input could not be read"},
#ifdef TVKD_PATH
    {"tvkd_wrong_option",
     TVKD_PATH,
     "tvkd.8",
     {"--refresh", "86401"},
     2,
     "a wrong command line (said with the usage)"},
    {"tvkd_config_missing",
     TVKD_PATH,
     "tvkd.8",
     {"--config", "{dir}/none.conf"},
     2,
     "a config file, credential or state folder that cannot be used"},
    {"tvkd_console_cannot_listen",
     TVKD_PATH,
     "tvkd.8",
     {"--port", "{dir}/no-tty", "--board", "hall", "--broker", "127.0.0.1:1", "--http",
      "127.0.0.1:{taken}", "--state-dir", "{dir}/state"},
     1,
     "The HTTP console cannot listen"},
#endif
#ifdef TVKCTL_PATH
    {"tvkctl_wrong_option",
     TVKCTL_PATH,
     "tvkctl.1",
     {"text", "hall", "hi", "--for", "0"},
     2,
     "A wrong command line (told with the usage)"},
    {"tvkctl_config_missing",
     TVKCTL_PATH,
     "tvkctl.1",
     {"--config", "{dir}/none.conf", "boards"},
     2,
     "a config file or credential that cannot be read"},
    {"tvkctl_no_broker",
     TVKCTL_PATH,
     "tvkctl.1",
     {"--broker", "127.0.0.1:1", "--timeout", "1", "boards"},
     3,
     "No broker took tvkctl in"},
#endif
};

// GoogleTest finds this by argument lookup, so it must stay in Refusal's namespace; without it a
// failure would print the struct's raw bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class DocumentedExitStatus : public testing::TestWithParam<Refusal> {};

TEST_P(DocumentedExitStatus, IsTheStatusOfTheRefusal) {
    const Refusal& refusal = GetParam();
    const std::map<int, std::string> entries =
        ExitStatuses(std::string(TVK_MANUAL_DIR "/") + refusal.page);
    // Must stop the test here, since at() below throws for a status the page lacks.
    ASSERT_TRUE(entries.contains(refusal.status))
        << refusal.page << " gives no status " << refusal.status;
    // A difference in wording does not stop the test, so the program still runs and its status is
    // checked too.
    EXPECT_NE(entries.at(refusal.status).find(refusal.documented), std::string::npos)
        << refusal.page << " says for " << refusal.status << ": " << entries.at(refusal.status);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A port another listener holds, for a console that cannot listen.
    const tvktest::LoopbackListener taken;
    // The listener lives to the end of the test, so its port stays held while the program runs.
    ASSERT_NE(taken.Port(), 0);
    QStringList arguments;
    // A copy, because the placeholders are replaced in place and the table is const.
    for (std::string argument : refusal.arguments) {
        const std::pair<std::string, std::string> places[] = {
            {"{show}", TVK_TEST_DATA_DIR "/shows/every_effect.json"},
            {"{dir}", folder.path().toStdString()},
            {"{taken}", std::to_string(taken.Port())}};
        for (const auto& [place, text] : places) {
            if (const auto at = argument.find(place); at != std::string::npos) {
                argument.replace(at, place.size(), text);
            }
        }
        arguments.append(QString::fromStdString(argument));
    }
    const tvktest::ProgramRun run =
        tvktest::RunProgram(QString::fromLatin1(refusal.program), arguments, folder.path(), {},
                            tvktest::EnvironmentWithoutDisplay());
    EXPECT_EQ(run.exitCode, refusal.status) << run.errorOutput.toStdString();
    EXPECT_FALSE(run.errorOutput.isEmpty()) << "a refusal says why";
}

// The row's name ends the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Programs, DocumentedExitStatus, testing::ValuesIn(Refusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
