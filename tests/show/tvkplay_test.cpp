// tvkplay as a user runs it: its command line, and shows played to the display simulator.

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "show_test_support.h"
#include "tvk/display.h"
#include "tvk/files.h"
#include "tvkshow/engine.h"
#include "tvkshow/show_file.h"
#include "tvktest/child_process.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tvk::ColumnImage;
using tvk::DisplayFrame;
using tvktest::ChildProcess;
using tvktest::FrameWith;
using tvktest::TempDir;

// Pairs a frame with its time in the simulator's log. The tests compare the frames alone; the
// times serve only to work out the rate at which tvkplay sent them.
struct LoggedFrame {
    long milliseconds;
    DisplayFrame frame;
};

// tvksim's log: one line a frame, milliseconds then 360 hex digits.
std::vector<LoggedFrame> ReadLog(const std::filesystem::path& log) {
    // The whole log is read afresh at each call, so the result is a snapshot that may already be
    // behind a simulator still running.
    std::vector<LoggedFrame> frames;
    std::istringstream in(TempDir::Read(log));
    for (std::string line; std::getline(in, line);) {
        // The empty braces set every column of the frame to zero, so columns that the line does
        // not fill stay dark.
        LoggedFrame logged{std::stol(line.substr(0, line.find(' '))), {}};
        const std::string hex = line.substr(line.find(' ') + 1);
        // Stops at the frame's end or at the last whole pair of digits: "FF81" sets columns 0 and
        // 1, then 2 * 2 + 1 = 5 is past its 4 digits and the loop ends.
        for (std::size_t i = 0; i < logged.frame.size() && 2 * i + 1 < hex.size(); ++i) {
            logged.frame[i] =
                static_cast<tvk::ColumnByte>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        }
        frames.push_back(logged);
    }
    return frames;
}

