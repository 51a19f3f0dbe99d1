// The board in Home Assistant: tvkd's MQTT discovery configs against a real broker, and each
// entity acting on the board through the topics its config names.

#include <string_view>
#include <vector>

#include "tvk/encoding.h"
#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

using tvktest::ChildOptions;

// Starts an agent for board b1 on a broker of the test's own, gathers what it retains under
// homeassistant/, and checks those configs from several sides: their keys against the tables
// below, their templates by rendering them, and their command topics by publishing to them. The
// fixture's probe subscribes before the board starts, so it holds the history of messages, while a
// client that connects later shows what the broker keeps. Tests that read the configs first wait
// until as many topics have arrived as Components has entries. The burst test stands apart from
// the fixture because its broker needs a longer queue.
constexpr const char* Prefix = "homeassistant/";

// What Home Assistant's MQTT integration requires of each component's config.
const std::map<std::string, std::vector<std::string>> RequiredKeys = {
    {"text", {"command_topic"}},   {"notify", {"command_topic"}},
    {"button", {"command_topic"}}, {"switch", {"command_topic"}},
    {"sensor", {"state_topic"}},   {"binary_sensor", {"state_topic"}},
};

// The keys Home Assistant's MQTT discovery documents for each component (of those a board could
// use), beside the ones every entity may have. A key outside these is ignored, or, for some,
// makes the whole config invalid.
const std::set<std::string> CommonKeys = {"availability",
                                          "availability_mode",
                                          "device",
                                          "enabled_by_default",
                                          "encoding",
                                          "entity_category",
                                          "icon",
                                          "json_attributes_template",
                                          "json_attributes_topic",
                                          "name",
                                          "object_id",
                                          "origin",
                                          "qos",
                                          "unique_id"};
// Looked up with at(), as RequiredKeys is, so a component missing here throws and fails the test.
// A new kind of entity needs an entry in both tables and in Components.
const std::map<std::string, std::set<std::string>> ComponentKeys = {
    {"text",
     {"command_template", "command_topic", "max", "min", "mode", "pattern", "retain", "state_topic",
      "value_template"}},
    {"notify", {"command_template", "command_topic", "retain"}},
    {"button", {"command_template", "command_topic", "device_class", "payload_press", "retain"}},
    {"switch",
     {"command_template", "command_topic", "device_class", "optimistic", "payload_off",
      "payload_on", "retain", "state_off", "state_on", "state_topic", "value_template"}},
    {"sensor",
     {"device_class", "expire_after", "force_update", "options", "state_class", "state_topic",
      "suggested_display_precision", "unit_of_measurement", "value_template"}},
    {"binary_sensor",
     {"device_class", "expire_after", "force_update", "off_delay", "payload_off", "payload_on",
      "state_topic", "value_template"}},
};
// The device is an object nested in the config and UnknownKeys does not descend, so its keys have
// a set of their own and are checked by a separate call.
const std::set<std::string> DeviceKeys = {"configuration_url", "connections",  "hw_version",
                                          "identifiers",       "manufacturer", "model",
                                          "model_id",          "name",         "serial_number",
                                          "suggested_area",    "sw_version",   "via_device"};
const std::set<std::string> OriginKeys = {"name", "sw_version", "support_url"};
const std::set<std::string> AvailabilityKeys = {"payload_available", "payload_not_available",
                                                "topic", "value_template"};

// The keys of `object` that are not in `known`.
std::vector<std::string> UnknownKeys(const Json& object, const std::set<std::string>& known,
                                     const std::set<std::string>& alsoKnown = {}) {
    std::vector<std::string> unknown;
    for (const auto& [key, value] : object.items()) {
        // The offending keys are gathered instead of returning a bool, so that a failed comparison
        // with an empty vector prints which keys they are. Just the object's own keys are looked
        // at, not those of objects inside it.
        if (!known.contains(key) && !alsoKnown.contains(key)) unknown.push_back(key);
    }
    return unknown;
}

// The entities the board has, by component.
const std::multiset<std::string> Components = {"text",   "notify", "switch",        "sensor",
                                               "sensor", "sensor", "binary_sensor", "button",
                                               "button", "button", "button"};

// A name of lower-case letters and underscores, one at least.
bool IsLowerName(std::string_view name) {
    // The test for an empty name is needed because find_first_not_of gives npos for an empty
    // string too, which would otherwise count as a good name.
    return !name.empty() &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == std::string_view::npos;
}

