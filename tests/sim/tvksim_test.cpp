// The simulator as a program: started as a child process, fed through its pseudo-terminal with
// the real serial link, and stopped the way a user stops it.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "recorder.h"
#include "tvk/port.h"
#include "tvktest/child_process.h"
#include "tvktest/special_files.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tvk::DisplayFrame;
using tvktest::ChildProcess;
using tvktest::TempDir;

DisplayFrame PatternFrame(int seed) {
    DisplayFrame frame;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<tvk::ColumnByte>(seed * 31 + static_cast<int>(i) * 7);
    }
    return frame;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The frame part of a log line (after the time stamp).
std::string LoggedFrame(const std::string& line) {
    return line.substr(line.find(' ') + 1);
}

std::string ExpectedLogged(const DisplayFrame& frame) {
    const std::string line = tvksim::FrameLogLine(0, frame);
    return line.substr(2, line.size() - 3);
}

// Waits until the log holds `count` lines (the simulator reads at the wire's pace).
void AwaitLogLines(const std::filesystem::path& log, std::size_t count) {
    for (int i = 0; i < 300 && Lines(TempDir::Read(log)).size() < count; ++i) {
        std::this_thread::sleep_for(10ms);
    }
}

class Simulator {
  public:
    Simulator(const TempDir& dir, std::vector<std::string> extraArgs) : log_(dir / "frames.log") {
        std::vector<std::string> command = {TVKSIM_PATH, "--log", log_.string(), "--record",
                                            (dir / "stream.bin").string()};
        command.insert(command.end(), extraArgs.begin(), extraArgs.end());
        setenv("QT_QPA_PLATFORM", "offscreen", 0);  // the window needs no display
        process_.emplace(command);
        path_ = process_->FirstLine();
    }

    ChildProcess& Process() { return *process_; }
    const std::string& Path() const { return path_; }
    const std::filesystem::path& Log() const { return log_; }

    // Stops it as a user would; true when it ended cleanly.
    bool Stop(int signal = SIGTERM) {
        process_->Signal(signal);
        const auto status = process_->Wait(5s);
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }

  private:
    std::filesystem::path log_;
    std::optional<ChildProcess> process_;
    std::string path_;
};

TEST(Tvksim, RecordsTheFramesOfAKnownStream) {
    TempDir dir;
    const auto png = dir / "last.png";
    Simulator sim(dir, {"--headless", "--png", png.string()});
    ASSERT_FALSE(sim.Path().empty()) << sim.Process().Errors();

    const std::vector<DisplayFrame> frames = {PatternFrame(1), PatternFrame(2), PatternFrame(3)};
    {
        tvk::DisplayPort port = tvk::OpenDisplayPort(sim.Path(), tvk::PortBaudRate);
        ASSERT_TRUE(port.IsOpen());
        for (const auto& frame : frames) tvk::SendFrame(port, frame);
    }
    AwaitLogLines(sim.Log(), frames.size());
    ASSERT_TRUE(sim.Stop()) << sim.Process().Errors();

    const auto logged = Lines(TempDir::Read(sim.Log()));
    ASSERT_EQ(logged.size(), frames.size());
    std::string stream;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(LoggedFrame(logged[i]), ExpectedLogged(frames[i])) << "frame " << i;
        stream.append(frames[i].begin(), frames[i].end());
    }
    EXPECT_EQ(TempDir::Read(dir / "stream.bin"), stream);

    // The picture shows the last frame: column 0 of PatternFrame(3) is 93 = 0101'1101.
    const QImage picture(QString::fromStdString(png.string()));
    ASSERT_FALSE(picture.isNull());
    const int pitch = picture.width() / tvk::FrameColumns;
    ASSERT_EQ(picture.height(), pitch * tvk::DisplayRows);
    auto brightness = [&](int row) {
        return QColor(picture.pixel(pitch / 2, row * pitch + pitch / 2)).value();
    };
    for (int row = 0; row < tvk::DisplayRows; ++row) {
        const bool lit = tvk::IsLit(frames.back()[0], row);
        EXPECT_EQ(brightness(row) > 128, lit) << "row " << row;
    }
}

