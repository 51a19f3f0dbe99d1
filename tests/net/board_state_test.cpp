// A board's state as it goes on the wire, byte for byte as the page, tvkctl and Home Assistant's
// templates read it, and as others read it back, whoever published it.

#include "tvknet/board_state.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// The state the tests start from, with no alert and no refusal. Each test copies it and changes
// only what it is about, so a change here also changes the long expected text below.
tvk::net::BoardState Playing() {
    tvk::net::BoardState state;
    state.online = true;
    state.board = "b1";
    state.groups = {"hall"};
    state.instance = "42";
    state.port = "open";
    state.frames = 7;
    // 0.25 and the 0.75 written as "idle" are exact in binary, so both print without stray digits.
    state.lineBusy = 0.25;
    // The type picks the number among what an item can hold; it may also be a string, as for an
    // alert, or nothing.
    state.item = std::uint64_t{2};
    state.text = "Привет";
    // Each value is its text, age and error. One has an age and no error, the other the reverse,
    // so null is tried in both places. They are given as "t", "h" and written as "h", "t".
    state.values = {{"t", {"21", 5, std::nullopt}}, {"h", {"—", std::nullopt, "not JSON"}}};
    state.clockSteps = 1;
    state.clockMoved = -3600;
    state.console = "http://b1.local:8080/";
    state.consoles = {"http://b1.local:8080/", "http://10.0.0.5:8080/"};
    return state;
}

TEST(BoardState, GoesOnTheWireAsItsReadersExpectAndComesBackTheSame) {
    const tvk::net::BoardState state = Playing();
    // Unset fields such as "ends" and "refusal" are written as null, not left out, so readers find
    // them in every state.
    EXPECT_EQ(tvk::net::StateText(state),
              R"({"alert":false,"alertKind":null,"alertPriority":null,"alertZone":null,)"
              R"("board":"b1","cleared":false,"clock":{"moved":-3600,"steps":1},)"
              R"("console":"http://b1.local:8080/","consoles":["http://b1.local:8080/",)"
              R"("http://10.0.0.5:8080/"],"ends":null,"error":null,"frames":7,"groups":["hall"],)"
              R"("instance":"42","item":2,"line":{"busy":0.25,"idle":0.75},"live":false,)"
              R"("online":true,"paused":false,"port":"open","refusal":null,"text":"Привет",)"
              R"("values":{"h":{"age":null,"error":"not JSON","text":"—"},)"
              R"("t":{"age":5,"error":null,"text":"21"}}})");
    EXPECT_EQ(tvk::net::BoardStateFrom(tvk::net::ToJson(state)), state);

    tvk::net::BoardState alert = state;
    alert.item = std::string("alert");
    // The copy still has its `console` set, so it is the empty list that leaves out both fields.
    alert.consoles.clear();  // no console: neither field
    const nlohmann::json json = tvk::net::ToJson(alert);
    EXPECT_EQ(json["item"], "alert");
    EXPECT_FALSE(json.contains("console"));
    EXPECT_FALSE(json.contains("consoles"));
}

TEST(BoardState, SaysWhatAlertHasTheBoardAndWhyTheLastOrderWasRefused) {
    tvk::net::BoardState message = Playing();
    message.alert = true;
    message.item = std::string("alert");
    message.alertKind = "message";
    message.alertPriority = 3;
    message.error = "\"seconds\": out of range";
    // Carries the same text as `error`, so readers of either field are told the same. Here 2 is
    // the item, and no zone is given, so "zone" is missing from the expected text.
    message.refusal = tvk::net::Refusal(
        message.error, tvk::net::RefusalCause::Range(0.05, 86400, 99999), "seconds", 2);
    const nlohmann::json json = tvk::net::ToJson(message);
    EXPECT_EQ(json["alertKind"], "message");
    EXPECT_EQ(json["alertPriority"], 3);
    // Null means that no zone is named. Zones are numbers, so a reader must not take null for one
    // of them.
    EXPECT_EQ(json["alertZone"], nullptr);
    EXPECT_EQ(json["refusal"].dump(),
              R"({"code":"range","error":"\"seconds\": out of range","field":"seconds",)"
              R"("found":99999,"item":2,"max":86400,"min":0.05})");
    EXPECT_EQ(tvk::net::BoardStateFrom(json), message);

    // An alert in one zone: the item stays the number 2, while alertKind and alertZone tell of the
    // alert.
    tvk::net::BoardState zoned = Playing();
    zoned.alert = true;
    zoned.alertKind = "alert";
    zoned.alertZone = 1;
    EXPECT_EQ(tvk::net::ToJson(zoned)["alertZone"], 1);
    EXPECT_EQ(tvk::net::BoardStateFrom(tvk::net::ToJson(zoned)), zoned);
}

TEST(BoardState, IsReadLenientlyFromWhatAnyClientMayHavePublished) {
    // The least a state can say. Everything else must come back as unset, not make the reading
    // fail.
    const auto will = tvk::net::BoardStateFrom(nlohmann::json::parse(R"({"online": false})"));
    ASSERT_TRUE(will);
    EXPECT_EQ(will->online, false);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(will->item));

    // Nearly every field here is wrong in its own way, to show that each falls back alone.
    const auto odd = tvk::net::BoardStateFrom(nlohmann::json::parse(
        R"({"online": "yes", "item": -1, "text": 5, "groups": ["a", 1], "frames": -2,
            "values": {"v": 3, "w": {"text": "x", "age": "old"}}, "console": {}})"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->online, false);  // said, but not as a boolean
    EXPECT_TRUE(std::holds_alternative<std::monostate>(odd->item));
    EXPECT_EQ(odd->text, std::nullopt);
    // Only the entry that is no string is dropped; the rest of the list stays.
    EXPECT_EQ(odd->groups, std::vector<std::string>{"a"});
    EXPECT_EQ(odd->frames, 0u);
    // "v" is a bare number and goes altogether. "w" is an object, so it stays and loses only its
    // age, which is not a number.
    ASSERT_EQ(odd->values.size(), 1u);
    EXPECT_EQ(odd->values.at("w"), (tvk::net::StateValue{"x", std::nullopt, std::nullopt}));
    EXPECT_EQ(odd->console, "");

    const auto unsaid = tvk::net::BoardStateFrom(nlohmann::json::object());
    ASSERT_TRUE(unsaid);
    // Not said differs from said wrongly: "yes" above reads as false, while a missing field stays
    // unset.
    EXPECT_EQ(unsaid->online, std::nullopt);
    EXPECT_FALSE(tvk::net::BoardStateFrom(nlohmann::json("online")));
}

}  // namespace