// Whether `topic` is homeassistant/COMPONENT/tvkd_b1/OBJECT/config, OBJECT a lower-case name.
bool IsConfigTopic(std::string_view topic, const std::string& component) {
    const std::string head = "homeassistant/" + component + "/tvkd_b1/";
    constexpr std::string_view Tail = "/config";
    if (!topic.starts_with(head) || !topic.ends_with(Tail)) return false;
    // The head ends and the tail begins with a slash, so the two can overlap.
    // "homeassistant/text/tvkd_b1/config" has 33 characters and passes both tests above, though
    // head and tail need 27 + 7 = 34. Without this line the length below would wrap round to a
    // huge number, and "config" itself would be taken for the object.
    if (topic.size() < head.size() + Tail.size()) return false;
    // For "homeassistant/text/tvkd_b1/message/config" this takes 41 - 27 - 7 = 7 characters from
    // position 27, "message". A further slash or a digit in that part makes the topic fail.
    return IsLowerName(topic.substr(head.size(), topic.size() - head.size() - Tail.size()));
}

// The state's fields a template reads: each lower-case name after "value_json.".
std::vector<std::string> FieldsRead(std::string_view template_) {
    constexpr std::string_view Lead = "value_json.";
    std::vector<std::string> fields;
    // In "{{ value_json.port }}" the lead is found at 3, the name starts at 3 + 11 = 14 and ends
    // at 18, which gives "port". A field read twice is listed twice.
    for (auto at = template_.find(Lead); at != std::string_view::npos;
         at = template_.find(Lead, at + 1)) {
        const auto start = at + Lead.size();
        const auto end = template_.find_first_not_of("abcdefghijklmnopqrstuvwxyz_", start);
        // When the name runs to the end of the template, end is npos; the length is then larger
        // than what is left, and substr stops at the end.
        const std::string_view field = template_.substr(start, end - start);
        // A lead followed by something other than a lower-case letter or underscore leaves an
        // empty name, which is dropped here.
        if (IsLowerName(field)) fields.emplace_back(field);
    }
    return fields;
}

// "homeassistant/sensor/tvkd_b1/item/config" gives "sensor". The topic must begin with Prefix,
// since its length is cut off unseen, and a topic shorter than that makes substr throw. With no
// further slash the whole rest is returned.
std::string ComponentOf(const std::string& topic) {
    const std::string rest = topic.substr(std::string(Prefix).size());
    return rest.substr(0, rest.find('/'));
}

// GoogleTest makes a new fixture for each test, so broker, folder and message history are not
// shared between tests. A test calls StartBoard itself, with the agent options it is about.
class HomeAssistant : public ::testing::Test {
  protected:
    // Subscribing before there is a board lets the probe see the first round of configs, which the
    // tests that count messages rely on. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(probe.Subscribe("tarvik/b1/state"));
        ASSERT_TRUE(probe.Subscribe(std::string(Prefix) + "#"));
    }

    // Emplacing destroys a board that is still there before it makes the next. Waiting for the
    // open port means that a state has reached the probe, so LatestState has something to read
    // afterwards.
    void StartBoard(const std::vector<std::string>& options) {
        board.emplace(dir, "b1", broker.Port(), options);
        ASSERT_TRUE(AwaitState(probe, "b1",
                               [](const Json& s) { return s.value("port", Json()) == "open"; }));
    }

    // The configs a client that comes now is handed, retained, by topic.
    std::map<std::string, Json> RetainedConfigs() {
        // A new client is needed each time: a broker marks a message as retained when it hands it
        // to a new subscription, not when it passes a fresh one to a subscriber already there. The
        // flag checked below therefore shows that the agent asked for the config to be kept.
        Probe late(broker.Port());
        EXPECT_TRUE(late.Subscribe(std::string(Prefix) + "#"));
        // MQTT has no sign for the end of the retained messages, so the client simply waits a
        // while for them to come.
        std::this_thread::sleep_for(300ms);
        std::map<std::string, Json> configs;
        for (const auto& [topic, message] : late.LatestUnder(Prefix)) {
            // An empty retained payload is how MQTT deletes a retained message. It is no config,
            // and would not parse as JSON.
            if (message.payload.empty()) continue;
            EXPECT_TRUE(message.retained) << topic;
            configs[topic] = Json::parse(message.payload);
        }
        return configs;
    }

    // The config of the entity whose unique id ends in `object`.
    Json Config(const std::map<std::string, Json>& configs, const std::string& object) {
        for (const auto& [topic, config] : configs) {
            // The whole id is compared, so "port" finds tvkd_b1_port and not tvkd_b1_port_state.
            if (config.value("unique_id", "") == "tvkd_b1_" + object) return config;
        }
        // The failure is recorded and the caller still gets an object; reading a key from it with
        // at() then throws and ends the test.
        ADD_FAILURE() << "no entity " << object;
        return Json::object();
    }

    // The order matters: the probe needs the broker's port when it is made, and members are
    // destroyed in reverse, so the board goes while its broker and folder still exist.
    TempDir dir;
    Broker broker;
    Probe probe{broker.Port()};
    // Optional, so that a test can choose the options and can replace one agent by another on the
    // same broker.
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
        EXPECT_TRUE(IsConfigTopic(topic, component)) << topic;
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
            // An entity without a value template, such as a button, gives an empty string here and
            // so no fields to check.
            for (const std::string& field : FieldsRead(template_)) {
                EXPECT_TRUE(state.contains(field)) << topic << ": " << field;
            }
        }
    }
    // Multisets are compared, so the number of each kind counts as well: three sensors and four
    // buttons, eleven entities altogether.
    EXPECT_EQ(components, Components);
    // The set keeps one of each id, so two entities sharing an id would make it smaller than the
    // map of configs.
    EXPECT_EQ(uniqueIds.size(), configs.size());
}

