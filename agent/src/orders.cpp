#include "tvkagent/orders.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

#include "tvk/encoding.h"
#include "tvkshow/json_read.h"
#include "tvkshow/show_file.h"

namespace tvk {

namespace {

using Json = nlohmann::json;

OrderRead Refused(OrderError error, std::string message, std::size_t item = 0,
                  std::string field = {}, std::size_t zone = 0) {
    return Failure<OrderError>{error, std::move(message), {}, item, std::move(field), zone};
}

OrderRead Accepted(Order order) {
    return order;
}

// A name the order gave (a field's, a value's) as a refusal quotes it: on one line, cut short.
std::string QuotedName(std::string_view name) {
    return "\"" + OneLine(name, 40, '?', "\u2026") + "\"";
}

// Where in a show an item stands: its zone (from 1; 0 in a show without zones) and its number.
struct ItemPlace {
    std::size_t zone = 0;
    std::size_t item = 0;
};

// Refuses the field `field` of the item at `place` (item 0: the show's own) of the show `name`.
OrderRead RefusedField(OrderError error, const std::string& name, ItemPlace place,
                       const std::string& field, const std::string& what) {
    std::string where;
    if (place.zone > 0) where += "zone " + std::to_string(place.zone) + ": ";
    if (place.item > 0) where += "item " + std::to_string(place.item) + ": ";
    return Refused(error, name + ": " + where + "\"" + field + "\": " + what, place.item, field,
                   place.zone);
}

// The first refusal `check` makes of an item of the show, in its items or its zones' items.
template <typename Check>
std::optional<OrderRead> CheckItems(const Json& show, Check check) {
    const auto checkList = [&](const Json& list, std::size_t zone) -> std::optional<OrderRead> {
        if (!list.is_array()) return std::nullopt;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i].is_object()) continue;
            if (auto refused = check(list[i], ItemPlace{zone, i + 1})) return refused;
        }
        return std::nullopt;
    };
    if (const auto items = show.find("items"); items != show.end()) return checkList(*items, 0);
    const auto zones = show.find("zones");
    if (zones == show.end() || !zones->is_array()) return std::nullopt;
    for (std::size_t z = 0; z < zones->size(); ++z) {
        const Json& zone = (*zones)[z];
        const auto items = zone.is_object() ? zone.find("items") : zone.end();
        if (items == zone.end()) continue;
        if (auto refused = checkList(*items, z + 1)) return refused;
    }
    return std::nullopt;
}

// Refuses a field that would make the agent read a file; none when there is none.
std::optional<OrderRead> FileField(const Json& show, const std::string& name) {
    if (show.contains("font")) {
        return RefusedField(OrderError::NamesAFile, name, {}, "font",
                            "an order may not name a file");
    }
    if (const auto values = show.find("values"); values != show.end() && values->is_object()) {
        for (const auto& [value, source] : values->items()) {
            if (source.is_object() && source.contains("file")) {
                return RefusedField(
                    OrderError::NamesAFile, name, {}, "values",
                    QuotedName(value) + ": an order may not name a file (values come over MQTT)");
            }
        }
    }
    return CheckItems(show, [&](const Json& item, ItemPlace place) -> std::optional<OrderRead> {
        for (const char* field : {"picture", "font"}) {
            if (item.contains(field)) {
                return RefusedField(
                    OrderError::NamesAFile, name, place, field,
                    "an order may not name a file (send pictures inline as \"data\")");
            }
        }
        return std::nullopt;
    });
}

// Refuses a clock format longer than any clock needs; none when there is none.
std::optional<OrderRead> LongClockField(const Json& show, const std::string& name) {
    return CheckItems(show, [&](const Json& item, ItemPlace place) -> std::optional<OrderRead> {
        const auto clock = item.find("clock");
        if (clock != item.end() && clock->is_string() &&
            clock->get_ref<const std::string&>().size() > MaxClockFormat) {
            return RefusedField(OrderError::Invalid, name, place, "clock",
                                "at most " + std::to_string(MaxClockFormat) + " characters");
        }
        return std::nullopt;
    });
}

// A zone number (from 1) as an order gives it: "zone": 2.
std::optional<std::size_t> ZoneNumber(const Json& value) {
    if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
        value.get<std::int64_t>() > static_cast<std::int64_t>(show::MaxZones)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(value.get<std::int64_t>());
}

const std::string ZoneRange =
    "must be a zone's number, from 1 to " + std::to_string(show::MaxZones);

