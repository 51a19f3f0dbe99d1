// Zones and live values on a running agent: values come from the topics the show names (retained
// ones at once), the state tells each value's text and age, and next and alerts may name a zone.
// Also the order reader's refusals for zones, values and zone numbers.

#include "tvkagent/orders.h"
#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

// Builds the expected picture of a board with two zones: each side draws its own columns and the
// OR lays one over the other. This works because the frames combined here light different columns.
// The left frame is taken by value, so the caller's copy stays as it was.
DisplayFrame operator|(DisplayFrame a, const DisplayFrame& b) {
    for (std::size_t x = 0; x < a.size(); ++x) a[x] = static_cast<tvk::ColumnByte>(a[x] | b[x]);
    return a;
}

using ZonedBoard = OrderedBoard;

TEST_F(ZonedBoard, AValueFromItsTopicStandsInItsZoneAndFollowsTheTopic) {
    ASSERT_TRUE(Ready());
    // Retained before the show names the topic: the board has its number at once.
    ASSERT_TRUE(probe.Publish("shop/rates", R"({"rates": {"usd": 92.456}})", true));
    // The format rounds 92.456 to "92.5", and right alignment puts the text's end at column 59,
    // the last of its zone.
    ASSERT_TRUE(Order("show", R"({
        "values": {"usd": {"mqtt": "shop/rates", "pointer": "/rates/usd", "format": "%.1f"}},
        "zones": [{"columns": [0, 59], "items": [{"text": "{usd}", "align": "right"}]},
                  {"columns": [60, 179], "items": [{"data": "AQ=="}]}]})"));
    const DisplayFrame beside = FrameWith({0x01}, 60);
    // "92.5" is 24 columns wide, so it starts at 60 - 24 = 36 and fills 36 to 59. "101.0" below is
    // 30 wide and starts at 30, so the start moves left while the neighbour at column 60 stays
    // put.
    const auto first = board.sim.AwaitFrame(TextFrame("92.5", 60 - 24) | beside);
    ASSERT_TRUE(first) << board.agent->Errors();
    ASSERT_TRUE(AwaitState(probe, "b1", [](const Json& s) {
        // The text must be the formatted one, not the raw number. The age depends on when the
        // state was sent, so only its type is checked.
        return s.value("/values/usd/text"_json_pointer, Json()) == "92.5" &&
               s.value("/values/usd/age"_json_pointer, Json()).is_number();
    }));

    ASSERT_TRUE(probe.Publish("shop/rates", R"({"rates": {"usd": 101}})"));
    EXPECT_TRUE(board.sim.AwaitFrame(TextFrame("101.0", 60 - 30) | beside, *first));

    // A show without values: the state lists none, and the topic is left.
    ASSERT_TRUE(Order("text", "AB"));
    // A state without the "values" key yields null here, which does not equal an empty object, so
    // the key must be present and empty.
    EXPECT_TRUE(AwaitState(
        probe, "b1", [](const Json& s) { return s.value("values", Json()) == Json::object(); }));
}

TEST_F(ZonedBoard, NextAndAnAlertMayNameAZone) {
    ASSERT_TRUE(Ready());
    // Each item lasts 60 seconds, so the changes awaited below come from the orders and not from
    // an item running out.
    ASSERT_TRUE(Order("show", R"({"zones": [
        {"columns": [0, 89], "items": [{"data": "AQ==", "seconds": 60}, {"data": "Ag==", "seconds": 60}]},
        {"columns": [90, 179], "items": [{"data": "Aw==", "seconds": 60}, {"data": "BA==", "seconds": 60}]}]})"));
    // The frame with one byte at the first column of each zone, 0 and 90; the pair of numbers
    // tells which item each zone is showing.
    const auto one = [](int left, int right) {
        return FrameWith({static_cast<tvk::ColumnByte>(left)}, 0) |
               FrameWith({static_cast<tvk::ColumnByte>(right)}, 90);
    };
    auto at = board.sim.AwaitFrame(one(1, 3));
    ASSERT_TRUE(at);
    // The plain form moves zone 2 alone, from (1, 3) to (1, 4); the JSON form then moves zone 1
    // alone, to (2, 4). Each wait is given the previous match, so that match has to be asserted
    // before it is dereferenced.
    ASSERT_TRUE(Order("command", "next 2"));
    at = board.sim.AwaitFrame(one(1, 4), *at);
    ASSERT_TRUE(at);
    ASSERT_TRUE(Order("command", R"({"command": "next", "zone": 1})"));
    at = board.sim.AwaitFrame(one(2, 4), *at);
    ASSERT_TRUE(at);
    // The one-column alert is aligned to the right end of zone 2, column 179, and column 90 goes
    // dark while zone 1 keeps its 2.
    ASSERT_TRUE(Order("alert", R"({"data": "BQ==", "zone": 2, "align": "right", "seconds": 30})"));
    EXPECT_TRUE(board.sim.AwaitFrame(FrameWith({2}, 0) | FrameWith({5}, 179), *at));
}