TEST_F(HomeAssistant, ConfigsHoldOnlyWhatTheDiscoverySchemaKnowsWithTheValuesItAllows) {
    const int http = FreePort();
    StartBoard({"--ha-discovery", "--http", "127.0.0.1:" + std::to_string(http)});
    ASSERT_TRUE(
        Eventually([&] { return probe.LatestUnder(Prefix).size() == Components.size(); }, 5s));
    const auto configs = RetainedConfigs();
    const std::string console = "http://127.0.0.1:" + std::to_string(http) + "/";
    std::set<std::string> diagnostics;
    for (const auto& [topic, config] : configs) {
        const std::string component = ComponentOf(topic);
        EXPECT_EQ(UnknownKeys(config, ComponentKeys.at(component), CommonKeys),
                  std::vector<std::string>{})
            << topic;
        EXPECT_EQ(UnknownKeys(config["device"], DeviceKeys), std::vector<std::string>{}) << topic;
        EXPECT_EQ(UnknownKeys(config["availability"][0], AvailabilityKeys),
                  std::vector<std::string>{})
            << topic;
        EXPECT_EQ(config["device"]["configuration_url"], console) << topic;
        // The whole object is compared, so a missing or an extra key fails as well as a wrong
        // value. The parentheses keep the preprocessor from taking the commas inside the braces
        // for macro arguments.
        EXPECT_EQ(config["origin"], (Json{{"name", "tvkd"},
                                          {"sw_version", config["device"]["sw_version"]},
                                          {"support_url", console}}))
            << topic;
        if (config.contains("entity_category")) {
            EXPECT_EQ(config["entity_category"], "diagnostic") << topic;
            diagnostics.insert(config["unique_id"].get<std::string>());
        }
    }
    // Entities without a category are not gathered above, so this checks both that these three are
    // diagnostic and that no other one is.
    EXPECT_EQ(diagnostics,
              (std::set<std::string>{"tvkd_b1_frames", "tvkd_b1_port_state", "tvkd_b1_port"}));
    // Home Assistant lets no empty text through, which the agent would refuse, and holds at most
    // 255 characters.
    const Json text = Config(configs, "message");
    EXPECT_EQ(text["min"], 1);
    EXPECT_EQ(text["max"], 255);
}

// The first python3 on the PATH; empty when there is none.
std::filesystem::path Python() {
    // getenv gives null when PATH is not set; the empty string used instead yields no folders, and
    // so no interpreter.
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path python = std::filesystem::path(folder) / "python3";
        // An empty entry, as between the colons of "/bin::/usr/bin", would give the relative path
        // python3 in the working folder, so it is passed over.
        if (!folder.empty() && access(python.c_str(), X_OK) == 0) return python;
    }
    return {};
}