// A wall of three: each board its own line and log, the picture the three side by side.
TEST(Tvksim, AWallHasALineALogAndAPlaceInThePictureForEachBoard) {
    TempDir dir;
    const auto png = dir / "wall.png";
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ChildProcess sim({TVKSIM_PATH, "--wall", "3x1", "--log", (dir / "frames.log").string(), "--png",
                      png.string(), "--stats"});
    const std::vector<std::string> paths = sim.FirstLines(3);
    ASSERT_EQ(paths.size(), 3u) << sim.Errors();
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_NE(paths[1], paths[2]);

    // Board 1 all dark but its first column, board 2 all lit, board 3 a pattern.
    DisplayFrame first{};
    first[0] = 0xFF;
    DisplayFrame lit;
    lit.fill(0xFF);
    const std::vector<DisplayFrame> frames = {first, lit, PatternFrame(3)};
    for (std::size_t place = 0; place < 3; ++place) {
        tvk::DisplayPort port = tvk::OpenDisplayPort(paths[place], tvk::PortBaudRate);
        ASSERT_TRUE(port.IsOpen());
        tvk::SendFrame(port, frames[place]);
    }
    for (int place = 1; place <= 3; ++place) {
        const auto log = dir / ("frames-" + std::to_string(place) + ".log");
        AwaitLogLines(log, 1);
        const auto logged = Lines(TempDir::Read(log));
        ASSERT_EQ(logged.size(), 1u) << "board " << place;
        EXPECT_EQ(LoggedFrame(logged[0]), ExpectedLogged(frames[place - 1])) << "board " << place;
    }
    sim.Signal(SIGTERM);
    const auto status = sim.Wait(5s);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << sim.Errors();
    for (int place = 1; place <= 3; ++place) {
        EXPECT_NE(sim.Errors().find("tvksim: board " + std::to_string(place) + ": 1 frames"),
                  std::string::npos)
            << sim.Errors();
    }

    // Three boards and two gaps of one light each.
    const QImage picture(QString::fromStdString(png.string()));
    ASSERT_FALSE(picture.isNull());
    const int pitch = picture.height() / tvk::DisplayRows;
    ASSERT_EQ(picture.width(), pitch * (3 * tvk::FrameColumns + 2));
    auto lit_at = [&](int place, int column, int row) {
        const int left = place * pitch * (tvk::FrameColumns + 1);
        return QColor(picture.pixel(left + column * pitch + pitch / 2, row * pitch + pitch / 2))
                   .value() > 128;
    };
    EXPECT_TRUE(lit_at(0, 0, 3));
    EXPECT_FALSE(lit_at(0, 1, 3));
    EXPECT_TRUE(lit_at(1, 0, 0));
    EXPECT_TRUE(lit_at(1, tvk::FrameColumns - 1, 7));
    for (int row = 0; row < tvk::DisplayRows; ++row) {
        EXPECT_EQ(lit_at(2, 0, row), tvk::IsLit(frames[2][0], row)) << "row " << row;
    }
}

