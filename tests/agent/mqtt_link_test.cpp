// The MQTT link on its own, on a real Mosquitto, with a sign that has no board and a real order
// desk: where each message goes by its topic, what the link publishes, and the two parts it
// leans on (Home Assistant's discovery turns, the duplicate-id guard) on their own.

#include "tvkagent/mqtt_link.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tvktest/agent_rig.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using agenttest::Eventually;
using Json = nlohmann::json;
using tvktest::TempDir;

// Members are built in the order they stand, so the broker is up before the probe takes its port,
// and go in reverse, so the link goes before the desk, sign and board directory it was given. The
// link is optional because SetUp builds it only once the probe listens.
class MqttLinkTest : public ::testing::Test {
  protected:
    MqttLinkTest() {
        settings.board = "b1";
        settings.groups = {"hall"};
        settings.broker.broker = {"127.0.0.1", broker.Port()};
    }
    void SetUp() override {
        // The probe listens before the link starts, so it cannot miss the first state message,
        // which the wait below takes as proof that the link is up.
        ASSERT_TRUE(probe.Subscribe("tarvik/b1/#"));
        link.emplace(settings, "me", "", desk, sign, [] { return R"({"online": true})"; });
        link->WatchBoards(boards);
        ASSERT_TRUE(link->Start());
        ASSERT_TRUE(Eventually([this] { return !probe.Messages("tarvik/b1/state").empty(); }));
    }
    // The link goes first, as it hands orders to the desk. It is still empty if SetUp failed
    // before building it.
    void TearDown() override {
        if (link) link->Stop();
        desk.Stop();
    }

    agenttest::Broker broker;
    agenttest::Probe probe{broker.Port()};
    tvk::agent::AgentSettings settings;
    TempDir dir;
    tvk::agent::OrderReader reader{TVK_FONTS_DIR "/chartable.tvk"};
    tvk::agent::Sign sign{"", {}, {}};
    tvk::agent::OrderDesk desk{reader, tvk::agent::ShowStore(dir.path()), sign};
    tvk::agent::BoardDirectory boards;
    std::optional<tvk::agent::MqttLink> link;
};

// The text is looked for with its quotes, so it matches only as a whole JSON string; it must hold
// nothing that JSON escapes.
bool Shows(const tvk::agent::OrderDesk& desk, const std::string& text) {
    return desk.CurrentShow().find("\"" + text + "\"") != std::string::npos;
}

TEST_F(MqttLinkTest, OrdersOnTheBoardsAndItsGroupsTopicsReachTheDesk) {
    // The desk holds one current show, so each order is awaited before the next one replaces it.
    ASSERT_TRUE(probe.Publish("tarvik/b1/text", "OWN"));
    EXPECT_TRUE(Eventually([this] { return Shows(desk, "OWN"); }));
    ASSERT_TRUE(probe.Publish("tarvik/group/hall/text", "GROUP"));
    EXPECT_TRUE(Eventually([this] { return Shows(desk, "GROUP"); }));
    // Another group's, and a kind the board does not take, are not for it.
    ASSERT_TRUE(probe.Publish("tarvik/group/yard/text", "YARD"));
    ASSERT_TRUE(probe.Publish("tarvik/b1/sing", "SING"));
    // Sent after the two strays as an end marker: waiting for it gives them time to arrive before
    // the test ends.
    ASSERT_TRUE(probe.Publish("tarvik/b1/text", "LAST"));
    EXPECT_TRUE(Eventually([this] { return Shows(desk, "LAST"); }));
    EXPECT_EQ(sign.Status().error, "");
}

TEST_F(MqttLinkTest, ALiveFrameOfTheWrongSizeIsRefused) {
    // Five bytes, where a live payload must have one for each column of the board. The refusal is
    // read from the sign's status.
    ASSERT_TRUE(probe.Publish("tarvik/b1/live", "short"));
    EXPECT_TRUE(Eventually([this] { return !sign.Status().error.empty(); }));
    EXPECT_EQ(sign.Status().error,
              "live: a frame is " + std::to_string(tvk::FrameColumns) + " bytes");
}

TEST_F(MqttLinkTest, AnotherBoardsStateIsListed) {
    // The probe plays the second board; the link should enter its state in the directory that
    // SetUp gave to WatchBoards.
    ASSERT_TRUE(probe.Publish("tarvik/b2/state", R"({"online": true, "board": "b2"})"));
    EXPECT_TRUE(Eventually([this] {
        return boards.ListJson().find("\"b2\"") != std::string::npos;
    })) << boards.ListJson();
}

// What came on a topic the console's draft asked for, retained before or sent after; another
// topic is not kept.
TEST_F(MqttLinkTest, ADraftsValueTopicIsHeardOnceAskedFor) {
    // Turns "no message yet" into a text that none of the payloads below equals, so a failed wait
    // prints something readable.
    const auto heard = [this](const char* topic) {
        const auto last = link->DraftValue(topic);
        return last ? last->payload : std::string("(nothing)");
    };
    // Both are retained before the link asks, so the broker delivers 21 as soon as the link
    // subscribes. The other topic has a value to give too, and stays unheard only because nobody
    // asked for it.
    ASSERT_TRUE(probe.Publish("x/draft", "21", true));
    ASSERT_TRUE(probe.Publish("x/other", "5", true));
    link->WatchDraftTopics({"x/draft"});
    EXPECT_TRUE(Eventually([&] { return heard("x/draft") == "21"; })) << heard("x/draft");
    ASSERT_TRUE(probe.Publish("x/draft", "22"));
    EXPECT_TRUE(Eventually([&] { return heard("x/draft") == "22"; })) << heard("x/draft");
    EXPECT_EQ(heard("x/other"), "(nothing)");
}

