#pragma once

// An agent's answer to an order, the same over MQTT (to the order's response topic) and HTTP, and
// as its senders read it back. On the wire: {"ok": true}, with "kept": false and the "error" when
// a show plays but cannot be kept; or {"ok": false, "error"} with the "item", "field" and "zone"
// the refusal points at; with "behind" or "waits" (a cover) when an order taken does not show at
// once; and over MQTT the "board" that answers.

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tvk {

// The alert or message on a board that an order plays or waits behind.
struct AnswerCover {
    std::string kind;  // "alert" or "message"
    int priority = 0;
    std::string until;  // when it ends, "YYYY-MM-DDTHH:MM:SS" in the board's time; empty: unknown

    bool operator==(const AnswerCover&) const = default;
};

struct OrderAnswer {
    bool ok = false;
    bool kept = true;  // for an order taken: whether a restart brings its show back
    // Why the order was refused, or why its show cannot be kept; with where in the order the
    // refusal points (the item and zone from 1, 0 for none).
    std::string error;
    std::size_t item = 0;
    std::string field;
    std::size_t zone = 0;
    std::optional<AnswerCover> behind;  // the show or text plays behind it
    std::optional<AnswerCover> waits;   // the alert or message waits behind it
    std::string board;                  // empty: not said (HTTP)

    bool operator==(const OrderAnswer&) const = default;
};

// A refusal, and where in the order it points.
OrderAnswer RefusedAnswer(std::string error, std::size_t item = 0, std::string field = {},
                          std::size_t zone = 0);
// The refusal a failure of the project's result type says.
template <typename Failure>
requires requires(const Failure& failure) {
    failure.message;
}
OrderAnswer RefusedAnswer(const Failure& failure) {
    return RefusedAnswer(failure.message, failure.item, failure.field, failure.zone);
}

nlohmann::json ToJson(const OrderAnswer& answer);
// As it goes on the wire; a byte that is not UTF-8 is replaced.
std::string AnswerText(const OrderAnswer& answer);

// An answer as an agent gave it, read leniently: what is missing or of the wrong type is left
// at its default ("kept" missing: kept), a cover that is no cover is none, and an "until" not
// written as agents write it is unknown. None when `json` is no object.
std::optional<OrderAnswer> OrderAnswerFrom(const nlohmann::json& json);

}  // namespace tvk