// A number of seconds from `low` to `high` in `field` of `order`; none when it is not.
std::optional<std::chrono::nanoseconds> SecondsIn(const Json& order, const char* field, double low,
                                                  double high) {
    const Json& value = order[field];
    if (!value.is_number() || !(value.get<double>() >= low && value.get<double>() <= high)) {
        return std::nullopt;
    }
    return std::chrono::round<std::chrono::nanoseconds>(
        std::chrono::duration<double>(value.get<double>()));
}

// Takes "priority" and "lifetime" out of `order` into `turn`; a refusal when one is wrong.
std::optional<OrderRead> TakeTurn(Json& order, const std::string& name, show::AlertTurn& turn) {
    if (const auto field = order.find("priority"); field != order.end()) {
        if (!field->is_number_integer() || field->get<std::int64_t>() < show::LowPriority ||
            field->get<std::int64_t>() > show::UrgentPriority) {
            return Refused(OrderError::Invalid,
                           name + ": \"priority\": must be 1 (low), 2 (normal) or 3 (urgent)", 0,
                           "priority");
        }
        turn.priority = field->get<int>();
        order.erase(field);
    }
    if (order.contains("lifetime")) {
        turn.lifetime = SecondsIn(order, "lifetime", 1, MostMessageSeconds);
        if (!turn.lifetime) {
            return Refused(OrderError::Invalid,
                           name + ": \"lifetime\": must be a number of seconds from 1 to 604800", 0,
                           "lifetime");
        }
        order.erase("lifetime");
    }
    return std::nullopt;
}

OrderError FromShowError(show::ShowError error) {
    return error == show::ShowError::NotJson ? OrderError::NotJson : OrderError::Invalid;
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Whether `text` starts as a JSON object with a member: "{", a string, ":".
bool OpensWithAKey(std::string_view text) {
    const auto skipSpace = [&] {
        text.remove_prefix(std::min(text.find_first_not_of(" \t\r\n"), text.size()));
    };
    if (!text.starts_with('{')) return false;
    text.remove_prefix(1);
    skipSpace();
    if (!text.starts_with('"')) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            text.remove_prefix(i + 1);
            skipSpace();
            return text.starts_with(':');
        }
    }
    return false;
}

OrderRead TooLargeFor(const std::string& name) {
    return Refused(OrderError::TooLarge,
                   name + ": more than " + std::to_string(MaxOrderBytes) + " bytes");
}

}  // namespace

OrderReader::OrderReader(std::filesystem::path font, std::string board)
    : fontName_(font.string()),
      font_(LoadTypeface(font, TableReading::Exact)),
      board_(std::move(board)) {}

// Checks a show given as JSON; `name` names it in messages.
OrderRead OrderReader::ReadShowJson(const Json& json, std::string source,
                                    const std::string& name) const {
    if (!json.is_object()) return Refused(OrderError::Invalid, name + ": must be a JSON object");
    if (auto refused = FileField(json, name)) return std::move(*refused);
    if (auto refused = LongClockField(json, name)) return std::move(*refused);
    // Orders name no files: every text is set in the agent's own font, loaded once.
    show::ShowLoad load = show::ReadShowJson(json, name, {{}, &font_, fontName_});
    if (!load) {
        return Refused(FromShowError(load.ErrorKind()), load.Message(), load.Error().item,
                       load.Error().field, load.Error().zone);
    }
    for (const auto& [value, source] : load->values) {
        const std::string why = topics::NotForValues(source.where, board_);
        if (source.kind == show::ValueSource::Kind::Mqtt && !why.empty()) {
            return RefusedField(OrderError::Invalid, name, {}, "values",
                                "\"" + value + "\": \"mqtt\": \"" +
                                    OneLine(source.where, 60, '?', "\u2026") +
                                    "\" is no value's topic: " + why);
        }
    }
    return Accepted(ShowOrder{std::move(*load), std::move(source)});
}

namespace {

Json RefusalObject(std::string_view message, std::size_t item, std::string_view field,
                   std::size_t zone) {
    Json answer = {{"error", message}};
    if (zone > 0) answer["zone"] = zone;
    if (item > 0) answer["item"] = item;
    if (!field.empty()) answer["field"] = field;
    return answer;
}

}  // namespace

