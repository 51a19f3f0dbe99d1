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
        ASSERT_TRUE(AwaitState(probe, "b1",
                               [](const Json& s) { return s.value("port", Json()) == "open"; }));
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
        EXPECT_EQ(config.at("device").at("identifiers"), Json::array({"tvkd_b1"})) << topic;
        EXPECT_EQ(config.at("device").at("name"), "Зал");
        EXPECT_EQ(config.at("device").at("manufacturer"), "Tarvik");
        EXPECT_EQ(config.at("availability").at(0).at("topic"), "tarvik/b1/state");
        // Every field a template reads is in the board's state.
        for (const std::string& template_ :
             {config.value("value_template", ""),
              config.at("availability").at(0).value("value_template", "")}) {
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
        return probe.Publish(config.at("command_topic"), config.at(payloadKey).get<std::string>());
    };

    const Json text = Config(configs, "message");
    ASSERT_TRUE(probe.Publish(text.at("command_topic"), "AB"));
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("AB")));
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("text", Json()) == "AB"; }));

    ASSERT_TRUE(press("pause", "payload_press"));
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("paused", Json()) == true; }));
    ASSERT_TRUE(press("resume", "payload_press"));
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("paused", Json()) == false; }));
    ASSERT_TRUE(press("clear", "payload_press"));
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("cleared", Json()) == true; }));
    EXPECT_TRUE(board->sim.AwaitFrame(DisplayFrame{}));
    ASSERT_TRUE(press("board", "payload_on"));
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("cleared", Json()) == false; }));
    ASSERT_TRUE(press("board", "payload_off"));
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("cleared", Json()) == true; }));
    ASSERT_TRUE(press("board", "payload_on"));

    const Json notify = Config(configs, "alert");
    const std::size_t before = board->sim.Count();
    ASSERT_TRUE(probe.Publish(notify.at("command_topic"), "CD"));
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("CD")));
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("alert", Json()) == true; }));
    // The notification gives the board back to the show.
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("AB"), before + 1, 15s));

    ASSERT_TRUE(press("next", "payload_press"));
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("error", Json()).is_null(); }));
}

TEST_F(HomeAssistant, ConfigsComeAgainWhenHomeAssistantStartsAndGoWhenDiscoveryIsOff) {
    StartBoard({"--ha-discovery"});
    const std::string topic = "homeassistant/text/tvkd_b1/message/config";
    ASSERT_TRUE(Eventually([&] { return probe.Messages(topic).size() == 1; }, 5s));
    ASSERT_TRUE(probe.Publish("homeassistant/status", "online"));
    EXPECT_TRUE(Eventually([&] { return probe.Messages(topic).size() == 2; }, 5s));

    // Killed, the agent's last will makes the entities unavailable.
    board->agent->Stop(SIGKILL);
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("online", Json()) == false; }));

    board.reset();
    StartBoard({});
    EXPECT_TRUE(Eventually([&] { return RetainedConfigs().empty(); }, 5s));
}

}  // namespace
}  // namespace agenttest