// A log on a full disk: said once on standard error, and the exit status tells of it.
TEST(Tvksim, AFailedLogWriteIsReportedOnceAndEndsInFailure) {
    TempDir dir;
    if (!tvktest::MakeDeviceLike(dir / "frames.log", "/dev/full")) GTEST_SKIP() << "cannot mknod";
    Simulator sim(dir, {"--headless"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Process().Errors();
    {
        tvk::DisplayPort port = tvk::OpenDisplayPort(sim.Path(), tvk::PortBaudRate);
        ASSERT_TRUE(port.IsOpen());
        for (int i = 0; i < 2; ++i) tvk::SendFrame(port, PatternFrame(i));
    }
    for (int i = 0; i < 300 && sim.Process().Errors().empty(); ++i)
        std::this_thread::sleep_for(10ms);

    EXPECT_FALSE(sim.Stop());
    const auto status = sim.Process().Wait(0ms);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    const std::string errors = sim.Process().Errors();
    EXPECT_NE(errors.find("cannot write " + (dir / "frames.log").string()), std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("cannot write"), errors.rfind("cannot write")) << "said more than once";
    EXPECT_TRUE(tvktest::IsCharacterDevice(dir / "frames.log"));
}

TEST(Tvksim, DropsAHalfFrameAfterASilenceAndReadsTheNextWhole) {
    TempDir dir;
    Simulator sim(dir, {"--headless", "--stats"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Process().Errors();

    const DisplayFrame whole = PatternFrame(5);
    {
        tvk::DisplayPort port = tvk::OpenDisplayPort(sim.Path(), tvk::PortBaudRate);
        ASSERT_TRUE(port.IsOpen());
        for (int i = 0; i < tvk::FrameColumns / 2; ++i) tvk::SendByte(port, 0xFF);
        std::this_thread::sleep_for(
            300ms);  // well past the 60 ms gap and the half frame's wire time
        tvk::SendFrame(port, whole);
    }
    AwaitLogLines(sim.Log(), 1);
    std::this_thread::sleep_for(100ms);  // room for a wrong second frame to show up
    ASSERT_TRUE(sim.Stop()) << sim.Process().Errors();

    const auto logged = Lines(TempDir::Read(sim.Log()));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(LoggedFrame(logged[0]), ExpectedLogged(whole));
    EXPECT_EQ(TempDir::Read(dir / "stream.bin").size(), 270u);
    // The half frame was dropped (twice over, should this test be held up mid-way).
    const std::string errors = sim.Process().Errors();
    EXPECT_NE(errors.find("tvksim: 1 frames, "), std::string::npos) << errors;
    EXPECT_EQ(errors.find(", 0 dropped, "), std::string::npos) << errors;
}

// A frame written to the line at once is taken no sooner than the wire would carry it: 180
// bytes at 14400 baud take 125 ms, counted from the moment they were written. Each round starts
// on an idle line, and the log is looked at often so that a frame logged early is seen early.
TEST(Tvksim, TakesAFrameWrittenAtOnceNoFasterThanTheWire) {
    TempDir dir;
    Simulator sim(dir, {"--headless"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Process().Errors();
    tvk::DisplayPort port = tvk::OpenDisplayPort(sim.Path(), tvk::PortBaudRate);
    ASSERT_TRUE(port.IsOpen());
    const auto wireTime = tvk::LineClock(tvk::PortBaudRate).WireTime(tvk::FrameColumns);

    for (std::size_t round = 1; round <= 4; ++round) {
        const DisplayFrame frame = PatternFrame(static_cast<int>(round));
        const auto written = std::chrono::steady_clock::now();
        ASSERT_EQ(write(port.Handle(), frame.data(), frame.size()),
                  static_cast<ssize_t>(frame.size()));
        auto took = std::chrono::steady_clock::now() - written;
        while (Lines(TempDir::Read(sim.Log())).size() < round && took < 5s) {
            std::this_thread::sleep_for(1ms);
            took = std::chrono::steady_clock::now() - written;
        }
        ASSERT_EQ(Lines(TempDir::Read(sim.Log())).size(), round) << "never logged";
        EXPECT_GE(took, wireTime) << "round " << round << ": logged after "
                                  << std::chrono::duration<double, std::milli>(took).count()
                                  << " ms";
    }
    ASSERT_TRUE(sim.Stop()) << sim.Process().Errors();
}

// A serial device stands in here as the port side of a pseudo-terminal; the test writes the
// stream into its other side, XON and XOFF bytes included.
TEST(Tvksim, ListensOnAnExistingDevice) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string device = ptsname(master);
    TempDir dir;
    Simulator sim(dir, {"--headless", "--device", device});
    ASSERT_EQ(sim.Path(), device) << sim.Process().Errors();

    DisplayFrame frame = PatternFrame(9);
    frame[0] = 0x13;  // XOFF
    frame[1] = 0x11;  // XON
    ASSERT_EQ(write(master, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    AwaitLogLines(sim.Log(), 1);
    ASSERT_TRUE(sim.Stop()) << sim.Process().Errors();
    close(master);

    const auto logged = Lines(TempDir::Read(sim.Log()));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(LoggedFrame(logged[0]), ExpectedLogged(frame));
}

// A device that cannot be listened on is refused with the reason.
TEST(Tvksim, SaysWhyADeviceCannotBeOpened) {
    TempDir dir;
    const auto file = dir.Write("plain-file", "");
    const std::pair<std::string, std::string> cases[] = {
        {(dir / "ttyGone").string(), "no such device"},
        {file.string(), "not a serial port"},
    };
    for (const auto& [device, reason] : cases) {
        ChildProcess sim({TVKSIM_PATH, "--headless", "--device", device});
        const std::optional<int> status = sim.Wait(std::chrono::seconds(10));
        ASSERT_TRUE(status.has_value()) << device;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << device;
        EXPECT_NE(sim.Errors().find(device + ": " + reason), std::string::npos) << sim.Errors();
    }
}

struct ViewCase {
    friend void PrintTo(const ViewCase& param, std::ostream* out) { *out << param.name; }

    const char* name;
    std::vector<std::string> args;
    int signal;
};

class TvksimView : public testing::TestWithParam<ViewCase> {};

TEST_P(TvksimView, ShowsFramesAndEndsCleanlyRemovingItsLink) {
    TempDir dir;
    const auto link = dir / "display";
    std::vector<std::string> args = GetParam().args;
    args.insert(args.end(), {"--link", link.string()});
    Simulator sim(dir, args);
    ASSERT_FALSE(sim.Path().empty()) << sim.Process().Errors();
    ASSERT_EQ(std::filesystem::read_symlink(link), sim.Path());

    DisplayFrame frame{};
    frame[0] = 0xFF;  // a lit first column
    {
        tvk::DisplayPort port = tvk::OpenDisplayPort(link.string(), tvk::PortBaudRate);
        ASSERT_TRUE(port.IsOpen());
        tvk::SendFrame(port, frame);
    }
    AwaitLogLines(sim.Log(), 1);
    ASSERT_TRUE(sim.Stop(GetParam().signal)) << sim.Process().Errors();

    EXPECT_EQ(Lines(TempDir::Read(sim.Log())).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    if (GetParam().args.front() == "--term") {
        // The first cell has both dots of its left column lit in both lines: U+2847 is E2 A1 87.
        EXPECT_NE(sim.Process().Output().find("\xE2\xA1\x87"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Views, TvksimView,
                         testing::Values(ViewCase{"HeadlessOnTerm", {"--headless"}, SIGTERM},
                                         ViewCase{"TerminalOnInterrupt", {"--term"}, SIGINT},
                                         ViewCase{"WindowOnTerm", {"--gap", "60"}, SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
