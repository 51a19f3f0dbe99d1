// The player sends a frame only when the picture changes, or when the keep-alive time has
// passed: played on a made-up clock against a sink that takes a frame's wire time, as a port does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvkshow/player.h"
#include "tvkshow/show_file.h"

namespace {

using namespace std::chrono_literals;
using tvk::show::LineFrameTime;
using tvk::show::TimePoint;

// A line on a made-up clock: each frame takes its wire time, and resting moves the clock on.
class MadeUpLine : public tvk::FrameSink {
  public:
    tvk::SendStatus Send(const tvk::DisplayFrame&) override {
        sentAt.push_back(now);
        now += LineFrameTime;
        return tvk::SendStatus::Sent;
    }

    // Plays `showJson` for `time` of the made-up clock with the given keep-alive time; the gaps
    // between the frames sent, in milliseconds.
    std::vector<long long> Play(const std::string& showJson, std::chrono::seconds time,
                                std::chrono::seconds refresh) {
        tvk::show::ShowLoad load = tvk::show::ParseShow(showJson, "player.json");
        EXPECT_TRUE(load) << load.Message();
        tvk::show::ShowEngine engine(std::move(*load));
        const TimePoint end = now + time;
        tvk::show::PlayerHooks hooks;
        hooks.clock = [this] { return now; };
        hooks.goOn = [this, end] { return now < end; };
        hooks.rest = [this](TimePoint until) { now = std::max(now, until); };
        hooks.refresh = refresh;
        tvk::show::Play(engine, *this, hooks);
        std::vector<long long> gaps;
        for (std::size_t i = 1; i < sentAt.size(); ++i) {
            gaps.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(sentAt[i] - sentAt[i - 1])
                    .count());
        }
        return gaps;
    }

    TimePoint now = TimePoint(std::chrono::hours(24 * 365 * 50));  // midnight, some day in 2019
    std::vector<TimePoint> sentAt;
};

const std::string Font = R"("font": ")" TVK_FONTS_DIR R"(/chartable.tvk")";

TEST(Player, SendsAFrameOnlyWhenThePictureChangesOrTheKeepAliveIsDue) {
    struct Case {
        const char* name;
        std::string show;
        std::chrono::seconds refresh;
        std::vector<long long> gaps;  // between frames sent, in ms; -1: any
    };
    const long long wire = LineFrameTime.count();
    const Case cases[] = {
        {"a still picture, again each refresh",
         R"({"items": [{"data": "AQ=="}]})",
         30s,
         {30000, 30000, 30000}},
        {"a still picture, refresh never", R"({"items": [{"data": "AQ=="}]})", 0s, {}},
        {"a clock, once a second", "{" + Font + R"(, "items": [{"clock": "HH:MM:SS"}]})", 30s,
         std::vector<long long>(94, 1000)},
        {"a running line, back to back",
         R"({"items": [{"data": "/4H/", "effect": "scroll", "repeat": 1000}]})", 30s,
         std::vector<long long>(95 * 8 - 1, wire)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MadeUpLine line;
        EXPECT_EQ(line.Play(c.show, 95s, c.refresh), c.gaps);
    }
}

}  // namespace
