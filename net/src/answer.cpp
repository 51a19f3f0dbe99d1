#include "tvknet/answer.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace tvk {

namespace {

using Json = nlohmann::json;

Json CoverJson(const AnswerCover& cover) {
    return {{"kind", cover.kind},
            {"priority", cover.priority},
            {"until", cover.until.empty() ? Json(nullptr) : Json(cover.until)}};
}

bool IsLocalTimeText(const std::string& text) {
    return text.size() == 19 && text[10] == 'T' && std::ranges::all_of(text, [](char c) {
               return (c >= '0' && c <= '9') || c == '-' || c == 'T' || c == ':';
           });
}

std::optional<AnswerCover> CoverFrom(const Json& answer, const char* key) {
    const auto cover = answer.find(key);
    if (cover == answer.end() || !cover->is_object()) return std::nullopt;
    const auto kind = cover->find("kind");
    const auto priority = cover->find("priority");
    const auto until = cover->find("until");
    if (kind == cover->end() || (*kind != "alert" && *kind != "message")) return std::nullopt;
    if (priority == cover->end() || !priority->is_number_integer()) return std::nullopt;
    AnswerCover read{kind->get<std::string>(), priority->get<int>(), {}};
    if (until != cover->end() && until->is_string() && IsLocalTimeText(until->get<std::string>())) {
        read.until = until->get<std::string>();
    }
    return read;
}

}  // namespace

OrderAnswer RefusedAnswer(std::string error, std::size_t item, std::string field,
                          std::size_t zone) {
    OrderAnswer answer;
    answer.error = std::move(error);
    answer.item = item;
    answer.field = std::move(field);
    answer.zone = zone;
    return answer;
}

Json ToJson(const OrderAnswer& answer) {
    Json json = {{"ok", answer.ok}};
    if (answer.ok) json["kept"] = answer.kept;
    // A refusal always says why; an order taken only when its show cannot be kept.
    if (!answer.ok || !answer.error.empty()) json["error"] = answer.error;
    if (answer.zone > 0) json["zone"] = answer.zone;
    if (answer.item > 0) json["item"] = answer.item;
    if (!answer.field.empty()) json["field"] = answer.field;
    if (answer.behind) json["behind"] = CoverJson(*answer.behind);
    if (answer.waits) json["waits"] = CoverJson(*answer.waits);
    if (!answer.board.empty()) json["board"] = answer.board;
    return json;
}

std::string AnswerText(const OrderAnswer& answer) {
    return ToJson(answer).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<OrderAnswer> OrderAnswerFrom(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto text = [&json](const char* key) {
        const auto found = json.find(key);
        return found != json.end() && found->is_string() ? found->get<std::string>()
                                                         : std::string();
    };
    const auto whole = [&json](const char* key) -> std::size_t {
        const auto found = json.find(key);
        return found != json.end() && found->is_number_unsigned() ? found->get<std::size_t>() : 0;
    };
    OrderAnswer answer;
    answer.board = text("board");
    const auto ok = json.find("ok");
    answer.ok = ok != json.end() && ok->is_boolean() && ok->get<bool>();
    const auto kept = json.find("kept");
    answer.kept = kept == json.end() || !kept->is_boolean() || kept->get<bool>();
    answer.error = text("error");
    answer.item = whole("item");
    answer.field = text("field");
    answer.zone = whole("zone");
    answer.behind = CoverFrom(json, "behind");
    answer.waits = CoverFrom(json, "waits");
    return answer;
}

}  // namespace tvk
