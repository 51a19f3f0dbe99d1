/*
 * Turns an agent's answer into JSON and back. Writing builds on the refusal's own JSON when the
 * order was refused and on an empty object when it was taken; reading makes the same split by
 * "ok". The reader never fails over a single member: only JSON that is no object gives none.
 */
#include "tvknet/answer.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

namespace tvk::net {

namespace {

using Json = nlohmann::json;

Json CoverJson(const AnswerCover& cover) {
    return {{"kind", cover.kind},
            {"priority", cover.priority},
            {"until", cover.until.empty() ? Json(nullptr) : Json(cover.until)}};
}

// A check of the shape only: 19 characters with the T at index 10, as in "2024-05-01T08:30:00".
// Whether the digits make a real date is not looked at.
bool IsLocalTimeText(const std::string& text) {
    return text.size() == 19 && text[10] == 'T' && std::ranges::all_of(text, [](char c) {
               return (c >= '0' && c <= '9') || c == '-' || c == 'T' || c == ':';
           });
}

// Kind and priority are both needed, and without either the whole cover is dropped; a missing or
// malformed "until" only leaves the end unknown.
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

// Relies on the default `ok` of false. `kept` stays true here, but ToJson writes it only for an
// order taken.
OrderAnswer RefusedAnswer(Refusal refusal) {
    OrderAnswer answer;
    answer.refusal = std::move(refusal);
    return answer;
}

Json ToJson(const OrderAnswer& answer) {
    // A refusal always says why; an order taken only when its show cannot be kept.
    Json json = answer.ok ? Json::object() : ToJson(answer.refusal);
    // Set after the refusal's members are in place, since a refused answer starts as the object
    // that ToJson made of the refusal.
    json["ok"] = answer.ok;
    if (answer.ok) json["kept"] = answer.kept;
    if (answer.ok && !answer.refusal.error.empty()) json["error"] = answer.refusal.error;
    if (answer.behind) json["behind"] = CoverJson(*answer.behind);
    if (answer.waits) json["waits"] = CoverJson(*answer.waits);
    if (!answer.board.empty()) json["board"] = answer.board;
    return json;
}

std::string AnswerText(const OrderAnswer& answer) {
    // An indent of -1 keeps the text on one line. With the library's default handler, dump throws
    // on a byte that is not UTF-8.
    return ToJson(answer).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<OrderAnswer> OrderAnswerFrom(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto text = [&json](const char* key) {
        const auto found = json.find(key);
        return found != json.end() && found->is_string() ? found->get<std::string>()
                                                         : std::string();
    };
    OrderAnswer answer;
    answer.board = text("board");
    const auto ok = json.find("ok");
    // A missing or non-boolean "ok" counts as refused, so {} reads as a refusal with the code
    // Other.
    answer.ok = ok != json.end() && ok->is_boolean() && ok->get<bool>();
    const auto kept = json.find("kept");
    // The opposite lean to "ok": only a plain false says that the show is not kept.
    answer.kept = kept == json.end() || !kept->is_boolean() || kept->get<bool>();
    if (answer.ok) {
        // For an order taken only the sentence is read, so the refusal's code stays at its default
        // even when the JSON holds a "code".
        answer.refusal.error = text("error");
    } else {
        answer.refusal = RefusalFromJson(json);
    }
    answer.behind = CoverFrom(json, "behind");
    answer.waits = CoverFrom(json, "waits");
    return answer;
}

}  // namespace tvk::net