TEST_F(MqttLinkTest, TheCurrentShowAndFramesArePublishedUnderTheBoardsTopics) {
    link->PublishCurrentShow(R"({"items": []})");
    link->PublishFrame(agenttest::First);
    EXPECT_TRUE(Eventually([this] {
        return !probe.Messages("tarvik/b1/show/current").empty() &&
               !probe.Messages("tarvik/b1/frame").empty();
    }));
    const auto frames = probe.Messages("tarvik/b1/frame");
    ASSERT_FALSE(frames.empty());
    // A frame travels as its raw bytes, with no JSON or encoding around them.
    EXPECT_EQ(frames.back().payload,
              std::string(reinterpret_cast<const char*>(agenttest::First.data()),
                          agenttest::First.size()));
    // The show stays for whoever comes later.
    agenttest::Probe later(broker.Port());
    // This probe subscribes after the show went out, so only a retained copy can reach it. The
    // broker sets the retained flag on a message it sends because of a new subscription.
    ASSERT_TRUE(later.Subscribe("tarvik/b1/show/current"));
    ASSERT_TRUE(Eventually([&] { return !later.Messages("tarvik/b1/show/current").empty(); }));
    EXPECT_TRUE(later.Messages("tarvik/b1/show/current").back().retained);
}

// Home Assistant's discovery on a clock of the test's own.
TEST(HomeAssistantDiscoveryTurns, TheConfigsGoAtMostOnceAGapAndOnceMoreAfterTheLastAsk) {
    using Clock = tvk::agent::HomeAssistantDiscovery::Clock;
    // The turns are given the time as an argument, so the test steps through the gaps without
    // sleeping.
    constexpr auto Gap = tvk::agent::HomeAssistantDiscovery::RediscoveryGap;
    tvk::agent::AgentSettings settings;
    settings.board = "b1";
    settings.haDiscovery = true;
    tvk::agent::HomeAssistantDiscovery discovery(settings, "");
    const Clock::time_point start{};
    EXPECT_TRUE(discovery.GoAtConnection(start));
    EXPECT_FALSE(discovery.GoOnStatus("offline", start + Gap));  // not an ask
    EXPECT_FALSE(discovery.GoOnStatus("online", start + 1s));    // too soon: waits
    // The wait runs from the last sending, at the start, not from the ask a second later; the
    // second ask does not push it back.
    EXPECT_EQ(discovery.WaitingUntil(), start + Gap);
    EXPECT_FALSE(discovery.GoOnStatus("online", start + 2s));  // still the one wait
    EXPECT_FALSE(discovery.GoWaiting(start + Gap - 1ms));
    EXPECT_TRUE(discovery.GoWaiting(start + Gap));
    EXPECT_EQ(discovery.WaitingUntil(), std::nullopt);
    EXPECT_FALSE(discovery.GoWaiting(start + 2 * Gap));  // nothing waits
    // The waiting configs went at one gap, so at two gaps a full gap has passed and this ask is
    // met at once.
    EXPECT_TRUE(discovery.GoOnStatus("online", start + 2 * Gap));
    EXPECT_TRUE(discovery.GoAtConnection(start + 2 * Gap + 1s));  // every connection while on
}

TEST(HomeAssistantDiscoveryTurns, WithDiscoveryOffTheEmptyConfigsGoOnceAndAsksAreIgnored) {
    tvk::agent::AgentSettings settings;
    settings.board = "b1";
    tvk::agent::HomeAssistantDiscovery discovery(settings, "");
    const tvk::agent::HomeAssistantDiscovery::Clock::time_point start{};
    EXPECT_TRUE(discovery.GoAtConnection(start));  // removes an earlier run's entities
    EXPECT_FALSE(discovery.GoAtConnection(start + 1h));
    EXPECT_FALSE(discovery.GoOnStatus("online", start + 2h));
    // Without this check the loop below would pass on an empty list. The topics are still listed
    // with discovery off, since an empty payload has to go to each one to remove its entity.
    EXPECT_FALSE(discovery.Configs().empty());
    for (const tvk::agent::DiscoveryMessage& config : discovery.Configs()) {
        EXPECT_EQ(config.payload, "") << config.topic;
    }
}

TEST(DuplicateIdGuard, AnotherAgentsStateAfterALostConnectionDoublesTheWait) {
    tvk::agent::DuplicateIdGuard guard("me");
    const std::string other = R"({"online": true, "instance": "other"})";
    EXPECT_EQ(guard.StateSeen(other), std::nullopt);  // our last run's, until a connection is lost
    guard.ConnectionLost();
    // In turn: our own instance, another that is offline, a state naming no instance, text that
    // does not parse, and JSON that is not an object.
    for (const char* notAnother :
         {R"({"online": true, "instance": "me"})", R"({"online": false, "instance": "other"})",
          R"({"online": true})", "not JSON", "[]"}) {
        EXPECT_EQ(guard.StateSeen(notAnother), std::nullopt) << notAnother;
    }
    std::vector<int> waits;
    // One lost connection is enough for all seven sightings. Each doubles the wait from 30 seconds
    // up to a cap, so 480 is followed by 600 rather than 960. A sighting that gave no wait would
    // show as 0.
    for (int i = 0; i < 7; ++i) waits.push_back(guard.StateSeen(other).value_or(0));
    EXPECT_EQ(waits, (std::vector<int>{30, 60, 120, 240, 480, 600, 600}));
}

}  // namespace
