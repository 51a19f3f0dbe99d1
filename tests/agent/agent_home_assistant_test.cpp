// The board in Home Assistant: tvkd's MQTT discovery configs against a real broker, and each
// entity acting on the board through the topics its config names.

#include <regex>

#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

constexpr const char* Prefix = "homeassistant/";

// What Home Assistant's MQTT integration requires of each component's config.
const std::map<std::string, std::vector<std::string>> RequiredKeys = {
    {"text", {"command_topic"}},   {"notify", {"command_topic"}},
    {"button", {"command_topic"}}, {"switch", {"command_topic"}},
    {"sensor", {"state_topic"}},   {"binary_sensor", {"state_topic"}},
};

// The entities the board has, by component.
const std::multiset<std::string> Components = {"text",   "notify", "switch",        "sensor",
                                               "sensor", "sensor", "binary_sensor", "button",
                                               "button", "button", "button"};

std::string ComponentOf(const std::string& topic) {
    const std::string rest = topic.substr(std::string(Prefix).size());
    return rest.substr(0, rest.find('/'));
}

class HomeAssistant : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(probe.Subscribe("tarvik/b1/state"));
        ASSERT_TRUE(probe.Subscribe(std::string(Prefix) + "#"));
    }

    void StartBoard(const std::vector<std::string>& options) {
        board.emplace(dir, "b1", broker.Port(), options);
        ASSERT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return s["port"] == "open"; }));
    }

    // The configs a client that comes now is handed, retained, by topic.
    std::map<std::string, Json> RetainedConfigs() {
        Probe late(broker.Port());
        EXPECT_TRUE(late.Subscribe(std::string(Prefix) + "#"));
        std::this_thread::sleep_for(300ms);
        std::map<std::string, Json> configs;
        for (const auto& [topic, message] : late.LatestUnder(Prefix)) {
            if (message.payload.empty()) continue;
            EXPECT_TRUE(message.retained) << topic;
            configs[topic] = Json::parse(message.payload);
        }
        return configs;
    }

    // The config of the entity whose unique id ends in `object`.
    Json Config(const std::map<std::string, Json>& configs, const std::string& object) {
        for (const auto& [topic, config] : configs) {
            if (config.value("unique_id", "") == "tvkd_b1_" + object) return config;
        }
        ADD_FAILURE() << "no entity " << object;
        return Json::object();
    }

    TempDir dir;
    Broker broker;
    Probe probe{broker.Port()};
    std::optional<Board> board;
};

TEST_F(HomeAssistant, EveryEntityIsAnnouncedWithWhatHomeAssistantNeeds) {
    StartBoard({"--ha-discovery", "--name", "Зал"});
    ASSERT_TRUE(
        Eventually([&] { return probe.LatestUnder(Prefix).size() == Components.size(); }, 5s));
    const auto configs = RetainedConfigs();
    std::multiset<std::string> components;
    std::set<std::string> uniqueIds;
    const Json state = LatestState(probe, "b1");
    for (const auto& [topic, config] : configs) {
        const std::string component = ComponentOf(topic);
        components.insert(component);
        EXPECT_TRUE(std::regex_match(
            topic, std::regex("homeassistant/" + component + "/tvkd_b1/[a-z_]+/config")))
            << topic;
        for (const std::string& key : RequiredKeys.at(component)) {
            EXPECT_TRUE(config.contains(key)) << topic << " lacks " << key;
        }
        uniqueIds.insert(config.value("unique_id", ""));
        EXPECT_EQ(config["device"]["identifiers"], Json::array({"tvkd_b1"})) << topic;
        EXPECT_EQ(config["device"]["name"], "Зал");
        EXPECT_EQ(config["device"]["manufacturer"], "Tarvik");
        EXPECT_EQ(config["availability"][0]["topic"], "tarvik/b1/state");
        // Every field a template reads is in the board's state.
        for (const std::string& template_ :
             {config.value("value_template", ""),
              config["availability"][0].value("value_template", "")}) {
            const std::regex field("value_json\\.([a-z_]+)");
            for (std::sregex_iterator at(template_.begin(), template_.end(), field), end; at != end;
                 ++at) {
                EXPECT_TRUE(state.contains((*at)[1].str())) << topic << ": " << (*at)[1];
            }
        }
    }
    EXPECT_EQ(components, Components);
    EXPECT_EQ(uniqueIds.size(), configs.size());
}

