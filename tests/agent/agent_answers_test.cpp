// Orders that ask for an answer (MQTT 5's response topic and correlation data): the agent says
// whether it took each one, and a sender without those properties hears nothing, as before.

#include "requester.h"
#include "tvktest/agent_rig.h"
#include "tvktest/kept_files.h"

namespace agenttest {
namespace {

// The fields tvkd(8) gives for an order that plays or waits behind what covers the board.
TEST(AnsweredOrders, AnOrderTakenBehindAMessageOrAlertSaysWhatCoversTheBoard) {
    BoardOnItsBroker rig;
    ASSERT_TRUE(rig.Ready());
    Requester requester(rig.broker.Port());
    ASSERT_TRUE(requester.Connected());
    const auto ask = [&](const char* kind, const std::string& payload) {
        const std::string correlation = tvk::net::DrawToken();
        EXPECT_TRUE(requester.Send(rig.board.Topic(kind), payload, "answers/me", correlation));
        const auto answer = requester.AnswerTo(correlation);
        return answer ? Json::parse(answer->payload) : Json();
    };

    EXPECT_EQ(ask("show", PictureShow({"AQ=="})),
              Json({{"ok", true}, {"board", "b1"}, {"kept", true}}));
    ASSERT_EQ(ask("text", R"({"text": "AB", "for": 3600, "priority": 3})")["ok"], true);
    Json ends;
    ASSERT_TRUE(AwaitState(rig.probe, "b1", [&](const Json& s) {
        ends = s.value("ends", Json());
        return ends.is_string();
    }));
    const Json message = {{"kind", "message"}, {"priority", 3}, {"until", ends}};
    EXPECT_EQ(ask("show", PictureShow({"Ag=="})),
              Json({{"ok", true}, {"board", "b1"}, {"kept", true}, {"behind", message}}));
    EXPECT_EQ(ask("text", "CD"),
              Json({{"ok", true}, {"board", "b1"}, {"kept", true}, {"behind", message}}));
    EXPECT_EQ(ask("alert", R"({"text": "EF", "priority": 3})"),
              Json({{"ok", true}, {"board", "b1"}, {"kept", true}, {"waits", message}}));
    EXPECT_EQ(ask("notify", "GH"),
              Json({{"ok", true}, {"board", "b1"}, {"kept", true}, {"waits", message}}));
}

TEST(AnsweredOrders, EachOrderIsAnsweredWithItsOwnCorrelationData) {
    BoardOnItsBroker rig;
    ASSERT_TRUE(rig.Ready());
    Board& board = rig.board;
    Probe& probe = rig.probe;
    Requester requester(rig.broker.Port());
    ASSERT_TRUE(requester.Connected());

    const struct {
        const char* kind;
        std::string payload;
        std::string correlation;
        Json answer;
    } cases[] = {
        {"text", "AB", "one", {{"ok", true}}},
        {"show",
         R"({"items": [{"data": "AQ=="}, {"data": "Ag==", "speed": 11}]})",
         "two",
         {{"ok", false}, {"item", 2}, {"field", "speed"}}},
        {"command", "pause", "three", {{"ok", true}}},
        {"command", "jump", "four", {{"ok", false}, {"field", "command"}}},
        {"alert", "{", "five", {{"ok", false}}},
        {"notify", "CD", std::string("\x00\xff", 2), {{"ok", true}}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(requester.Send(board.Topic(c.kind), c.payload, "answers/me", c.correlation));
        const auto answer = requester.AnswerTo(c.correlation);
        ASSERT_TRUE(answer) << c.kind << " " << c.payload << " got no answer";
        EXPECT_EQ(answer->topic, "answers/me");
        const Json got = Json::parse(answer->payload);
        for (const auto& [key, value] : c.answer.items()) {
            EXPECT_EQ(got[key], value) << c.kind << " " << c.payload << ": " << answer->payload;
        }
        EXPECT_EQ(got.contains("error"), c.answer.at("ok") == false) << answer->payload;
        EXPECT_EQ(got.at("board"), "b1") << answer->payload;  // a group's boards told apart
        if (c.kind == std::string("text")) {
            // Taken means kept: a restart from here on plays it.
            EXPECT_NE(TempDir::Read(board.state / "show.json").find("\"AB\""), std::string::npos);
        }
    }
    EXPECT_TRUE(board.sim.AwaitFrame(TextFrame("AB")));

    // An order without a response topic is not answered.
    const std::size_t answered = requester.Count();
    ASSERT_TRUE(probe.Publish(board.Topic("command"), "resume"));
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("paused", Json()) == false; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(requester.Count(), answered);
}

// A command-line sender (Mosquitto's request-response client) gets its answer.
TEST(AnsweredOrders, MosquittosRequestClientHearsTheAnswer) {
    if (!std::filesystem::exists("/usr/bin/mosquitto_rr")) {
        GTEST_SKIP() << "mosquitto_rr (mosquitto-clients) is not installed";
    }
    BoardOnItsBroker rig;
    ASSERT_TRUE(rig.Ready());
    ChildProcess request({"/usr/bin/mosquitto_rr", "-p", std::to_string(rig.broker.Port()), "-t",
                          "tarvik/b1/show", "-e", "answers/rr", "-W", "10", "-m",
                          R"({"items": [{"text": "AB", "effect": "spin"}]})"});
    ASSERT_EQ(request.RunToEnd(15s), 0) << request.Errors();
    const Json answer = Json::parse(request.Output());
    EXPECT_EQ(answer.at("ok"), false);
    EXPECT_EQ(answer.at("item"), 1);
    EXPECT_EQ(answer.at("field"), "effect");
}

// Taken but not kept answers as the HTTP console does: the sender learns that a restart would
// not bring the show back.
TEST(AnsweredOrders, AShowThatCannotBeKeptIsAnsweredNotKept) {
    BoardOnItsBroker rig;
    ASSERT_TRUE(rig.Ready());
    Requester requester(rig.broker.Port());
    ASSERT_TRUE(requester.Connected());
    const std::string says = tvktest::BlockTheKeptShow(rig.board.state);
    for (const char* kind : {"text", "show"}) {
        const std::string payload = kind == std::string("text") ? "AB" : PictureShow({"Ag=="});
        ASSERT_TRUE(requester.Send(rig.board.Topic(kind), payload, "answers/me", kind));
        const auto answer = requester.AnswerTo(kind);
        ASSERT_TRUE(answer) << kind;
        EXPECT_EQ(Json::parse(answer->payload),
                  (Json{{"ok", true}, {"kept", false}, {"error", says}, {"board", "b1"}}))
            << kind;
    }
    EXPECT_TRUE(rig.board.sim.AwaitFrame(Second));
}

}  // namespace
}  // namespace agenttest
