// Messages that come back to the show: a text sent for a while, after which the show goes on
// where it was; alerts with priorities; dismiss; and a plain text with braces kept as it was.

#include "tvkagent/orders.h"
#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

class MessageBoard : public OrderedBoard {
  protected:
    // The show of picture First playing, then the message `text` on the board: the frame index
    // the message was seen at.
    std::optional<std::size_t> ShowThenMessage(std::string_view text) {
        if (!Ready() || !Order("show", PictureShow({"AQ=="}))) return std::nullopt;
        const auto at = board.sim.AwaitFrame(First);
        if (!at || !Order("text", text)) return std::nullopt;
        return board.sim.AwaitFrame(TextFrame("AB"), *at);
    }
};

TEST_F(MessageBoard, ATimedMessageShowsThenTheShowGoesOn) {
    const auto at = ShowThenMessage(R"({"text": "AB", "for": 4})");
    ASSERT_TRUE(at);
    // The state says when it ends; then the show is back, and nothing says so any more.
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) {
        return s.value("alert", Json()) == true && s.value("text", Json()) == "AB" &&
               s.value("ends", Json()).is_string() && s.value("alertKind", Json()) == "message" &&
               s.value("alertPriority", Json()) == 2 && s.value("alertZone", Json()).is_null();
    }));
    EXPECT_TRUE(board.sim.AwaitFrame(First, *at));
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) {
        return s.value("alert", Json()) == false && s.value("ends", Json()).is_null() &&
               s.value("item", Json()) == 0;
    }));
}

TEST_F(MessageBoard, AnUrgentAlertInterruptsAMessageWhichDismissEnds) {
    auto at = ShowThenMessage(R"({"text": "AB", "for": 600})");
    ASSERT_TRUE(at);
    ASSERT_TRUE(Order("alert", R"({"data": "Aw==", "seconds": 1, "priority": 3})"));
    at = board.sim.AwaitFrame(Third, *at);
    ASSERT_TRUE(at);
    // The state names what has the board: an alert of priority 3, not the message.
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) {
        return s.value("alertKind", Json()) == "alert" && s.value("alertPriority", Json()) == 3;
    }));
    at = board.sim.AwaitFrame(TextFrame("AB"), *at);  // the message goes on
    ASSERT_TRUE(at);
    ASSERT_TRUE(Order("command", "dismiss"));
    EXPECT_TRUE(board.sim.AwaitFrame(First, *at));
}

TEST_F(MessageBoard, APlainTextWithBracesIsKeptAsItWasSent) {
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(Order("text", "{AB}"));
    ASSERT_TRUE(board.sim.AwaitFrame(TextFrame("{AB}")));
    board.agent->Stop(SIGTERM);
    const std::size_t from = board.sim.Count();
    board.agent.emplace("b1", board.sim.Port(), broker.Port(), board.state);
    EXPECT_TRUE(board.sim.AwaitFrame(TextFrame("{AB}"), from)) << board.agent->Errors();
}

struct MessageRefusal {
    const char* name;
    tvk::net::OrderKind kind;
    const char* payload;
    const char* field;
};

const MessageRefusal MessageRefusals[] = {
    {"ForZero", tvk::net::OrderKind::Text, R"({"text": "A", "for": 0})", "for"},
    {"ForBeyondAWeek", tvk::net::OrderKind::Text, R"({"text": "A", "for": 604801})", "for"},
    {"PriorityWithoutFor", tvk::net::OrderKind::Text, R"({"text": "A", "priority": 3})", "for"},
    {"UnknownField", tvk::net::OrderKind::Text, R"({"text": "A", "for": 60, "colour": 1})",
     "colour"},
    {"EmptyMessage", tvk::net::OrderKind::Text, R"({"text": " ", "for": 60})", ""},
    {"TextNotAString", tvk::net::OrderKind::Text, R"({"text": 5, "for": 60})", "text"},
    // JSON-looking texts are messages gone wrong, not texts to show as they were written.
    {"TextMisspelt", tvk::net::OrderKind::Text, R"({"txt":"hi","for":60})", "txt"},
    {"ForBeyondADouble", tvk::net::OrderKind::Text, R"({"text":"a","for":1e309})", "for"},
    {"ForWithoutText", tvk::net::OrderKind::Text, R"({"for":5})", "text"},
    {"ForWithoutAValue", tvk::net::OrderKind::Text, R"( {"text": "a", "for": })", "for"},
    {"PriorityFour", tvk::net::OrderKind::Alert, R"({"text": "A", "priority": 4})", "priority"},
    {"LifetimeZero", tvk::net::OrderKind::Alert, R"({"text": "A", "lifetime": 0})", "lifetime"},
};

class MessageOrders : public ::testing::TestWithParam<MessageRefusal> {};

TEST_P(MessageOrders, AreRefusedNamingTheField) {
    const tvk::agent::OrderReader reader(TVK_FONTS_DIR "/chartable.tvk");
    const auto read = reader.Read(GetParam().kind, GetParam().payload);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Error().field, GetParam().field) << read.Message();
}

INSTANTIATE_TEST_SUITE_P(Orders, MessageOrders, ::testing::ValuesIn(MessageRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Braces alone do not make a message: these stay texts, shown as they were sent.
TEST(MessageOrder, TextsThatAreNoJsonObjectOfMembersArePlainTexts) {
    const tvk::agent::OrderReader reader(TVK_FONTS_DIR "/chartable.tvk");
    for (const std::string text : {"{AB}", "{}", "{ braces } and more", R"({"quoted"})",
                                   R"({"a" b})", "[1, 2]", "{{time}}", "{\"unclosed"}) {
        const auto read = reader.Read(tvk::net::OrderKind::Text, text);
        ASSERT_TRUE(read) << text << ": " << read.Message();
        const auto* show = std::get_if<tvk::agent::ShowOrder>(&*read);
        ASSERT_NE(show, nullptr) << text;
        EXPECT_EQ(show->show.items.at(0).text, text);
    }
}

TEST(MessageOrder, ReadsTheTimeThePriorityAndTheLifetime) {
    const tvk::agent::OrderReader reader(TVK_FONTS_DIR "/chartable.tvk");
    const auto message = reader.Read(tvk::net::OrderKind::Text,
                                     R"({"text": "A", "for": 90, "priority": 1, "lifetime": 30})");
    ASSERT_TRUE(message) << message.Message();
    const auto& alert = std::get<tvk::agent::AlertOrder>(*message);
    EXPECT_EQ(alert.item.duration, std::chrono::seconds(90));
    EXPECT_EQ(alert.item.text, "A");
    EXPECT_EQ(alert.turn.priority, 1);
    EXPECT_EQ(alert.turn.lifetime, std::chrono::seconds(30));
    // Without "for", the text stands until another order, as a plain text does.
    const auto plain = reader.Read(tvk::net::OrderKind::Text, R"({"text": "A"})");
    ASSERT_TRUE(plain) << plain.Message();
    EXPECT_TRUE(std::holds_alternative<tvk::agent::ShowOrder>(*plain));
    const auto dismiss = reader.Read(tvk::net::OrderKind::Command, "dismiss");
    ASSERT_TRUE(dismiss);
    EXPECT_EQ(std::get<tvk::agent::CommandOrder>(*dismiss).command, tvk::agent::Command::Dismiss);
}

}  // namespace
}  // namespace agenttest