TEST_F(HomeAssistant, EntitiesActOnTheBoard) {
    StartBoard({"--ha-discovery"});
    ASSERT_TRUE(
        Eventually([&] { return probe.LatestUnder(Prefix).size() == Components.size(); }, 5s));
    const auto configs = RetainedConfigs();
    auto press = [&](const std::string& object, const std::string& payloadKey) {
        const Json config = Config(configs, object);
        return probe.Publish(config["command_topic"], config[payloadKey].get<std::string>());
    };

    const Json text = Config(configs, "message");
    ASSERT_TRUE(probe.Publish(text["command_topic"], "AB"));
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("AB")));
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return s["text"] == "AB"; }));

    ASSERT_TRUE(press("pause", "payload_press"));
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return s["paused"] == true; }));
    ASSERT_TRUE(press("resume", "payload_press"));
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return s["paused"] == false; }));
    ASSERT_TRUE(press("clear", "payload_press"));
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return s["cleared"] == true; }));
    EXPECT_TRUE(board->sim.AwaitFrame(DisplayFrame{}));
    ASSERT_TRUE(press("board", "payload_on"));
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return s["cleared"] == false; }));
    ASSERT_TRUE(press("board", "payload_off"));
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return s["cleared"] == true; }));
    ASSERT_TRUE(press("board", "payload_on"));

    const Json notify = Config(configs, "alert");
    const std::size_t before = board->sim.Count();
    ASSERT_TRUE(probe.Publish(notify["command_topic"], "CD"));
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("CD")));
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return s["alert"] == true; }));
    // The notification gives the board back to the show.
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("AB"), before + 1, 15s));

    ASSERT_TRUE(press("next", "payload_press"));
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return s["error"].is_null(); }));
}

TEST_F(HomeAssistant, ConfigsComeAgainWhenHomeAssistantStartsAndGoWhenDiscoveryIsOff) {
    StartBoard({"--ha-discovery"});
    const std::string topic = "homeassistant/text/tvkd_b1/message/config";
    ASSERT_TRUE(Eventually([&] { return probe.Messages(topic).size() == 1; }, 5s));
    ASSERT_TRUE(probe.Publish("homeassistant/status", "online"));
    EXPECT_TRUE(Eventually([&] { return probe.Messages(topic).size() == 2; }, 5s));

    // Killed, the agent's last will makes the entities unavailable.
    board->agent->Stop(SIGKILL);
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return s["online"] == false; }));

    board.reset();
    StartBoard({});
    EXPECT_TRUE(Eventually([&] { return RetainedConfigs().empty(); }, 5s));
}

// Anyone may publish on Home Assistant's status topic: a burst of 5004 "online"s makes the
// configs go at most once every 3 s, and once more after the last of them.
TEST(HomeAssistantBurst, ConfigsGoAtMostOnceEveryThreeSecondsAndAfterTheLastAnnouncement) {
    TempDir dir;
    // Mosquitto drops what is beyond 1000 messages queued for a client: the burst must reach the
    // agent, and the probe, whole.
    Broker broker{false, FreePort(), "max_queued_messages 20000\n"};
    Probe probe{broker.Port()};
    ASSERT_TRUE(probe.Subscribe("tarvik/b1/state"));
    ASSERT_TRUE(probe.Subscribe(std::string(Prefix) + "#"));
    Board board(dir, "b1", broker.Port(), {"--ha-discovery"});
    const std::string status = std::string(Prefix) + "status";
    const auto configsSince = [&](std::size_t from) {
        const std::vector<Message> messages = probe.MessagesUnder(Prefix);
        std::size_t configs = 0;
        for (std::size_t i = from; i < messages.size(); ++i) configs += messages[i].topic != status;
        return configs;
    };
    ASSERT_TRUE(Eventually([&] { return configsSince(0) == Components.size(); }, 10s));

    constexpr std::size_t Burst = 5004;
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < Burst; ++i) ASSERT_TRUE(probe.PublishNoWait(status, "online"));
    ASSERT_TRUE(Eventually([&] { return probe.Messages(status).size() == Burst; }, 60s));
    const auto took = std::chrono::steady_clock::now() - started;

    // A whole round of configs after the last announcement, as the probe saw them come.
    const auto lastAnnouncement = [&] {
        const std::vector<Message> messages = probe.MessagesUnder(Prefix);
        std::size_t last = 0;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            if (messages[i].topic == status) last = i;
        }
        return last;
    }();
    EXPECT_TRUE(
        Eventually([&] { return configsSince(lastAnnouncement) >= Components.size(); }, 10s));
    // The connection's round, one for each 3 s the burst lasted, and the one after it.
    const std::size_t rounds = 2 + static_cast<std::size_t>(took / std::chrono::seconds(3)) + 1;
    const std::size_t configs = configsSince(0);
    EXPECT_LE(configs, rounds * Components.size());
    EXPECT_EQ(configs % Components.size(), 0u) << configs;
    std::printf("%zu announcements in %.2f s: %zu config messages\n", Burst,
                std::chrono::duration<double>(took).count(), configs - Components.size());
}

}  // namespace
}  // namespace agenttest
