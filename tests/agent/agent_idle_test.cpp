// The line rests when the picture stands still: a frame goes to the board when it differs from
// the last one, or when the keep-alive time has passed; an order on a resting line starts its
// frame at once; frames on the frame topic are those the board got. End to end, through tvkd and
// the simulator; the loop's exact times are tested on a made-up clock in sign_loop_test.cpp.

#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

class IdleLine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(probe.Connected());
        ASSERT_TRUE(probe.Subscribe("tarvik/b1/state"));
        ASSERT_TRUE(probe.Subscribe("tarvik/b1/frame"));
    }

    void StartBoard(const std::string& refresh) {
        board.emplace(dir, "b1", broker.Port(), std::vector<std::string>{"--refresh", refresh});
        ASSERT_TRUE(AwaitState(probe, "b1",
                               [](const Json& s) { return s.value("port", Json()) == "open"; }));
    }

    // The gaps between the frames that arrived in the last `time`: for a line that must stay
    // quiet, where there is nothing to wait for.
    std::vector<long long> GapsOver(std::chrono::milliseconds time) {
        const std::size_t from = board->sim.Count();
        std::this_thread::sleep_for(time);
        return GapsFrom(from, board->sim.Times().size());
    }

    // Waits for the next `count` frames; the gaps between them (not the one before the first,
    // which may follow a frame of another show).
    std::vector<long long> GapsOfNext(std::size_t count, std::chrono::milliseconds patience = 10s) {
        const std::size_t from = board->sim.Times().size();
        EXPECT_TRUE(Eventually([&] { return board->sim.Times().size() >= from + count; }, patience))
            << "fewer than " << count << " frames came";
        return GapsFrom(from + 1, from + count);
    }

    // The gaps before frames `from` to `to` - 1.
    std::vector<long long> GapsFrom(std::size_t from, std::size_t to) const {
        const auto times = board->sim.Times();
        std::vector<long long> gaps;
        for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, times.size()); ++i) {
            gaps.push_back(times[i] - times[i - 1]);
        }
        return gaps;
    }

    TempDir dir;
    Broker broker;
    Probe probe{broker.Port()};
    std::optional<Board> board;
};

TEST_F(IdleLine, AStillPictureIsSentOnceAndAgainEachRefresh) {
    StartBoard("2");
    ASSERT_TRUE(probe.Publish(board->Topic("show"), PictureShow({"AQ=="})));
    ASSERT_TRUE(board->sim.AwaitFrame(First));
    const auto gaps = GapsOfNext(3);
    ASSERT_GE(gaps.size(), 1u);
    ASSERT_LE(gaps.size(), 3u);
    for (const long long gap : gaps) EXPECT_NEAR(gap, 2000, 300);
    // The frame topic carries what the board got, no more.
    const auto published = probe.Messages("tarvik/b1/frame").size();
    EXPECT_LE(published, board->sim.Count());

    Json state = LatestState(probe, "b1");
    ASSERT_TRUE(state.at("line").is_object()) << state.dump();
    EXPECT_LT(state.at("line").at("busy").get<double>(), 0.05);
}

TEST_F(IdleLine, RefreshZeroMeansNever) {
    StartBoard("0");
    ASSERT_TRUE(probe.Publish(board->Topic("show"), PictureShow({"AQ=="})));
    ASSERT_TRUE(board->sim.AwaitFrame(First));
    EXPECT_TRUE(GapsOver(3s).empty());
}

TEST_F(IdleLine, AClockIsSentOnceASecondAndARunningLineBackToBack) {
    StartBoard("30");
    ASSERT_TRUE(probe.Publish(board->Topic("show"), R"({"items": [{"clock": "HH:MM:SS"}]})"));
    GapsOfNext(2);  // the clock's first frames, after the last of the show before
    auto gaps = GapsOfNext(5);
    ASSERT_GE(gaps.size(), 3u);
    for (const long long gap : gaps) EXPECT_NEAR(gap, 1000, 200) << ::testing::PrintToString(gaps);

    ASSERT_TRUE(probe.Publish(board->Topic("show"),
                              R"({"items": [{"data": "/4H/", "effect": "scroll"}]})"));
    GapsOfNext(4);  // the line's first frames, after the clock's last
    gaps = GapsOfNext(17);
    ASSERT_GE(gaps.size(), 12u);                           // 16 frames in 2 s at the line's pace
    for (const long long gap : gaps) EXPECT_GE(gap, 110);  // a frame's wire time is 125 ms
    // The state, published every 10 s, tells how busy the line was in the last minute.
    EXPECT_TRUE(AwaitState(
        probe, "b1", [](const Json& s) { return s.value("/line/busy"_json_pointer, 0.0) > 0.05; },
        12s));
}

TEST_F(IdleLine, AnOrderOnARestingLineIsWrittenAtOnce) {
    StartBoard("30");
    ASSERT_TRUE(probe.Publish(board->Topic("show"), PictureShow({"AQ=="})));
    ASSERT_TRUE(board->sim.AwaitFrame(First));
    std::vector<long long> waits;
    for (int i = 0; i < 9; ++i) {
        std::this_thread::sleep_for(700ms);  // the line rests
        const std::uintmax_t before = board->sim.BytesRead();
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(
            probe.PublishNoWait(board->Topic("show"), PictureShow({i % 2 == 0 ? "Ag==" : "AQ=="})));
        while (board->sim.BytesRead() == before && std::chrono::steady_clock::now() - sent < 5s) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_GT(board->sim.BytesRead(), before) << "order " << i << board->agent->Errors();
        waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - sent)
                            .count());
    }
    // The first byte of the order's frame: with a fixed frame clock it would wait for the tick,
    // half a frame's wire time (62 ms) on average; on a resting line it waits for nothing but the
    // broker.
    std::ranges::sort(waits);
    EXPECT_LT(waits[waits.size() / 2], 50) << "median of the waits";
    EXPECT_TRUE(board->sim.AwaitFrame(Second, board->sim.Count() - 1));

    // Two orders in one frame's time: the second frame still waits for the first one's wire
    // time.
    std::this_thread::sleep_for(700ms);
    const std::size_t from = board->sim.Count();
    ASSERT_TRUE(probe.PublishNoWait(board->Topic("show"), PictureShow({"Aw=="})));
    std::this_thread::sleep_for(30ms);
    ASSERT_TRUE(probe.PublishNoWait(board->Topic("show"), PictureShow({"BA=="})));
    const auto third = board->sim.AwaitFrame(Third, from);
    ASSERT_TRUE(third);
    const auto fourth = board->sim.AwaitFrame(OneColumn(0x04), *third);
    ASSERT_TRUE(fourth);
    const auto times = board->sim.Times();
    EXPECT_GE(times[*fourth] - times[*third], 110);
}

}  // namespace
}  // namespace agenttest
