// The agent's refusals as programs read them: beside the English sentence, the stable code and
// the numbers it quotes, the same over MQTT and HTTP, and in the state.

#include <httplib.h>

#include "requester.h"
#include "tvknet/refusal.h"
#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

struct CodedRefusal {
    const char* name;
    const char* kind;
    std::string payload;
    Json refusal;  // the answer less "ok", "board" and the sentence
};

const std::string LongClock(65, 'H');

const CodedRefusal Refusals[] = {
    {"NotJson", "show", "[1, 2", {{"code", "json"}}},
    {"NotAnObject", "show", "[]", {{"code", "type"}, {"expected", "object"}}},
    {"NoItems", "show", "{}", {{"code", "missing"}, {"field", "items"}}},
    {"UnknownField",
     "show",
     R"({"items": [{"data": "AQ=="}, {"data": "AQ==", "colour": 1}]})",
     {{"code", "unknown"}, {"field", "colour"}, {"found", "colour"}, {"item", 2}}},
    {"SecondsInAZone",
     "show",
     R"({"zones": [{"columns": [0, 9], "items": [{"text": "A", "seconds": 99999}]}]})",
     {{"code", "range"},
      {"field", "seconds"},
      {"min", 0.05},
      {"max", 86400},
      {"found", 99999},
      {"item", 1},
      {"zone", 1}}},
    {"SpeedAsText",
     "show",
     R"({"items": [{"data": "AQ==", "speed": "fast"}]})",
     {{"code", "type"}, {"field", "speed"}, {"expected", "whole number"}, {"item", 1}}},
    {"UnknownEffect",
     "show",
     R"({"items": [{"text": "A", "effect": "spin"}]})",
     {{"code", "unknown"}, {"field", "effect"}, {"found", "spin"}, {"item", 1}}},
    {"LongClock",
     "show",
     R"({"items": [{"data": "AQ=="}, {"clock": ")" + LongClock + "\"}]}",
     {{"code", "too-long"}, {"field", "clock"}, {"max", 64}, {"found", 65}, {"item", 2}}},
    {"PictureFileInAZone",
     "show",
     R"({"zones": [{"columns": [0, 9], "items": []}, {"columns": [10, 20], "items": [{"picture": "/etc/passwd"}]}]})",
     {{"code", "file"}, {"field", "picture"}, {"item", 1}, {"zone", 2}}},
    {"FileValue",
     "show",
     R"({"values": {"n": {"file": "/etc/hostname"}}, "items": [{"text": "{n}"}]})",
     {{"code", "file"}, {"field", "values"}}},
    {"WallCanvas",
     "show",
     R"({"canvas": {"columns": 540, "rows": 8}, "items": [{"text": "A"}]})",
     {{"code", "range"}, {"field", "canvas"}, {"min", 180}, {"max", 180}, {"found", 540}}},
    {"ShowFont",
     "show",
     R"({"font": "/etc/passwd", "items": []})",
     {{"code", "file"}, {"field", "font"}}},
    {"AlertSeconds",
     "alert",
     R"({"text": "A", "seconds": 99999})",
     {{"code", "range"}, {"field", "seconds"}, {"min", 0.05}, {"max", 86400}, {"found", 99999}}},
    {"AlertZone",
     "alert",
     R"({"text": "A", "zone": 0})",
     {{"code", "range"}, {"field", "zone"}, {"min", 1}, {"max", 16}, {"found", 0}}},
    {"AlertPriority",
     "alert",
     R"({"text": "A", "priority": 5})",
     {{"code", "range"}, {"field", "priority"}, {"min", 1}, {"max", 3}, {"found", 5}}},
    {"EmptyText", "text", " ", {{"code", "empty"}}},
    {"MessageFor",
     "text",
     R"({"text": "A", "for": 0})",
     {{"code", "range"}, {"field", "for"}, {"min", 1}, {"max", 604800}, {"found", 0}}},
    {"MessageField",
     "text",
     R"({"txt": "hi", "for": 60})",
     {{"code", "unknown"}, {"field", "txt"}, {"found", "txt"}}},
    {"MessageWithoutText", "text", R"({"for": 60})", {{"code", "missing"}, {"field", "text"}}},
    {"NoSuchCommand",
     "command",
     "jump",
     {{"code", "unknown"}, {"field", "command"}, {"found", "jump"}}},
    {"NextZone",
     "command",
     "next 17",
     {{"code", "range"}, {"field", "zone"}, {"min", 1}, {"max", 16}, {"found", 17}}},
};

