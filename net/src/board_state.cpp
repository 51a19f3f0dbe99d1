/*
 * Turns a board's state into the JSON its agent publishes and reads such JSON back. Writing spells
 * out most absent values as null; reading goes through small helpers that check a member's type
 * before taking it, so null, a missing member and one of the wrong type all end as the field's
 * default. One bad member therefore never costs the rest of the state. A field added here needs
 * its line in both ToJson and BoardStateFrom, under the same key.
 */
#include "tvknet/board_state.h"

#include <nlohmann/json.hpp>

namespace tvk::net {

namespace {

using Json = nlohmann::json;

template <typename Value>
Json OrNull(const std::optional<Value>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// The variant's alternatives map to a JSON number, a string or null. The number stays unsigned,
// which is what BoardStateFrom asks for when it reads the item back.
Json ItemJson(const StateItem& item) {
    if (const auto* number = std::get_if<std::uint64_t>(&item)) return *number;
    if (const auto* word = std::get_if<std::string>(&item)) return *word;
    return nullptr;
}

std::string TextOf(const Json& json, const char* key) {
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<std::string> OptionalTextOf(const Json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool FlagOf(const Json& json, const char* key) {
    const auto found = json.find(key);
    return found != json.end() && found->is_boolean() && found->get<bool>();
}

// Zero stands for a missing member or one that is no number. Unsigned types also refuse negative
// numbers and fractions, since converting -1 would give a huge count: "frames": -1 reads as 0.
// Signed types take a fraction and cut it, so 2.7 steps read as 2.
template <typename Number>
Number NumberOf(const Json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number()) return Number{};
    if constexpr (std::is_unsigned_v<Number>) {
        if (!found->is_number_unsigned()) return Number{};
    }
    return found->get<Number>();
}

// Elements that are not strings are skipped and the others keep their order: ["a", 5, "b"] gives
// "a" and "b".
std::vector<std::string> TextsOf(const Json& json, const char* key) {
    std::vector<std::string> texts;
    const auto found = json.find(key);
    if (found == json.end() || !found->is_array()) return texts;
    for (const Json& text : *found) {
        if (text.is_string()) texts.push_back(text.get<std::string>());
    }
    return texts;
}

}  // namespace

Json ToJson(const BoardState& state) {
    // A state that does not say whether it is online is written as online, so reading it back
    // gives true and not none.
    Json json = {{"online", state.online.value_or(true)},
                 {"board", state.board},
                 {"groups", state.groups},
                 {"instance", state.instance},
                 {"port", OrNull(state.port)},
                 {"paused", state.paused},
                 {"cleared", state.cleared},
                 {"alert", state.alert},
                 {"live", state.live},
                 {"frames", state.frames}};
    // The idle share is derived from the busy one, 0.25 busy giving 0.75 idle; BoardStateFrom
    // reads only "busy".
    json["line"] = Json::object({{"busy", state.lineBusy}, {"idle", 1 - state.lineBusy}});
    json["item"] = ItemJson(state.item);
    json["text"] = OrNull(state.text);
    json["ends"] = OrNull(state.ends);
    json["alertKind"] = OrNull(state.alertKind);
    json["alertPriority"] = OrNull(state.alertPriority);
    json["alertZone"] = OrNull(state.alertZone);
    // Starts as an object so that a board without values publishes {} and not null.
    Json values = Json::object();
    for (const auto& [name, value] : state.values) {
        values[name] = {{"text", value.text},
                        {"age", value.age ? Json(*value.age) : Json(nullptr)},
                        {"error", OrNull(value.error)}};
    }
    json["values"] = std::move(values);
    json["clock"] = {{"steps", state.clockSteps}, {"moved", state.clockMoved}};
    // No error is null on the wire and an empty string in the struct; TextOf turns the null back
    // into the empty string.
    json["error"] = state.error.empty() ? Json(nullptr) : Json(state.error);
    json["refusal"] = state.refusal ? ToJson(*state.refusal) : Json(nullptr);
    // Both keys depend on the list: with no consoles, neither is written, whatever `console`
    // holds.
    if (!state.consoles.empty()) {
        json["console"] = state.console;
        json["consoles"] = state.consoles;
    }
    return json;
}

std::string StateText(const BoardState& state) {
    // States quote what came from outside; a byte that is not UTF-8 must not end the agent.
    return ToJson(state).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<BoardState> BoardStateFrom(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    BoardState state;
    // FlagOf alone would read an absent "online" as false; asking for the key first keeps "not
    // said" apart from "offline".
    if (json.contains("online")) state.online = FlagOf(json, "online");
    state.board = TextOf(json, "board");
    state.groups = TextsOf(json, "groups");
    state.instance = TextOf(json, "instance");
    state.port = OptionalTextOf(json, "port");
    state.paused = FlagOf(json, "paused");
    state.cleared = FlagOf(json, "cleared");
    state.alert = FlagOf(json, "alert");
    state.live = FlagOf(json, "live");
    state.frames = NumberOf<std::uint64_t>(json, "frames");
    if (const auto line = json.find("line"); line != json.end() && line->is_object()) {
        state.lineBusy = NumberOf<double>(*line, "busy");
    }
    // Null, a negative number, a fraction or any other type matches neither test and leaves the
    // item at none.
    if (const auto item = json.find("item"); item != json.end()) {
        if (item->is_number_unsigned()) state.item = item->get<std::uint64_t>();
        if (item->is_string()) state.item = item->get<std::string>();
    }
    state.text = OptionalTextOf(json, "text");
    state.ends = OptionalTextOf(json, "ends");
    state.alertKind = OptionalTextOf(json, "alertKind");
    // A priority may be negative, so any integer is taken; the zone below must be unsigned.
    // Neither goes through NumberOf, whose 0 for a missing number would pass for a real one.
    if (const auto priority = json.find("alertPriority");
        priority != json.end() && priority->is_number_integer()) {
        state.alertPriority = priority->get<int>();
    }
    if (const auto zone = json.find("alertZone");
        zone != json.end() && zone->is_number_unsigned()) {
        state.alertZone = zone->get<std::size_t>();
    }
    if (const auto values = json.find("values"); values != json.end() && values->is_object()) {
        for (const auto& [name, value] : values->items()) {
            // An entry that is no object is left out altogether, while an object with wrong
            // members still gets its entry, with an empty text and no age or error.
            if (!value.is_object()) continue;
            StateValue read{TextOf(value, "text"), std::nullopt, OptionalTextOf(value, "error")};
            if (const auto age = value.find("age");
                age != value.end() && age->is_number_integer()) {
                read.age = age->get<std::int64_t>();
            }
            state.values.emplace(name, std::move(read));
        }
    }
    if (const auto clock = json.find("clock"); clock != json.end() && clock->is_object()) {
        state.clockSteps = NumberOf<std::int64_t>(*clock, "steps");
        state.clockMoved = NumberOf<std::int64_t>(*clock, "moved");
    }
    state.error = TextOf(json, "error");
    // The usual null of a board without an error must stay none: RefusalFromJson would make a
    // Refusal of it, with the code Other.
    if (const auto refusal = json.find("refusal"); refusal != json.end() && refusal->is_object()) {
        state.refusal = RefusalFromJson(*refusal);
    }
    state.console = TextOf(json, "console");
    state.consoles = TextsOf(json, "consoles");
    return state;
}

}  // namespace tvk::net
