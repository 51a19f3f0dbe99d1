// A board's sign on a made-up clock: when its loop sends a frame, how long it rests, what it does
// with a stalled line and with a port that goes away and comes back, and when an order's first
// frame goes. The made-up line takes a frame's wire time for each frame it takes, as a port does,
// and a rest moves the clock on to its end at once, unless something wakes it first.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tvkagent/sign.h"
#include "tvkshow/player.h"
#include "tvkshow/show_file.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using tvk::DisplayFrame;
using tvk::SendStatus;
using tvk::show::LineFrameTime;

const std::string Font = R"("font": ")" TVK_FONTS_DIR R"(/chartable.tvk")";
const std::string StillShow = R"({"items": [{"data": "AQ=="}]})";
const std::string OtherStill = R"({"items": [{"data": "Ag=="}]})";
const std::string ClockShow = "{" + Font + R"(, "items": [{"clock": "HH:MM:SS"}]})";
const std::string RunningLine =
    R"({"items": [{"data": "/4H/", "effect": "scroll", "repeat": 1000}]})";
// Two pictures, two and a half seconds each.
const std::string TwoPictures =
    R"({"items": [{"data": "AQ==", "seconds": 2.5}, {"data": "Ag==", "seconds": 2.5}]})";

tvk::show::Show ShowOf(const std::string& json) {
    tvk::show::ShowLoad load = tvk::show::ParseShow(json, "sign.json");
    EXPECT_TRUE(load) << load.Message();
    return load ? std::move(*load) : tvk::show::Show{};
}

DisplayFrame OneColumn(tvk::ColumnByte column) {
    DisplayFrame frame{};
    frame[0] = column;
    return frame;
}

long long Ms(nanoseconds time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
}

// The made-up clock, line and port, and what the sign did with them. The loop's thread alone
// moves the clock and fills the records until the clock reaches `end`; it then waits for
// something to wake the sign, and the test may read the records (AwaitEnd).
class MadeUpBoard {
  public:
    struct Frame {
        DisplayFrame frame;
        nanoseconds at;
    };

    // Sends that take nothing in [from, to), returning at once, as a port's do after a stall.
    std::pair<nanoseconds, nanoseconds> stalled{-1ns, -1ns};
    // The device is gone in [from, to): the line is found gone, and the port does not open.
    std::pair<nanoseconds, nanoseconds> away{-1ns, -1ns};
    // Called on the loop's thread after each frame taken whole, with how many have been.
    std::function<void(std::size_t)> afterFrame = [](std::size_t) {};

    nanoseconds now{};
    nanoseconds end{};
    std::vector<Frame> frames;                               // taken whole
    std::vector<nanoseconds> tries;                          // every send, whole or not
    std::vector<nanoseconds> opens;                          // every try to open the port
    std::vector<std::pair<nanoseconds, nanoseconds>> rests;  // every rest asked for: from, until

    tvk::agent::Sign::Seams Seams() {
        tvk::agent::Sign::Seams seams;
        seams.steady = [this] { return tvk::agent::Sign::SteadyClock::time_point(now); };
        // Midnight, some day in 2019.
        seams.wall = [this] {
            return tvk::show::TimePoint(std::chrono::hours(24 * 365 * 50) + now);
        };
        seams.wait = [this](std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                            nanoseconds time, const std::function<bool()>& woken) {
            rests.emplace_back(now, now + time);
            if (woken()) return;
            if (now + time <= end) {
                now += std::max(time, nanoseconds::zero());
                return;
            }
            {
                std::lock_guard ended(mutex_);
                atEnd_ = true;
            }
            ended_.notify_all();
            wake.wait(lock, woken);
            std::lock_guard ended(mutex_);
            atEnd_ = false;
        };
        seams.open = [this]() -> tvk::Result<std::unique_ptr<tvk::PortLine>, tvk::PortError> {
            opens.push_back(now);
            if (In(away))
                return tvk::Failure<tvk::PortError>{tvk::PortError::NotFound, "no such device"};
            return std::unique_ptr<tvk::PortLine>(std::make_unique<Line>(*this));
        };
        return seams;
    }

    // Waits until the loop has reached `end` and rests; false after a (real) minute.
    bool AwaitEnd() {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, 60s, [this] { return atEnd_; });
    }

    std::vector<long long> FrameGaps() const {
        std::vector<long long> gaps;
        for (std::size_t i = 1; i < frames.size(); ++i) {
            gaps.push_back(Ms(frames[i].at - frames[i - 1].at));
        }
        return gaps;
    }

  private:
    class Line : public tvk::PortLine {
      public:
        explicit Line(MadeUpBoard& board) : board_(board) {}
        SendStatus Send(const DisplayFrame& frame) override { return SendHolding(frame, {}); }
        SendStatus SendHolding(const DisplayFrame& frame,
                               const std::function<void()>& beforeLastByte) override {
            // The made-up time is up: the loop rests, and waits for what the test does next.
            if (board_.now >= board_.end) return SendStatus::Stalled;
            board_.tries.push_back(board_.now);
            if (Gone()) return SendStatus::NoLine;
            if (board_.In(board_.stalled)) return SendStatus::Stalled;
            if (beforeLastByte) beforeLastByte();
            board_.frames.push_back({frame, board_.now});
            board_.now += LineFrameTime;
            board_.afterFrame(board_.frames.size());
            return SendStatus::Sent;
        }
        bool Gone() const override { return board_.In(board_.away); }

      private:
        MadeUpBoard& board_;
    };

    bool In(std::pair<nanoseconds, nanoseconds> range) const {
        return now >= range.first && now < range.second;
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    bool atEnd_ = false;
};

// A sign over a made-up board, playing `show` until the board's clock reaches `end`.
struct SignOnABoard {
    SignOnABoard(const std::string& show, nanoseconds end, std::chrono::seconds refresh,
                 const std::function<void(MadeUpBoard&)>& setUp = {}) {
        board.end = end;
        if (setUp) setUp(board);
        tvk::agent::Sign::Outputs outputs;
        outputs.statusChanged = [this] {
            // On the loop's thread but for SetError, which these tests do not call.
            const std::string port = sign->Status().port;
            if (ports.empty() || ports.back() != port) ports.push_back(port);
        };
        sign = std::make_unique<tvk::agent::Sign>("made-up", ShowOf(show), outputs, refresh,
                                                  board.Seams());
    }
    ~SignOnABoard() { sign->Stop(); }

    MadeUpBoard board;
    std::vector<std::string> ports;  // the port's states as the status said them, in turn
    std::unique_ptr<tvk::agent::Sign> sign;
};

TEST(SignLoop, SendsAFrameOnlyWhenThePictureChangesOrTheRefreshIsDue) {
    struct Case {
        const char* name;
        std::string show;
        std::chrono::seconds refresh;
        std::vector<long long> gaps;  // between the frames taken, in ms
    };
    const long long wire = Ms(LineFrameTime);
    const Case cases[] = {
        {"a still picture, again each refresh", StillShow, 30s, {30000, 30000, 30000}},
        {"a still picture, refresh never", StillShow, 0s, {}},
        {"a clock, once a second", ClockShow, 30s, std::vector<long long>(94, 1000)},
        {"a running line, back to back", RunningLine, 30s,
         std::vector<long long>(95 * 8 - 1, wire)},
        {"two pictures, each when it comes", TwoPictures, 30s, std::vector<long long>(37, 2500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignOnABoard on(c.show, 95s, c.refresh);
        on.sign->Start();
        ASSERT_TRUE(on.board.AwaitEnd());
        EXPECT_EQ(on.board.FrameGaps(), c.gaps) << on.board.FrameGaps().size() << " gaps";
    }
}

// What the agent costs an idle machine: a resting line wakes the loop once a second (to find a
// vanished line), and for the frames it sends, no more.
TEST(SignLoop, ARestingLineWakesTheLoopOnceASecond) {
    for (const std::string& show : {StillShow, TwoPictures}) {
        SCOPED_TRACE(show);
        SignOnABoard on(show, 60s, 30s);
        on.sign->Start();
        ASSERT_TRUE(on.board.AwaitEnd());
        EXPECT_LE(on.board.rests.size(), 60 + on.board.frames.size() + 1);
        for (const auto& [from, until] : on.board.rests) {
            EXPECT_LE(until - from, tvk::show::LongestRest) << Ms(from);
        }
    }
}

// A line that takes nothing is tried again a frame's time later, not at once and not after a
// rest; the frame goes once it moves.
TEST(SignLoop, AStalledLineIsTriedAgainAFrameTimeLater) {
    SignOnABoard on(StillShow, 10s, 30s, [](MadeUpBoard& board) { board.stalled = {0s, 2s}; });
    on.sign->Start();
    ASSERT_TRUE(on.board.AwaitEnd());
    const auto& tries = on.board.tries;
    ASSERT_EQ(tries.size(), 17u);  // 16 in the stall's two seconds, then the frame
    for (std::size_t i = 1; i < tries.size(); ++i)
        EXPECT_EQ(tries[i] - tries[i - 1], LineFrameTime);
    ASSERT_EQ(on.board.frames.size(), 1u);
    EXPECT_EQ(on.board.frames[0].at, 2s);
}

// Unplugged at 10 s and back at 15 s: the status says the line has gone within a second, then
// why the port does not open, tried every two seconds; once it opens, the board gets its picture
// again at once, whatever the refresh.
TEST(SignLoop, APortThatGoesAwayIsOpenedAgainAndGetsItsPictureAtOnce) {
    SignOnABoard on(StillShow, 30s, 0s, [](MadeUpBoard& board) { board.away = {10s, 15s}; });
    on.sign->Start();
    ASSERT_TRUE(on.board.AwaitEnd());
    on.sign->Stop();
    EXPECT_EQ(on.ports,
              (std::vector<std::string>{"open", "the line has gone", "no such device", "open"}));
    const auto& opens = on.board.opens;
    ASSERT_GE(opens.size(), 4u);
    EXPECT_EQ(opens.front(), 0s);
    EXPECT_GE(opens[1], 12s);  // the first try two seconds after the line was found gone
    EXPECT_LE(opens[1], 13s);
    for (std::size_t i = 2; i < opens.size(); ++i) {
        EXPECT_GE(opens[i] - opens[i - 1], tvk::agent::Sign::PortRetry);
        EXPECT_LE(opens[i] - opens[i - 1],
                  tvk::agent::Sign::PortRetry + tvk::agent::Sign::AwayLook);
    }
    ASSERT_EQ(on.board.frames.size(), 2u);
    EXPECT_EQ(on.board.frames[0].at, 0s);
    EXPECT_EQ(on.board.frames[1].at, opens.back());
    EXPECT_GE(opens.back(), 15s);
    EXPECT_EQ(on.board.frames[1].frame, on.board.frames[0].frame);
}

// An order given while a frame goes out has its frame next, a frame's time later; one given
// while the line rests has its frame at once.
TEST(SignLoop, AnOrderHasItsFrameNextWithoutWaitingForTheRest) {
    tvk::agent::Sign* signOfBoard = nullptr;
    SignOnABoard on(RunningLine, 2s, 30s, [&](MadeUpBoard& board) {
        board.afterFrame = [&](std::size_t frames) {
            if (frames == 3) {
                ASSERT_TRUE(signOfBoard->Submit(tvk::agent::ShowOrder{ShowOf(StillShow), ""}));
            }
        };
    });
    signOfBoard = on.sign.get();
    on.sign->Start();
    ASSERT_TRUE(on.board.AwaitEnd());
    ASSERT_EQ(on.board.frames.size(), 4u) << "the still picture once, after three of the line";
    EXPECT_EQ(on.board.frames[3].frame, OneColumn(0x01));
    EXPECT_EQ(on.board.frames[3].at, 3 * LineFrameTime);

    // The line now rests past the end of the made-up time; the order wakes it.
    const nanoseconds restingAt = on.board.now;
    ASSERT_TRUE(on.sign->Submit(tvk::agent::ShowOrder{ShowOf(OtherStill), ""}));
    ASSERT_TRUE(on.board.AwaitEnd());
    // AwaitEnd may have seen the rest the order ended: wait for the frame it brings.
    ASSERT_TRUE(on.sign->AwaitOrdersApplied(60s));
    on.sign->Stop();
    ASSERT_EQ(on.board.frames.size(), 5u);
    EXPECT_EQ(on.board.frames[4].frame, OneColumn(0x02));
    EXPECT_EQ(on.board.frames[4].at, restingAt);
}

// A live frame has the board from the next frame on, for LiveHold; then the show comes back.
TEST(SignLoop, ALiveFrameHoldsTheBoardForItsTimeAndThenTheShowComesBack) {
    tvk::agent::Sign* signOfBoard = nullptr;
    SignOnABoard on(StillShow, 10s, 30s, [&](MadeUpBoard& board) {
        board.afterFrame = [&](std::size_t frames) {
            if (frames == 1) signOfBoard->ShowLive(OneColumn(0x7E));
        };
    });
    signOfBoard = on.sign.get();
    on.sign->Start();
    ASSERT_TRUE(on.board.AwaitEnd());
    on.sign->Stop();
    ASSERT_EQ(on.board.frames.size(), 3u);
    EXPECT_EQ(on.board.frames[1].frame, OneColumn(0x7E));
    EXPECT_EQ(on.board.frames[1].at, LineFrameTime);
    EXPECT_EQ(on.board.frames[2].frame, on.board.frames[0].frame);
    EXPECT_EQ(on.board.frames[2].at, LineFrameTime + tvk::agent::Sign::LiveHold);
}

}  // namespace
