// What of the sign's status is told as a change (and so published as the board's state at once)
// and what only goes with the next change: the board is a pseudo-terminal.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "tvkagent/orders.h"
#include "tvkagent/sign.h"
#include "tvktest/agent_rig.h"
#include "tvktest/pseudo_terminal.h"

namespace {

using agenttest::Eventually;
using tvk::agent::Sign;

class SignStatusTest : public ::testing::Test {
  protected:
    // The sign on the line, playing `showJson`, once it has said its port is open.
    void Start(const std::string& showJson) {
        tvk::agent::OrderRead read = reader.ReadShow(showJson);
        ASSERT_TRUE(read) << read.Message();
        sign = std::make_unique<tvk::agent::Sign>(
            line.PortName(), std::move(std::get<tvk::agent::ShowOrder>(*read).show),
            tvk::agent::Sign::Outputs{{}, [this] { Told(); }, {}}, std::chrono::seconds(0));
        sign->Start();
        ASSERT_TRUE(Eventually([this] { return sign->Status().port == "open"; }));
    }
    void Told() {
        toldLive = sign->Status().live;
        ++told;
    }
    void TearDown() override {
        if (sign) sign->Stop();
    }

    // Frames sent so far, the line drained meanwhile.
    std::uint64_t FramesSent() {
        line.Collect(std::chrono::milliseconds(1));
        return sign->Status().frames;
    }

    tvktest::PseudoTerminal line;
    tvk::agent::OrderReader reader{TVK_FONTS_DIR "/chartable.tvk"};
    std::unique_ptr<tvk::agent::Sign> sign;
    std::atomic<int> told{0};
    std::atomic<bool> toldLive{false};  // as the last change told had it
};

// Every frame sent moves the frame count and the line's share busy: a running line would
// publish the state at the line's pace if those were changes.
TEST_F(SignStatusTest, FramesSentAreNoChangeToTell) {
    Start(R"({"items": [{"text": "A"}]})");
    tvk::DisplayFrame frame{};
    frame[0] = 1;
    sign->ShowLive(frame);
    ASSERT_TRUE(Eventually([this] { return toldLive && FramesSent() > 0; }));
    const int toldOnceLive = told;
    const std::uint64_t framesThen = FramesSent();
    for (unsigned char column = 2; column < 12; ++column) {
        frame[0] = column;
        sign->ShowLive(frame);
        ASSERT_TRUE(Eventually([&] { return FramesSent() > framesThen + (column - 2); }));
    }
    EXPECT_GT(sign->Status().lineBusy, 0);
    EXPECT_EQ(told.load(), toldOnceLive);
}

// A value that arrives changes what the state says of it (its text, its age): told at once,
// also when the board's picture stays the same.
TEST_F(SignStatusTest, AValueThatArrivesIsToldEvenWhenThePictureStays) {
    Start(R"({"values": {"v": {"mqtt": "home/v"}}, "items": [{"text": "{v}"}]})");
    ASSERT_TRUE(Eventually([this] { return FramesSent() > 0; }));
    const int before = told;
    sign->TakeValue("home/v", "21");
    ASSERT_TRUE(Eventually([this] { return sign->Status().values.Received("v") != nullptr; }));
    EXPECT_TRUE(Eventually([&] { return told.load() > before; }));
    const int afterFirst = told;
    // Again with the same text, and the same picture: the value's age starts over, which the
    // state says.
    sign->TakeValue("home/v", "21");
    EXPECT_TRUE(Eventually([&] { return told.load() > afterFirst; }));
}

}  // namespace