std::string AnswerJson(bool ok, std::string_view message, std::size_t item, std::string_view field,
                       std::size_t zone) {
    if (ok) return R"({"ok":true})";
    Json answer = RefusalObject(message, item, field, zone);
    answer["ok"] = false;
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string RefusalJson(std::string_view message, std::size_t item, std::string_view field,
                        std::size_t zone) {
    return RefusalObject(message, item, field, zone)
        .dump(-1, ' ', false, Json::error_handler_t::replace);
}

OrderRead OrderReader::Read(OrderKind kind, std::string_view payload) const {
    switch (kind) {
        case OrderKind::Show:
            return ReadShow(payload);
        case OrderKind::Text:
            return ReadText(payload);
        case OrderKind::Alert:
            return ReadAlert(payload);
        case OrderKind::Notify:
            return ReadNotify(payload);
        case OrderKind::Command:
            return ReadCommand(payload);
    }
    return Refused(OrderError::UnknownTopic, "unknown order");
}

OrderRead OrderReader::ReadShow(std::string_view text) const {
    if (text.size() > MaxOrderBytes) return TooLargeFor("show");
    JsonRead json = ReadJson(text);
    if (!json) return Refused(OrderError::NotJson, "show: not valid JSON at " + json.Message());
    return ReadShowJson(*json, std::string(text), "show");
}

// A text as one item, static at the left, set in the agent's font; or why not, the order's
// kind `name` first. `whenEmpty` says what to do instead of an empty text.
OrderRead OrderReader::ReadPlainText(std::string_view text, const std::string& name,
                                     const std::string& whenEmpty) const {
    if (text.size() > MaxOrderBytes) return TooLargeFor(name);
    if (!IsValidUtf8(text)) return Refused(OrderError::NotText, name + ": not UTF-8");
    if (Trimmed(text).empty()) return Refused(OrderError::Invalid, name + ": empty" + whenEmpty);
    if (!font_) {
        return Refused(OrderError::Invalid,
                       name + ": \"font\": " + fontName_ + ": " + font_.Message(), 0, "font");
    }
    show::Item item;
    item.image = Typeset(**font_, text).columns;
    item.text = std::string(text);
    return Accepted(AlertOrder{std::move(item)});
}

OrderRead OrderReader::ReadText(std::string_view text) const {
    // {"text": ..., "for": SECONDS}: a message for a while, after which the show goes on. A JSON
    // object of any member is read as one, and so is a text that starts as one ({"key": ...) but
    // is no JSON, so that a mistyped message is refused, not shown as it was written. Other texts
    // with braces ("{AB}", "{}") are plain texts.
    if (text.size() > MaxOrderBytes) return TooLargeFor("text");
    if (Trimmed(text).starts_with("{")) {
        JsonRead json = ReadJson(text);
        if (json && json->is_object() && !json->empty()) return ReadMessage(*json);
        if (!json && OpensWithAKey(Trimmed(text))) {
            const Failure<JsonError>& failure = json.Error();
            const std::string field = failure.field.empty() ? "" : "\"" + failure.field + "\": ";
            return Refused(OrderError::NotJson,
                           "text: " + field + "not valid JSON at " + failure.message +
                               " (a timed message is {\"text\": ..., \"for\": SECONDS})",
                           0, failure.field);
        }
    }
    return ReadTextShow(text);
}

// A plain text: the show of that one text, until another order.
OrderRead OrderReader::ReadTextShow(std::string_view text) const {
    OrderRead read = ReadPlainText(text, "text", " (the command clear blanks the board)");
    if (!read) return read;
    // Kept in the state folder as the show it stands for, where braces are written double.
    std::string shown;
    for (const char c : text) shown += c == '{' || c == '}' ? std::string(2, c) : std::string(1, c);
    std::string source = Json{{"items", Json::array({{{"text", shown}}})}}.dump();
    show::Item item = std::move(std::get<AlertOrder>(*read).item);
    return Accepted(ShowOrder{show::Show{{std::move(item)}}, std::move(source)});
}

OrderRead OrderReader::ReadMessage(Json& order) const {
    show::AlertTurn turn;
    if (auto refused = TakeTurn(order, "text", turn)) return std::move(*refused);
    for (const auto& [key, value] : order.items()) {
        if (key != "text" && key != "for") {
            return Refused(OrderError::Invalid, "text: " + QuotedName(key) + ": unknown field", 0,
                           key.substr(0, 40));
        }
    }
    if (!order.contains("text")) {
        return Refused(OrderError::Invalid,
                       "text: \"text\": missing (a timed message is {\"text\": ..., \"for\": "
                       "SECONDS})",
                       0, "text");
    }
    if (!order["text"].is_string()) {
        return Refused(OrderError::Invalid, "text: \"text\": must be a string", 0, "text");
    }
    const std::string words = order["text"].get<std::string>();
    if (!order.contains("for")) {
        if (turn.priority != show::AlertTurn{}.priority || turn.lifetime) {
            return Refused(OrderError::Invalid,
                           "text: \"priority\" and \"lifetime\" are for a message with \"for\"", 0,
                           "for");
        }
        return ReadTextShow(words);
    }
    const auto seconds = SecondsIn(order, "for", 1, MostMessageSeconds);
    if (!seconds) {
        return Refused(OrderError::Invalid,
                       "text: \"for\": must be a number of seconds from 1 to 604800", 0, "for");
    }
    OrderRead read = ReadPlainText(words, "text", "");
    if (!read) return read;
    AlertOrder& message = std::get<AlertOrder>(*read);
    message.item.duration = *seconds;
    message.turn = turn;
    message.turn.message = true;
    return read;
}

OrderRead OrderReader::ReadNotify(std::string_view text) const {
    return ReadPlainText(text, "notify", "");
}

OrderRead OrderReader::ReadAlert(std::string_view text) const {
    if (text.size() > MaxOrderBytes) return TooLargeFor("alert");
    JsonRead item = ReadJson(text);
    if (!item) return Refused(OrderError::NotJson, "alert: not valid JSON at " + item.Message());
    if (!item->is_object()) {
        return Refused(OrderError::Invalid, "alert: must be a JSON object");
    }
    std::optional<std::size_t> zone;
    if (const auto field = item->find("zone"); field != item->end()) {
        zone = ZoneNumber(*field);
        if (!zone) return Refused(OrderError::Invalid, "alert: \"zone\": " + ZoneRange, 0, "zone");
        item->erase(field);
    }
    show::AlertTurn turn;
    if (auto refused = TakeTurn(*item, "alert", turn)) return std::move(*refused);
    OrderRead read = ReadShowJson(Json{{"items", Json::array({std::move(*item)})}}, {}, "alert");
    if (!read) {
        // The alert is no item of a show, though the message counts it as item 1.
        return Refused(read.ErrorKind(), read.Message(), 0, read.Error().field);
    }
    return Accepted(
        AlertOrder{std::move(std::get<ShowOrder>(*read).show.items.front()), zone, turn});
}

OrderRead OrderReader::ReadCommand(std::string_view text) const {
    std::string word(Trimmed(text));
    std::optional<std::size_t> zone;
    bool zoneGiven = false;
    if (word.starts_with("{")) {
        const JsonRead json = ReadJson(word);
        if (!json) {
            return Refused(OrderError::NotJson, "command: not valid JSON at " + json.Message());
        }
        const Json& order = *json;
        if (!order.is_object() || !order.contains("command") || !order["command"].is_string()) {
            return Refused(OrderError::Invalid, "\"command\": must be a string", 0, "command");
        }
        word = order["command"].get<std::string>();
        if (const auto field = order.find("zone"); field != order.end()) {
            zoneGiven = true;
            zone = ZoneNumber(*field);
        }
    } else if (const auto space = word.find(' '); space != std::string::npos) {
        // "next 2"
        zoneGiven = true;
        zone =
            ZoneNumber(Json::parse(Trimmed(std::string_view(word).substr(space)), nullptr, false));
        word.resize(space);
    }
    for (const auto& [name, command] :
         {std::pair{"pause", Command::Pause}, std::pair{"resume", Command::Resume},
          std::pair{"clear", Command::Clear}, std::pair{"next", Command::Next},
          std::pair{"dismiss", Command::Dismiss}}) {
        if (word != name) continue;
        if (zoneGiven && command != Command::Next) {
            return Refused(OrderError::Invalid,
                           "\"zone\": only next acts on one zone; the others act on the board", 0,
                           "zone");
        }
        if (zoneGiven && !zone) {
            return Refused(OrderError::Invalid, "\"zone\": " + ZoneRange, 0, "zone");
        }
        return Accepted(CommandOrder{command, zone});
    }
    return Refused(OrderError::NotACommand,
                   "\"command\": must be pause, resume, clear, next or dismiss", 0, "command");
}

}  // namespace tvk
