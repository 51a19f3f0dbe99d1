// Where a show's values may come from on a running agent: never from the topics orders, the
// board itself or tvkctl use; another board's state may feed a value while the console lists
// the boards from the same messages; and leaving a value's topic keeps what the agent subscribed
// to for itself.

#include <httplib.h>

#include "tvkagent/orders.h"
#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

std::string ShowWithValueOn(const std::string& topic) {
    return Json{{"values", {{"v", {{"mqtt", topic}, {"pointer", "/text"}}}}},
                {"items", Json::array({{{"text", "{v}"}}})}}
        .dump();
}

struct TopicCase {
    const char* topic;
    const char* says;  // empty: the topic may feed a value
};

const TopicCase TopicCases[] = {
    {"tarvik/b1/show", "boards take their orders there"},
    {"tarvik/hall/show", "boards take their orders there"},
    {"tarvik/hall/text", "boards take their orders there"},
    {"tarvik/hall/alert", "boards take their orders there"},
    {"tarvik/hall/notify", "boards take their orders there"},
    {"tarvik/hall/command", "boards take their orders there"},
    {"tarvik/hall/live", "boards take their orders there"},
    {"tarvik/group/lobby/show", "groups take their orders there"},
    {"tarvik/group/lobby/anything", "groups take their orders there"},
    {"tarvik/b1/state", "the board's own topic"},
    {"tarvik/b1/frame", "the board's own topic"},
    {"tarvik/b1/show/current", "the board's own topic"},
    {"tvkctl/0123456789abcdef/answer", "tvkctl takes its answers there"},
    {"tarvik/+/show", "without the wildcards"},
    {"tarvik/group/#", "without the wildcards"},
    {"tarvik/door/state", ""},
    {"tarvik/door/show/current", ""},
    {"tarvik/hall/show/extra", ""},
    {"shop/rates", ""},
};

TEST(ValueTopics, NoValueTakesTheTopicsOfOrdersOfTheBoardItselfOrOfTvkctl) {
    const tvk::agent::OrderReader reader(TVK_FONTS_DIR "/chartable.tvk", "b1");
    for (const TopicCase& topic : TopicCases) {
        const auto read = reader.ReadShow(ShowWithValueOn(topic.topic));
        if (std::string(topic.says).empty()) {
            EXPECT_TRUE(read) << topic.topic << ": " << read.Message();
            continue;
        }
        ASSERT_FALSE(read) << topic.topic;
        EXPECT_EQ(read.Error().field, "values") << topic.topic;
        EXPECT_NE(read.Message().find(topic.says), std::string::npos) << read.Message();
    }
}

using ValueBoard = OrderedBoard;

// The console's port, drawn before the board starts with it.
struct ConsolePort {
    int port = FreePort();
};

class ConsoleBoard : ConsolePort, public BoardOnItsBroker, public ::testing::Test {
  protected:
    ConsoleBoard() : BoardOnItsBroker({"--http", "127.0.0.1:" + std::to_string(port)}) {}
    httplib::Client console{"127.0.0.1", port};
};

class DiscoveringBoard : public BoardOnItsBroker, public ::testing::Test {
  protected:
    DiscoveringBoard() : BoardOnItsBroker({"--ha-discovery"}) {}
};

TEST_F(ValueBoard, AShowWhoseValueWouldEatTheBoardsOrdersIsRefused) {
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(Order("show", ShowWithValueOn("tarvik/b1/text")));
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) {
        return s.value("error", Json()).is_string() &&
               s.value("error", Json())
                       .get<std::string>()
                       .find("\"tarvik/b1/text\" is no value's topic") != std::string::npos;
    })) << LatestState(probe, "b1").dump();
    ASSERT_TRUE(Order("text", "AB"));
    EXPECT_TRUE(board.sim.AwaitFrame(TextFrame("AB"))) << board.agent->Errors();
}

TEST_F(ConsoleBoard, AnotherBoardsStateFeedsAValueWhileTheConsoleListsTheBoards) {
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(probe.Publish("tarvik/door/state", R"({"online": true, "text": "OPEN"})", true));
    ASSERT_TRUE(probe.Publish(board.Topic("show"), ShowWithValueOn("tarvik/door/state")));
    const auto open = board.sim.AwaitFrame(TextFrame("OPEN"));
    ASSERT_TRUE(open) << board.agent->Errors();
    ASSERT_TRUE(probe.Publish("tarvik/door/state", R"({"online": true, "text": "SHUT"})", true));
    EXPECT_TRUE(board.sim.AwaitFrame(TextFrame("SHUT"), *open)) << board.agent->Errors();

    const auto boards = console.Get("/api/boards");
    ASSERT_TRUE(boards && boards->status == 200);
    const Json list = Json::parse(boards->body, nullptr, false);
    ASSERT_TRUE(list.is_array()) << boards->body;
    EXPECT_TRUE(std::ranges::any_of(list, [](const Json& b) {
        return b.value("id", "") == "door";
    })) << boards->body;
}

// Home Assistant's status is both a value's topic and one the agent follows for itself: the
// value sees its messages too, and once the show no longer names it the agent still does.
TEST_F(DiscoveringBoard, LeavingAValueTopicKeepsTheAgentsOwnSubscriptionToIt) {
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(probe.Subscribe("homeassistant/#"));
    // One of the board's configs, and how many times it was announced.
    std::string config;
    ASSERT_TRUE(Eventually([&] {
        for (const auto& [topic, message] : probe.LatestUnder("homeassistant/")) {
            if (topic.ends_with("/config")) config = topic;
        }
        return !config.empty();
    }));
    const auto announced = [&](std::size_t times) {
        return Eventually([&] { return probe.Messages(config).size() >= times; });
    };
    const std::size_t first = probe.Messages(config).size();

    ASSERT_TRUE(probe.Publish(board.Topic("show"),
                              R"({"values": {"ha": {"mqtt": "homeassistant/status"}},
                                  "items": [{"text": "{ha}"}]})"));
    ASSERT_TRUE(AwaitState(probe, "b1", [](const Json& s) {
        return s.value("values", Json::object()).contains("ha");
    }));
    ASSERT_TRUE(probe.Publish("homeassistant/status", "online"));
    EXPECT_TRUE(board.sim.AwaitFrame(TextFrame("online"))) << board.agent->Errors();
    ASSERT_TRUE(announced(first + 1));

    ASSERT_TRUE(probe.Publish(board.Topic("text"), "AB"));
    ASSERT_TRUE(AwaitState(
        probe, "b1", [](const Json& s) { return s.value("values", Json::object()).empty(); }));
    ASSERT_TRUE(probe.Publish("homeassistant/status", "online"));
    EXPECT_TRUE(announced(first + 2))
        << config << " announced " << probe.Messages(config).size() << " times";
}

}  // namespace
}  // namespace agenttest