// Renders each template with Jinja, Home Assistant's template engine, against each state: a
// field a template reads that is not in the state fails the rendering, as Home Assistant logs a
// warning for it. The result by state, then by template name; none without Python's Jinja.
std::optional<Json> Rendered(const Json& templates, const std::vector<Json>& states) {
    const char* script =
        "import json, sys\n"
        "import jinja2\n"
        "given = json.load(sys.stdin)\n"
        "env = jinja2.Environment(undefined=jinja2.StrictUndefined)\n"
        "out = []\n"
        "for state in given['states']:\n"
        "    out.append({name: env.from_string(t).render(value_json=state)\n"
        "                for name, t in given['templates'].items()})\n"
        "print(json.dumps(out))\n";
    const std::filesystem::path interpreter = Python();
    if (interpreter.empty()) return std::nullopt;
    // Trying the import in a run of its own tells a machine without Jinja, where the test is
    // skipped, from a template that does not render, which is a failure.
    ChildProcess probe({interpreter.string(), "-c", "import jinja2"});
    if (probe.RunToEnd(30s) != 0) return std::nullopt;
    ChildOptions options;
    // Templates and states go in through standard input, so quotes and braces in them need no
    // escaping in the script or on the command line.
    options.input = Json{{"templates", templates}, {"states", states}}.dump();
    ChildProcess python({interpreter.string(), "-c", script}, options);
    EXPECT_EQ(python.RunToEnd(30s), 0) << python.Errors();
    // With exceptions off, output that is not JSON gives a discarded value, which the caller's
    // is_array() check then turns into a failure.
    return Json::parse(python.Output(), nullptr, false);
}

TEST_F(HomeAssistant, TemplatesRenderTheBoardAndTheLastWillWithNoneForUnknown) {
    StartBoard({"--ha-discovery"});
    ASSERT_TRUE(
        Eventually([&] { return probe.LatestUnder(Prefix).size() == Components.size(); }, 5s));
    Json templates = Json::object();
    for (const auto& [topic, config] : RetainedConfigs()) {
        // "tvkd_b1_" has 8 characters, so tvkd_b1_port_state becomes "port_state", the name used
        // in the wanted results.
        const std::string object = config["unique_id"].get<std::string>().substr(8);
        if (config.contains("value_template")) templates[object] = config["value_template"];
        templates["available"] = config["availability"][0]["value_template"];
    }

    // The states the agent publishes: as it starts, showing a text, cleared, and its last will.
    std::vector<Json> states = {LatestState(probe, "b1")};
    ASSERT_TRUE(probe.Publish("tarvik/b1/text", "AB"));
    ASSERT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("text", Json()) == "AB"; }));
    states.push_back(LatestState(probe, "b1"));
    ASSERT_TRUE(probe.Publish("tarvik/b1/command", "clear"));
    ASSERT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("cleared", Json()) == true; }));
    states.push_back(LatestState(probe, "b1"));
    // SIGKILL leaves the agent no time to disconnect properly. After an orderly disconnect the
    // broker would discard the last will, and the state with online false would not come from it.
    board->agent->Stop(SIGKILL);
    ASSERT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("online", Json()) == false; }));
    states.push_back(LatestState(probe, "b1"));

    const std::optional<Json> rendered = Rendered(templates, states);
    // The skip comes after the states are gathered, so the waits above still test the agent on a
    // machine without Jinja.
    if (!rendered) GTEST_SKIP() << "no python3 with Jinja on the PATH (python3-jinja2)";
    ASSERT_TRUE(rendered->is_array() && rendered->size() == 4) << *rendered;
    // One entry for each state, in the order they were gathered. Values are strings because
    // rendering gives text, so item 0 is "0". Just the names listed are compared: the frame count,
    // for one, is left out of the first three.
    const std::vector<Json> wanted = {
        // A board with an empty show: nothing shown, so no text and no item.
        {{"message", "None"},
         {"item", "None"},
         {"board", "on"},
         {"port_state", "open"},
         {"port", "ON"},
         {"available", "online"}},
        {{"message", "AB"},
         {"item", "0"},
         {"board", "on"},
         {"port", "ON"},
         {"available", "online"}},
        {{"message", "None"}, {"item", "None"}, {"board", "off"}, {"port", "ON"}},
        {{"message", "None"},
         {"item", "None"},
         {"board", "None"},
         {"port_state", "None"},
         {"frames", "None"},
         {"port", "None"},
         {"available", "offline"}},
    };
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        for (const auto& [name, value] : wanted[i].items()) {
            EXPECT_EQ((*rendered)[i][name], value) << "state " << i << ": " << states[i].dump();
        }
    }
}

