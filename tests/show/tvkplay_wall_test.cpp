// tvkplay on a wall of three simulated boards side by side (tvksim --wall 3x1): each board's
// log holds its slice of the same canvas frames, and a show whose canvas the ports do not make
// is refused.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tvk/display.h"
#include "tvkshow/canvas.h"
#include "tvkshow/engine.h"
#include "tvkshow/show_file.h"
#include "tvktest/child_process.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tvk::DisplayFrame;
using tvktest::ChildProcess;
using tvktest::TempDir;

// A tvksim log's frames, one a line: milliseconds, then 360 hex digits.
std::vector<DisplayFrame> LoggedFrames(const std::filesystem::path& log) {
    std::vector<DisplayFrame> frames;
    std::istringstream in(std::filesystem::exists(log) ? TempDir::Read(log) : std::string());
    for (std::string line; std::getline(in, line);) {
        const std::string hex = line.substr(line.find(' ') + 1);
        if (hex.size() < 2 * tvk::FrameColumns) continue;
        DisplayFrame frame{};
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = static_cast<tvk::ColumnByte>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        }
        frames.push_back(frame);
    }
    return frames;
}

// The frames with each run of equal frames made one.
std::vector<DisplayFrame> Runs(const std::vector<DisplayFrame>& frames) {
    std::vector<DisplayFrame> runs;
    for (const DisplayFrame& frame : frames) {
        if (runs.empty() || runs.back() != frame) runs.push_back(frame);
    }
    return runs;
}

class Wall {
  public:
    explicit Wall(const TempDir& dir) : log_(dir / "wall.log") {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        process_.emplace(std::vector<std::string>{TVKSIM_PATH, "--wall", "3x1", "--headless",
                                                  "--log", log_.string()});
        ports_ = process_->FirstLines(3);
    }
    ~Wall() {
        process_->Signal(SIGTERM);
        process_->Wait(5s);
    }
    const std::vector<std::string>& Ports() const { return ports_; }
    std::vector<DisplayFrame> Frames(int place) const {
        return LoggedFrames(log_.parent_path() / ("wall-" + std::to_string(place) + ".log"));
    }
    // Waits until no board's log grows for a while: the last frame has arrived everywhere.
    void AwaitQuiet() const {
        std::size_t seen = 0;
        for (int i = 0; i < 100; ++i) {
            std::size_t now = 0;
            for (int place = 1; place <= 3; ++place) now += Frames(place).size();
            if (now == seen && now > 0) return;
            seen = now;
            std::this_thread::sleep_for(300ms);
        }
    }

  private:
    std::filesystem::path log_;
    std::optional<ChildProcess> process_;
    std::vector<std::string> ports_;
};

int ExitCode(ChildProcess& process) {
    const auto status = process.Wait(60s);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// A picture across both seams, then a running line over the canvas: each board's frames are its
// slices of the engine's canvas frames, in the same order.
TEST(TvkplayWall, EachBoardShowsItsSliceOfTheSameCanvasFrames) {
    TempDir dir;
    Wall wall(dir);
    ASSERT_EQ(wall.Ports().size(), 3u);
    const std::string show = R"({"canvas": {"columns": 540, "rows": 8}, "items": [
        {"data": "/4H/gf+B/4H/gf+B/4H/gf+B/4H/gf+B/4H/gf+B/4H/gf+B/4H/gf+B/4H/gf+B/4H/gf+B/4H/",
         "align": "center", "seconds": 0.5},
        {"data": "/4H/gf+B/4H/", "effect": "scroll", "speed": 10}
    ]})";
    const std::filesystem::path path = dir.Write("wall.json", show);
    ChildProcess play({TVKPLAY_PATH, path.string(), "--port", wall.Ports()[0], "--port",
                       wall.Ports()[1], "--port", wall.Ports()[2], "--once"});
    ASSERT_EQ(ExitCode(play), 0) << play.Errors();
    EXPECT_NE(play.Errors().find("a wall of 3 boards"), std::string::npos) << play.Errors();
    wall.AwaitQuiet();

    // What the engine makes of the show, canvas frame by canvas frame.
    auto loaded = tvk::show::LoadShowFile(path);
    ASSERT_TRUE(loaded) << loaded.Message();
    tvk::show::ShowEngine engine(std::move(*loaded));
    engine.SetLooping(false);
    std::vector<tvk::show::CanvasFrame> canvas;
    auto now = std::chrono::system_clock::now();
    for (int i = 0; i < 1000; ++i, now += tvk::show::LineFrameTime) {
        auto frame = engine.NextCanvas(now);
        if (engine.Finished()) break;
        if (canvas.empty() || canvas.back() != frame) canvas.push_back(std::move(frame));
    }
    for (int place = 1; place <= 3; ++place) {
        std::vector<DisplayFrame> expected;
        for (const auto& frame : canvas) {
            expected.push_back(tvk::show::BoardSlice(frame, static_cast<std::size_t>(place - 1)));
        }
        EXPECT_EQ(Runs(wall.Frames(place)), Runs(expected)) << "board " << place;
    }
}

TEST(TvkplayWall, RefusesACanvasThePortsDoNotMake) {
    TempDir dir;
    Wall wall(dir);
    ASSERT_EQ(wall.Ports().size(), 3u);
    const std::filesystem::path path =
        dir.Write("wall.json", R"({"canvas": {"columns": 540}, "items": [{"data": "/4H/"}]})");
    ChildProcess play({TVKPLAY_PATH, path.string(), "--port", wall.Ports()[0], "--port",
                       wall.Ports()[1], "--once"});
    EXPECT_EQ(ExitCode(play), 2);
    EXPECT_NE(play.Errors().find("the show's canvas is 540 columns wide, but 2 ports make 360"),
              std::string::npos)
        << play.Errors();
    EXPECT_TRUE(wall.Frames(1).empty());
}

}  // namespace