// One order the reader must refuse. The name becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct ReaderRefusal {
    const char* name;
    tvk::net::OrderKind kind;
    std::string payload;
    const char* json;  // the refusal as the console gets it
};

// Zones and items count from 1, columns from 0: zones 0 to 90 and 80 to 179 share columns 80 to
// 90, and the later zone is the one refused. Zone numbers 0 and 17 lie just outside the range 1 to
// 16. The expected texts need the j delimiter because some contain a parenthesis followed by a
// quote, which would end a plain raw string.
const ReaderRefusal ReaderRefusals[] = {
    {"OverlappingZones", tvk::net::OrderKind::Show,
     R"({"zones": [{"columns": [0, 90], "items": []}, {"columns": [80, 179], "items": []}]})",
     R"j({"code":"other","error":"show: zone 2: \"columns\": overlaps zone 1 (columns 0 to 90)","field":"columns","zone":2})j"},
    {"ItemInAZone", tvk::net::OrderKind::Show,
     R"({"zones": [{"columns": [0, 9], "items": [{"text": "A", "speed": 0}]}]})",
     R"j({"code":"range","error":"show: zone 1: item 1: \"speed\": must be from 1 to 10 (found 0)","field":"speed","found":0,"item":1,"max":10,"min":1,"zone":1})j"},
    {"PictureFileInAZone", tvk::net::OrderKind::Show,
     R"({"zones": [{"columns": [0, 9], "items": []}, {"columns": [10, 20], "items": [{"picture": "/etc/passwd"}]}]})",
     R"j({"code":"file","error":"show: zone 2: item 1: \"picture\": an order may not name a file (send pictures inline as \"data\")","field":"picture","item":1,"zone":2})j"},
    {"FileValue", tvk::net::OrderKind::Show,
     R"({"values": {"n": {"file": "/etc/hostname"}}, "items": [{"text": "{n}"}]})",
     R"j({"code":"file","error":"show: \"values\": \"n\": an order may not name a file (values come over MQTT)","field":"values"})j"},
    {"AlertZoneZero", tvk::net::OrderKind::Alert, R"({"text": "A", "zone": 0})",
     R"j({"code":"range","error":"alert: \"zone\": must be a zone's number, from 1 to 16","field":"zone","found":0,"max":16,"min":1})j"},
    {"NextZoneSeventeen", tvk::net::OrderKind::Command, "next 17",
     R"j({"code":"range","error":"\"zone\": must be a zone's number, from 1 to 16","field":"zone","found":17,"max":16,"min":1})j"},
    {"PauseInAZone", tvk::net::OrderKind::Command, R"({"command": "pause", "zone": 1})",
     R"j({"code":"unknown","error":"\"zone\": only next acts on one zone; the others act on the board","field":"zone","found":"zone"})j"},
};

class OrderReaderRefuses : public ::testing::TestWithParam<ReaderRefusal> {};

TEST_P(OrderReaderRefuses, NamingTheZoneItemAndField) {
    const tvk::agent::OrderReader reader(TVK_FONTS_DIR "/chartable.tvk");
    const auto read = reader.Read(GetParam().kind, GetParam().payload);
    ASSERT_FALSE(read);
    // Compared as text, not as parsed JSON, so the order of the keys and the spacing count too.
    EXPECT_EQ(tvk::agent::RefusalJson(tvk::net::RefusalOf(read.Error())), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(Orders, OrderReaderRefuses, ::testing::ValuesIn(ReaderRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrderReaderZones, ReadsTheZoneOfNextAndOfAnAlert) {
    const tvk::agent::OrderReader reader(TVK_FONTS_DIR "/chartable.tvk");
    // The list's pairs must all have one type, hence the optional spelled out in each. A bare
    // "next" must leave the zone empty rather than give it a number, and 16 is the highest zone
    // allowed.
    for (const auto& [payload, zone] :
         {std::pair{"next", std::optional<std::size_t>{}},
          std::pair{"next 3", std::optional<std::size_t>{3}},
          std::pair{R"({"command": "next", "zone": 16})", std::optional<std::size_t>{16}}}) {
        const auto read = reader.Read(tvk::net::OrderKind::Command, payload);
        ASSERT_TRUE(read) << payload << ": " << read.Message();
        // std::get throws if the reader returned another kind of order, which fails the test.
        const auto& command = std::get<tvk::agent::CommandOrder>(*read);
        EXPECT_EQ(command.command, tvk::agent::Command::Next);
        EXPECT_EQ(command.zone, zone) << payload;
    }
    const auto alert = reader.Read(tvk::net::OrderKind::Alert, R"({"text": "A", "zone": 2})");
    ASSERT_TRUE(alert) << alert.Message();
    EXPECT_EQ(std::get<tvk::agent::AlertOrder>(*alert).zone, std::optional<std::size_t>{2});
}

}  // namespace
}  // namespace agenttest