TEST_F(HomeAssistant, ALongTextStatesItsFirst255CharactersWhole) {
    StartBoard({"--ha-discovery"});
    std::string text;
    // Both letters take two bytes in UTF-8, so the text is 300 characters in 600 bytes. A cut
    // after 255 bytes would leave 127 characters and half of another, which the checks below would
    // catch.
    for (int i = 0; i < 300; ++i) text += i % 2 ? "ж" : "Я";
    ASSERT_TRUE(probe.Publish("tarvik/b1/text", text));
    // Waits for a string of whatever content, since with an empty show the text is not one; its
    // length and content are checked afterwards.
    ASSERT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("text", Json()).is_string(); }));
    const std::string stated = LatestState(probe, "b1")["text"];
    EXPECT_EQ(tvk::DecodeUtf8(stated).size(), 255u);
    EXPECT_TRUE(tvk::IsValidUtf8(stated));
    EXPECT_TRUE(text.starts_with(stated));

    // A text of 255 characters is stated whole.
    const std::string full = text.substr(0, 255 * 2);
    ASSERT_TRUE(probe.Publish("tarvik/b1/text", full));
    EXPECT_TRUE(
        AwaitState(probe, "b1", [&](const Json& s) { return s.value("text", Json()) == full; }));
}

TEST_F(HomeAssistant, EntitiesActOnTheBoard) {
    StartBoard({"--ha-discovery"});
    ASSERT_TRUE(
        Eventually([&] { return probe.LatestUnder(Prefix).size() == Components.size(); }, 5s));
    const auto configs = RetainedConfigs();
    // Topic and payload both come from the config, so a press does what the config tells Home
    // Assistant to do. The payload key is payload_press for a button, and payload_on or
    // payload_off for the switch.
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
    // The board is switched on again because the alert below has to give way to the show with
    // "AB", not to a cleared board.
    ASSERT_TRUE(press("board", "payload_on"));

    const Json notify = Config(configs, "alert");
    // "AB" has been on the board before, so the number of frames is noted here and the last wait
    // starts beyond it; an earlier frame must not pass for the show's return.
    const std::size_t before = board->sim.Count();
    ASSERT_TRUE(probe.Publish(notify.at("command_topic"), "CD"));
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("CD")));
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("alert", Json()) == true; }));
    // The notification gives the board back to the show.
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("AB"), before + 1, 15s));

    ASSERT_TRUE(press("next", "payload_press"));
    // value() gives null both for a null error and for a state without that field, so either one
    // passes.
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("error", Json()).is_null(); }));
}

TEST_F(HomeAssistant, ConfigsComeAgainWhenHomeAssistantStartsAndGoWhenDiscoveryIsOff) {
    StartBoard({"--ha-discovery"});
    const std::string topic = "homeassistant/text/tvkd_b1/message/config";
    // Messages counts the deliveries on this topic, not just the latest: one for the agent's
    // start, and a second after the status message.
    ASSERT_TRUE(Eventually([&] { return probe.Messages(topic).size() == 1; }, 5s));
    ASSERT_TRUE(probe.Publish("homeassistant/status", "online"));
    EXPECT_TRUE(Eventually([&] { return probe.Messages(topic).size() == 2; }, 5s));

    // Killed, the agent's last will makes the entities unavailable.
    board->agent->Stop(SIGKILL);
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("online", Json()) == false; }));

    // The killed agent could not take back its configs, so the broker still holds them. The next
    // agent has the same id but no discovery option, and it is the one that has to delete them.
    board.reset();
    StartBoard({});
    // Each try connects a new client and listens for 300 ms, so it sees what the broker holds at
    // that moment, not the probe's history.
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
    // The probe's subscription also brings back the status messages, so they are left out of the
    // count. The argument is an index into MessagesUnder(Prefix), the same list that
    // lastAnnouncement is found in.
    const auto configsSince = [&](std::size_t from) {
        const std::vector<Message> messages = probe.MessagesUnder(Prefix);
        std::size_t configs = 0;
        for (std::size_t i = from; i < messages.size(); ++i) configs += messages[i].topic != status;
        return configs;
    };
    // The round sent on connecting must be complete before the burst, as the bound below counts it
    // separately.
    ASSERT_TRUE(Eventually([&] { return configsSince(0) == Components.size(); }, 10s));

    constexpr std::size_t Burst = 5004;
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < Burst; ++i) ASSERT_TRUE(probe.PublishNoWait(status, "online"));
    // Waiting until the probe has had the whole burst back makes the time measured cover its
    // delivery, not just the sending.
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
    // A remainder would mean that a round was sent in part, or was still under way when the
    // messages were counted.
    EXPECT_EQ(configs % Components.size(), 0u) << configs;
    // The round sent on connecting is subtracted, so the number printed is what the announcements
    // caused.
    std::printf("%zu announcements in %.2f s: %zu config messages\n", Burst,
                std::chrono::duration<double>(took).count(), configs - Components.size());
}

}  // namespace
}  // namespace agenttest
