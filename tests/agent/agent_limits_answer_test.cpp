// GET /api/limits says what the agent's readers take: each range's ends are taken and a step
// beyond either is refused, each transition named is one a show may give, and the most zones
// and the longest clock format are where the reader draws its line; the refusal codes listed are
// those answers give.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tvkagent/console_limits.h"
#include "tvkagent/orders.h"

namespace agenttest {
namespace {

using Json = nlohmann::json;

const Json& Limits() {
    static const Json limits = Json::parse(tvk::agent::ConsoleLimitsJson());
    return limits;
}

const tvk::agent::OrderReader& Reader() {
    static const tvk::agent::OrderReader reader(TVK_FONTS_DIR "/chartable.tvk");
    return reader;
}

bool ShowTaken(const Json& show) {
    return static_cast<bool>(Reader().ReadShow(show.dump()));
}

bool ItemTaken(const std::string& field, const Json& value) {
    return ShowTaken({{"items", {{{"text", "A"}, {field, value}}}}});
}

// The ends of `range` ({"min", "max"}) are taken by `taken` and a step beyond each is not.
void ExpectEnds(const std::string& what, const Json& range, double step,
                const std::function<bool(const Json&)>& taken) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(range.contains("min") && range.contains("max")) << range;
    const double low = range["min"].get<double>();
    const double high = range["max"].get<double>();
    EXPECT_TRUE(taken(range["min"]));
    EXPECT_TRUE(taken(range["max"]));
    EXPECT_FALSE(taken(low - step));
    EXPECT_FALSE(taken(high + step));
}

TEST(LimitsAnswer, RangesAreTheReadersOwn) {
    const struct {
        const char* field;
        const char* limit;
        double step;
    } items[] = {
        {"seconds", "seconds", 0.01},
        {"in-seconds", "transitionSeconds", 0.01},
        {"out-seconds", "transitionSeconds", 0.01},
        {"speed", "speed", 1},
        {"repeat", "repeat", 1},
    };
    for (const auto& item : items) {
        ExpectEnds(item.field, Limits()[item.limit], item.step,
                   [&](const Json& value) { return ItemTaken(item.field, value); });
    }
    ExpectEnds("a message's for", Limits()["messageSeconds"], 1, [](const Json& value) {
        return static_cast<bool>(Reader().ReadText(Json{{"text", "A"}, {"for", value}}.dump()));
    });
    ExpectEnds("an alert's priority", Limits()["priority"], 1, [](const Json& value) {
        return static_cast<bool>(
            Reader().ReadAlert(Json{{"text", "A"}, {"priority", value}}.dump()));
    });
    ExpectEnds("a value's stale", Limits()["staleSeconds"], 1, [](const Json& value) {
        return ShowTaken({{"items", {{{"text", "{v}"}}}},
                          {"values", {{"v", {{"mqtt", "a/b"}, {"stale", value}}}}}});
    });
}

TEST(LimitsAnswer, TransitionsAreThoseAShowNames) {
    const Json& transitions = Limits()["transitions"];
    ASSERT_FALSE(transitions.empty());
    for (const Json& name : transitions) {
        EXPECT_TRUE(ItemTaken("in", name)) << name;
        EXPECT_TRUE(ItemTaken("out", name)) << name;
    }
    EXPECT_FALSE(ItemTaken("in", "none")) << "none goes out only, and is not listed";
}

// The codes listed are the codes answers give, every one of them, so that a page that knows each
// listed code words every refusal; the refusals the reader gives here carry listed codes.
TEST(LimitsAnswer, RefusalCodesAreTheAnswersOwn) {
    const Json& codes = Limits()["refusalCodes"];
    std::vector<std::string> names;
    for (const auto& [code, name] : tvk::net::RefusalCodeNames) names.emplace_back(name);
    EXPECT_EQ(codes, Json(names));
    for (const auto& [kind, order] :
         {std::pair{tvk::net::OrderKind::Show, "{"}, std::pair{tvk::net::OrderKind::Text, " "},
          std::pair{tvk::net::OrderKind::Command, "jump"},
          std::pair{tvk::net::OrderKind::Alert, R"({"text": "A", "seconds": 0})"}}) {
        const tvk::agent::OrderRead read = Reader().Read(kind, order);
        ASSERT_FALSE(read) << order;
        const Json refusal = tvk::net::ToJson(tvk::net::RefusalOf(read.Error()));
        EXPECT_NE(std::ranges::find(codes, refusal["code"]), codes.end()) << refusal;
    }
}

TEST(LimitsAnswer, TheMostZonesAndTheLongestClockFormat) {
    const int columns = Limits()["columns"].get<int>();
    const auto zones = [&](int count) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i)
            list.push_back({{"columns", {i, i}}, {"items", {{{"text", "A"}}}}});
        return Json{{"zones", list}};
    };
    const int most = Limits()["zones"].get<int>();
    ASSERT_LE(most, columns);
    EXPECT_TRUE(ShowTaken(zones(most)));
    EXPECT_FALSE(ShowTaken(zones(most + 1)));
    EXPECT_FALSE(
        ShowTaken({{"zones", {{{"columns", {0, columns}}, {"items", {{{"text", "A"}}}}}}}}));

    const std::size_t longest = Limits()["clockFormat"].get<std::size_t>();
    EXPECT_TRUE(ShowTaken({{"items", {{{"clock", std::string(longest, 'H')}}}}}));
    EXPECT_FALSE(ShowTaken({{"items", {{{"clock", std::string(longest + 1, 'H')}}}}}));
}

}  // namespace
}  // namespace agenttest