// The display simulator with its log, and tvkplay's command line around its port.
class Simulator {
  public:
    // Starts the simulator and reads from the first line of its output the port that tvkplay is to
    // open. An empty port means that it did not start properly, so each test asserts on Port()
    // before going on.
    explicit Simulator(const TempDir& dir) : log_(dir / "frames.log") {
        // Set before the child starts, so that it can inherit the setting and needs no screen. The
        // final 0 keeps a platform already chosen in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        process_.emplace(
            std::vector<std::string>{TVKSIM_PATH, "--headless", "--log", log_.string()});
        port_ = process_->FirstLine();
    }
    // Each test declares its TempDir before its Simulator, so this runs first and the simulator is
    // told to stop before the directory that holds its log goes.
    ~Simulator() {
        process_->Signal(SIGTERM);
        process_->Wait(5s);
    }

    const std::string& Port() const { return port_; }

    std::vector<LoggedFrame> Frames() const { return ReadLog(log_); }

    // Waits (at most a generous while) until the log holds a frame that `wanted` accepts.
    template <typename Wanted>
    bool AwaitFrame(Wanted wanted) const {
        // Sleeps 10 s in all before giving up. Each round searches the log from its start, so a
        // frame that came and went between two looks is still found, and so is one logged before
        // the call: wait for a picture that has not been shown yet.
        for (int i = 0; i < 1000; ++i) {
            for (const LoggedFrame& logged : Frames()) {
                if (wanted(logged.frame)) return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Waits until the log stops growing: the last frame sent has arrived.
    void AwaitQuiet() const {
        // Two counts 200 ms apart that agree end the wait. At 8 frames a second frames come 125 ms
        // apart, so a display still being fed would have grown the log. After 100 rounds, about 20
        // s, it returns even if the log is still growing.
        std::size_t seen = Frames().size();
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(200ms);
            const std::size_t now = Frames().size();
            if (now == seen) return;
            seen = now;
        }
    }

  private:
    std::filesystem::path log_;
    // Optional so that the process can be started in the constructor's body, after the environment
    // is set.
    std::optional<ChildProcess> process_;
    std::string port_;
};

// Gives -1 when the process is still running after 60 s or was ended by a signal. Exit codes are
// never negative, so neither can pass for an expected one.
int ExitCode(ChildProcess& process) {
    const auto status = process.Wait(60s);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// The frames with each run of equal frames made one: what is left when the times are taken out.
std::vector<DisplayFrame> Runs(const std::vector<DisplayFrame>& frames) {
    // Only neighbours are merged: A A B A becomes A B A, so a picture that returns later still
    // counts. Tests can then check the order of frames without depending on how often each was
    // sent.
    std::vector<DisplayFrame> runs;
    for (const DisplayFrame& frame : frames) {
        if (runs.empty() || runs.back() != frame) runs.push_back(frame);
    }
    return runs;
}

struct CommandCase {
    const char* name;
    std::vector<std::string> arguments;
    // In the cases below, 2 stands for a bad command line or show, and 1 for a port that cannot be
    // opened.
    int exitCode;
    const char* says;  // in standard output for exit code 0, else in standard error
};

TEST(TvkplayCommandLine, AnswersAsDocumented) {
    TempDir dir;
    dir.Write("good.json", R"({"items": [{"data": "/w=="}]})");
    dir.Write("bad.json", R"({"items": [{"data": "/w==", "effect": "zoom"}]})");
    dir.Write("lost.json", R"({"items": [{"picture": "lost.tvk"}]})");
    // Each of these once ended tvkplay by an exception (the number) or by running out of stack.
    dir.Write("huge.json", R"({"items": [{"data": "/w==", "speed": 1e309}]})");
    // The opening {"items": takes 9 columns and is level 1, so the bracket at column 10 is level 2
    // and the one at column 41 is level 33, the first beyond the limit of 32. That is the column
    // the message must name.
    dir.Write("deep.json",
              "{\"items\":" + std::string(50'000, '[') + std::string(50'000, ']') + "}");
    dir.Write("days.json", R"({"items": [{"data": "/w==", "days": )" + std::string(100'000, '[') +
                               std::string(100'000, ']') + "}]}");
    // The period is a tenth of a nanosecond: more than zero, yet far below the least period
    // allowed, so a check for positive numbers alone would let it by.
    dir.Write("blink.json", R"({"items": [{"data": "/w==", "effect": "blink", "period": 1e-10}]})");
    // Spaces after the closing brace are valid JSON, so the size is the only ground for refusing
    // this show.
    dir.Write("large.json", R"({"items": [{"data": "/w=="}]})" + std::string(8 << 20, ' '));
    // One byte short of a table of 256 characters with six columns each, 1536 bytes.
    dir.Write("table.tvk", std::string(1535, '\x11'));
    dir.Write("table.json", R"({"font": "table.tvk", "items": [{"text": "A"}]})");
    const std::string good = (dir / "good.json").string();
    // Each message is looked for as a part of the output, so a case can leave out what varies,
    // such as the temporary directory. In huge.json the number fills columns 38 to 42, and the
    // error is reported at column 43, just after it.
    const CommandCase cases[] = {
        {"help", {"--help"}, 0, "usage: tvkplay SHOW.json"},
        {"version", {"--version"}, 0, "tvkplay 0."},
        {"unknown option", {good, "--loud"}, 2, "usage: tvkplay SHOW.json"},
        {"no show", {}, 2, "usage: tvkplay SHOW.json"},
        {"port without a name", {good, "--port"}, 2, "usage: tvkplay SHOW.json"},
        {"bad show", {(dir / "bad.json").string()}, 2, "bad.json: item 1: \"effect\""},
        {"missing picture", {(dir / "lost.json").string()}, 2, "cannot read lost.tvk"},
        {"missing show", {(dir / "none.json").string()}, 2, "none.json"},
        {"number beyond a double",
         {(dir / "huge.json").string()},
         2,
         "huge.json: not valid JSON at line 1, column 43: number overflow parsing '1e309'"},
        {"items nested deep",
         {(dir / "deep.json").string()},
         2,
         "deep.json: not valid JSON at line 1, column 41: nested deeper than 32 levels"},
        {"days nested deep",
         {(dir / "days.json").string()},
         2,
         "days.json: not valid JSON at line 1, column"},
        {"period of no time",
         {(dir / "blink.json").string()},
         2,
         "blink.json: item 1: \"period\": must be a number of seconds from 0.05 to 86400"},
        {"show over 8 MiB", {(dir / "large.json").string()}, 2, "larger than 8 MiB"},
        {"show is a device",
         {"/dev/zero"},
         2,
         "/dev/zero: cannot read the show file: not a regular"},
        {"glyph table cut short",
         {(dir / "table.json").string()},
         2,
         "table.json: \"font\": table.tvk: a glyph table is exactly 1536 bytes"},
        {"port missing",
         {good, "--port", (dir / "ttyNone").string()},
         1,
         "ttyNone: no such device"},
    };
    for (const CommandCase& c : cases) {
        std::vector<std::string> command = {TVKPLAY_PATH};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        ChildProcess play(command);
        // Waits for the process to end before its output is read, so the text is complete. A
        // failed case does not stop the ones after it.
        EXPECT_EQ(ExitCode(play), c.exitCode) << c.name;
        const std::string text = c.exitCode == 0 ? play.Output() : play.Errors();
        EXPECT_NE(text.find(c.says), std::string::npos) << c.name << ": " << text;
    }
}

// A FIFO that no program writes to would hold the open for ever: tvkplay refuses it at once.
TEST(TvkplayCommandLine, AFifoAsTheShowIsRefusedWithoutWaiting) {
    TempDir dir;
    const auto fifo = dir / "show.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // The port does not exist either, which alone would give exit code 1. Exit code 2 therefore
    // shows that the show was what tvkplay refused.
    ChildProcess play({TVKPLAY_PATH, fifo.string(), "--port", (dir / "ttyNone").string()});
    // The limit keeps a tvkplay stuck in the open from hanging the test: with no exit code to
    // compare, the check for 2 fails.
    const std::optional<int> exitCode = play.RunToEnd(10s);
    EXPECT_EQ(exitCode, 2) << "still waiting after 10 s, or ended otherwise";
    EXPECT_NE(play.Errors().find("show.json: cannot read the show file: not a regular file"),
              std::string::npos)
        << play.Errors();
}

TEST(Tvkplay, PlaysAShowOnceThroughToTheDisplay) {
    TempDir dir;
    Simulator sim(dir);
    ASSERT_FALSE(sim.Port().empty());

    // The glyph table's "A" and "B" for the third item.
    tvk::GlyphTable table{};
    ASSERT_TRUE(tvk::LoadGlyphTable(table, TVK_FONTS_DIR "/chartable.tvk"));
    // The glyph of code c starts at (c - 1) * 6, as the table has no entry for code 0. "A" is 65
    // and "B" is 66, so this takes columns 384 to 395, twelve in all.
    ColumnImage text(table.begin() + ('A' - 1) * 6, table.begin() + ('B' - 1 + 1) * 6);

    // "/4H/" is the picture FF 81 FF.
    const std::string show = R"({"font": ")" TVK_FONTS_DIR R"(/chartable.tvk", "items": [
        {"data": "/4H/", "align": "center", "seconds": 1},
        {"data": "/4H/", "effect": "scroll", "speed": 10},
        {"text": "AB", "effect": "scroll-in", "align": "right", "speed": 5, "seconds": 0.5}
    ]})";
    ChildProcess play(
        {TVKPLAY_PATH, (dir.Write("show.json", show)).string(), "--port", sim.Port(), "--once"});
    ASSERT_EQ(ExitCode(play), 0) << play.Errors();
    sim.AwaitQuiet();

    const ColumnImage picture = {0xFF, 0x81, 0xFF};
    // Centred, the three columns start at (180 - 3) / 2 = 88, rounded down.
    std::vector<DisplayFrame> expected = {FrameWith(picture, 88)};
    // The scroll moves 10 columns a frame. At position 0 the picture is still beyond the right
    // edge and the frame is dark; at 180 it stands at column 0; at 190 all three columns would be
    // gone, so no such frame is sent.
    for (int position = 0; position <= 180; position += 10) {
        expected.push_back(FrameWith(picture, 180 - position));
    }
    // The text is 12 columns wide and its place at the right is column 168. Steps of 5 put it at
    // 180, 175 and 170; the next would be 165, past its place, so it stops at 168 instead.
    for (const int position : {0, 5, 10}) expected.push_back(FrameWith(text, 180 - position));
    expected.push_back(FrameWith(text, 168));

    const std::vector<LoggedFrame> logged = sim.Frames();
    std::vector<DisplayFrame> frames;
    for (const LoggedFrame& entry : logged) frames.push_back(entry.frame);
    EXPECT_EQ(Runs(frames), Runs(expected));

    // With fewer than two frames there is no span of time to divide by.
    ASSERT_GT(logged.size(), 1u);
    const double seconds = (logged.back().milliseconds - logged.front().milliseconds) / 1000.0;
    // N frames have N - 1 gaps between them: 9 frames over one second make 8.0 a second. The rate
    // is printed for the reader and not checked.
    std::printf("tvkplay sent %zu frames at %.2f frames a second (the line allows 8.0)\n",
                logged.size(), (logged.size() - 1) / seconds);
}

// Each item shows its `in` transition's name and goes out by the next one's, so that every
// transition plays both ways; tvkplay sends what the engine makes of the show, and each item
// stands at its place between its two transitions.
TEST(Tvkplay, PlaysEveryTransitionInAndOut) {
    TempDir dir;
    Simulator sim(dir);
    ASSERT_FALSE(sim.Port().empty());

    const auto all = tvk::show::Transitions();
    std::string items;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string in(tvk::show::TransitionName(all[i]));
        // The remainder wraps round, so the last item goes out by the first one's transition and
        // none is left without its way out.
        const std::string out(tvk::show::TransitionName(all[(i + 1) % all.size()]));
        const char* align = std::array{"left", "center", "right"}[i % 3];
        items += (i > 0 ? ",\n" : "") + std::string(R"({"text": ")") + in + R"(", "align": ")" +
                 align + R"(", "in": ")" + in + R"(", "out": ")" + out +
                 R"(", "in-seconds": 0.25, "out-seconds": 0.25, "seconds": 0.25})";
    }
    const std::string show =
        R"({"font": ")" TVK_FONTS_DIR R"(/chartable.tvk", "items": [)" + items + "]}";
    const auto showFile = dir.Write("show.json", show);
    ChildProcess play({TVKPLAY_PATH, showFile.string(), "--port", sim.Port(), "--once"});
    ASSERT_EQ(ExitCode(play), 0) << play.Errors();
    sim.AwaitQuiet();

    // The expected frames come from the very file that tvkplay was given, played by an engine in
    // this process with looping off to match --once. This holds only while the same show gives the
    // same frames each time it is played.
    const auto loaded = tvk::show::LoadShowFile(showFile);
    ASSERT_TRUE(loaded) << loaded.Message();
    tvk::show::ShowEngine engine(*loaded, tvktest::UtcTime);
    engine.SetLooping(false);
    const auto expected = Runs(tvktest::FakeLine().Play(engine, 100'000));

    std::vector<DisplayFrame> frames;
    for (const LoggedFrame& entry : sim.Frames()) frames.push_back(entry.frame);
    const auto runs = Runs(frames);
    EXPECT_EQ(runs, expected);

    // The search for each item starts where the one before was found, so the items must stand in
    // the order of the show and not merely appear somewhere.
    auto from = runs.begin();
    for (const auto& item : loaded->items) {
        const DisplayFrame standing =
            FrameWith(item.image, tvk::show::PlacedColumn(item.align, item.image.size()));
        from = std::find(from, runs.end(), standing);
        ASSERT_NE(from, runs.end()) << "item " << (&item - &loaded->items[0]) + 1;
    }
}

TEST(Tvkplay, ReloadsOnHangUpKeepsTheOldShowWhenTheNewIsBadAndClearsOnExit) {
    TempDir dir;
    Simulator sim(dir);
    ASSERT_FALSE(sim.Port().empty());
    const auto showFile = dir.Write("show.json", R"({"items": [{"data": "AQ=="}]})");
    ChildProcess play({TVKPLAY_PATH, showFile.string(), "--port", sim.Port(), "--clear-on-exit"});
    const DisplayFrame first = FrameWith({0x01}, 0);
    const DisplayFrame second = FrameWith({0x02}, 0);
    ASSERT_TRUE(sim.AwaitFrame([&](const DisplayFrame& f) { return f == first; }));
    // One line when it starts: what it plays, on which port.
    EXPECT_EQ(play.Errors(),
              "tvkplay: playing " + showFile.string() + " (1 item) on " + sim.Port() + "\n");

    // Shows that cannot be read or played, each sent with SIGHUP: the old show goes on, and
    // tvkplay says why. The number beyond a double once ended tvkplay by an exception.
    const std::string refusals[][2] = {
        {R"({"items": [{"data": "Ag==", "speed": 0}]})", "show.json: item 1: \"speed\""},
        {R"({"items": [{"data": "Ag==", "speed": 1e309}]})",
         "show.json: not valid JSON at line 1, column 43: number overflow"},
        {R"({"items": [{"data": "Ag==", "effect": "blink", "period": 1e-10}]})",
         "show.json: item 1: \"period\": must be a number of seconds from 0.05 to 86400"},
    };
    // Marks how much of standard error has been dealt with. Later searches start here, so an
    // earlier refusal cannot be taken for the answer to a new signal.
    std::size_t said = play.Errors().size();
    for (const auto& [show, why] : refusals) {
        dir.Write("show.json", show);
        play.Signal(SIGHUP);
        // Waits up to about 5 s for the refusal. If none comes, the loop just ends and the checks
        // below fail with whatever was said.
        for (int i = 0; i < 500 && play.Errors().find("old show", said) == std::string::npos; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        const std::string line = play.Errors().substr(said);
        EXPECT_EQ(line.find("tvkplay: " + why), 0u) << line;
        EXPECT_NE(line.find("(the old show goes on)\n"), std::string::npos) << line;
        said = play.Errors().size();
    }
    // A wait of no time gives a status only if the process has ended, so an empty result means
    // that tvkplay is still running.
    ASSERT_FALSE(play.Wait(0ms)) << "tvkplay ended: " << play.Errors();

    // The show file made a FIFO: refused at once, not waited on.
    std::filesystem::remove(showFile);
    ASSERT_EQ(mkfifo(showFile.c_str(), 0666), 0);
    play.Signal(SIGHUP);
    for (int i = 0; i < 500 && play.Errors().find("old show", said) == std::string::npos; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(play.Errors().find("not a regular file", said), std::string::npos)
        << play.Errors().substr(said);
    said = play.Errors().size();
    // The FIFO must go before the next write, since opening it for writing would block with no
    // reader at the other end.
    std::filesystem::remove(showFile);

    // Both items hold the same picture, so one frame to wait for is enough, while the message must
    // count two.
    dir.Write("show.json", R"({"items": [{"data": "Ag=="}, {"data": "Ag=="}]})");
    play.Signal(SIGHUP);
    ASSERT_TRUE(sim.AwaitFrame([&](const DisplayFrame& f) { return f == second; }));
    // And one line when a reload is taken.
    EXPECT_EQ(play.Errors().substr(said),
              "tvkplay: reloaded " + showFile.string() + " (2 items)\n");

    play.Signal(SIGTERM);
    // Exit code 0 shows that tvkplay handled the signal and ended by itself; killed by it, it
    // would give -1 here.
    EXPECT_EQ(ExitCode(play), 0) << play.Errors();
    sim.AwaitQuiet();
    const auto frames = sim.Frames();
    ASSERT_FALSE(frames.empty());
    // The dark frame that --clear-on-exit asks for has to be the last one sent.
    EXPECT_EQ(frames.back().frame, DisplayFrame{});
    // No frame may show anything else, such as a mixture of the old show and the new during a
    // reload.
    for (const LoggedFrame& logged : frames) {
        EXPECT_TRUE(logged.frame == first || logged.frame == second ||
                    logged.frame == DisplayFrame{});
    }
}

// A two-zone show with a value read from a file: the number stands at the right of its zone
// beside the other zone's picture, and follows the file as a script rewrites it.
TEST(Tvkplay, PlaysZonesWithAValueThatFollowsItsFile) {
    TempDir dir;
    Simulator sim(dir);
    ASSERT_FALSE(sim.Port().empty());
    // A glyph table where each character's six columns hold its code less one.
    std::string table;
    // Dividing by 6 gives six equal bytes for each character: "7" is code 55, and its columns at
    // 324 to 329 all hold 54. Any digit can then be told from its column value alone.
    for (int i = 0; i < 256 * 6; ++i) table += static_cast<char>(i / 6);
    dir.Write("codes.tvk", table);
    dir.Write("number.txt", "7\nthe rest is not read\n");
    const auto showFile = dir.Write("show.json", R"({
        "font": "codes.tvk",
        "values": {"n": {"file": "number.txt", "format": "%d"},
                   "usd": {"mqtt": "shop/usd", "missing": "-"}},
        "zones": [{"columns": [0, 59], "items": [{"text": "{n}", "align": "right"}]},
                  {"columns": [60, 179], "items": [{"data": "AQ==", "seconds": 5},
                                                   {"text": "{usd}", "seconds": 5}]}]})");
    ChildProcess play({TVKPLAY_PATH, showFile.string(), "--port", sim.Port()});
    // Builds the whole board for a number: "12" takes 12 columns and starts at 60 - 12 = 48, "7"
    // starts at 54. Column 60 is the other zone's picture, which takes turns with {usd} every 5 s,
    // so the frame matches only while the picture is up.
    const auto shown = [](std::string digits) {
        tvk::ColumnImage image;
        for (const char digit : digits)
            image.insert(image.end(), 6, static_cast<tvk::ColumnByte>(digit - 1));
        DisplayFrame frame = FrameWith(image, 60 - static_cast<int>(image.size()));
        frame[60] = 0x01;
        return frame;
    };
    EXPECT_TRUE(sim.AwaitFrame([&](const DisplayFrame& f) { return f == shown("7"); }));
    // The format %d has to turn 12.4 into 12. The new number is also wider, so it must be placed
    // again to end at column 59.
    dir.Write("number.txt", "12.4\n");
    EXPECT_TRUE(sim.AwaitFrame([&](const DisplayFrame& f) { return f == shown("12"); }));
    EXPECT_NE(play.Errors().find("(2 zones, 3 items)"), std::string::npos) << play.Errors();
    EXPECT_NE(play.Errors().find("value \"usd\" comes over MQTT"), std::string::npos)
        << play.Errors();
    // Without --once the show goes round for ever, so a signal has to end it.
    play.Signal(SIGTERM);
    EXPECT_EQ(ExitCode(play), 0) << play.Errors();
}

}  // namespace