// The answer as the table gives it: without what every refusal has.
Json Coded(Json answer) {
    EXPECT_TRUE(answer.contains("error")) << answer;
    for (const char* key : {"ok", "board", "error"}) answer.erase(key);
    return answer;
}

// The console's port, drawn before the board that listens on it is made.
struct ConsolePort {
    int httpPort = FreePort();
};

class RefusalCodes : public ConsolePort, public BoardOnItsBroker, public ::testing::Test {
  protected:
    RefusalCodes() : BoardOnItsBroker({"--http", "127.0.0.1:" + std::to_string(httpPort)}) {}

    void SetUp() override {
        ASSERT_TRUE(Ready());
        ASSERT_TRUE(Eventually([&] { return Listening(httpPort); })) << board.agent->Errors();
    }
};

TEST_F(RefusalCodes, EveryRefusedOrderCarriesItsCodeAndNumbersOverMqttAndHttp) {
    Requester requester(broker.Port());
    ASSERT_TRUE(requester.Connected());
    httplib::Client client("127.0.0.1", httpPort);
    for (const CodedRefusal& c : Refusals) {
        SCOPED_TRACE(c.name);
        const std::string correlation = tvk::net::DrawToken();
        ASSERT_TRUE(requester.Send(board.Topic(c.kind), c.payload, "answers/me", correlation));
        const auto heard = requester.AnswerTo(correlation);
        ASSERT_TRUE(heard);
        const Json said = Json::parse(heard->payload);
        EXPECT_EQ(said.value("ok", true), false) << heard->payload;
        EXPECT_EQ(Coded(said), c.refusal) << heard->payload;

        const auto answer =
            client.Post("/api/" + std::string(c.kind), c.payload, "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        const Json body = Json::parse(answer->body);
        EXPECT_EQ(Coded(body), c.refusal) << answer->body;
        // The state's last refusal is the same, sentence and all.
        EXPECT_TRUE(AwaitState(probe, "b1", [&](const Json& s) {
            return s.value("refusal", Json()) == body && s.value("error", Json()) == body["error"];
        })) << answer->body;
    }
}

// A board too busy for one more alert says so in its code: the order was fine and may come
// again. The same code for a console with too many frame streams is left to the console tests.
TEST_F(RefusalCodes, TooManyWaitingAlertsAreBusy) {
    httplib::Client client("127.0.0.1", httpPort);
    const auto alert = [&](int priority) {
        const Json order = {{"data", "AQ=="}, {"seconds", 60}, {"priority", priority}};
        return client.Post("/api/alert", order.dump(), "application/json");
    };
    ASSERT_TRUE(alert(3));
    std::string refused;
    ASSERT_TRUE(Eventually([&] {
        const auto answer = alert(2);
        if (answer && answer->status == 503) refused = answer->body;
        return !refused.empty();
    }));
    EXPECT_EQ(Coded(Json::parse(refused)), (Json{{"code", "busy"}})) << refused;
}

TEST(RefusalRecord, ReadsBackWhatItWrites) {
    tvk::net::Refusal refusal("show: zone 2: item 1: \"seconds\": ...",
                              tvk::net::RefusalCause::Range(0.05, 86400, 99999), "seconds", 1, 2);
    EXPECT_EQ(tvk::net::RefusalFromJson(tvk::net::ToJson(refusal)), refusal);
    refusal.cause = tvk::net::RefusalCause::Type("text");
    EXPECT_EQ(tvk::net::RefusalFromJson(tvk::net::ToJson(refusal)), refusal);
    // A code from a later agent reads as other, the sentence kept.
    const tvk::net::Refusal later =
        tvk::net::RefusalFromJson(Json{{"error", "no"}, {"code", "tired"}});
    EXPECT_EQ(later.cause.code, tvk::net::RefusalCode::Other);
    EXPECT_EQ(later.error, "no");
    for (const auto& [code, name] : tvk::net::RefusalCodeNames) {
        EXPECT_EQ(tvk::net::RefusalCodeNamed(name), code) << name;
        EXPECT_EQ(tvk::net::NameOf(code), name);
    }
}

}  // namespace
}  // namespace agenttest
