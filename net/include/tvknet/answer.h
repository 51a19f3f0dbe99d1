#pragma once

// An agent's answer to an order, the same over MQTT (to the order's response topic) and HTTP, and
// as its senders read it back. On the wire: {"ok": true}, with "kept": false and the "error" when
// a show plays but cannot be kept; or {"ok": false} with the refusal (tvknet/refusal.h: its
// "error", "code", place and numbers); with "behind" or "waits" (a cover) when an order taken does
// not show at once; and over MQTT the "board" that answers.

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "tvknet/refusal.h"

namespace tvk::net {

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
    // Why the order was refused, with its code, numbers and place; for an order taken, only the
    // error that says why its show cannot be kept.
    Refusal refusal;
    std::optional<AnswerCover> behind;  // the show or text plays behind it
    std::optional<AnswerCover> waits;   // the alert or message waits behind it
    std::string board;                  // empty: not said (HTTP)

    bool operator==(const OrderAnswer&) const = default;
};

OrderAnswer RefusedAnswer(Refusal refusal);

nlohmann::json ToJson(const OrderAnswer& answer);
// As it goes on the wire; a byte that is not UTF-8 is replaced.
std::string AnswerText(const OrderAnswer& answer);

// An answer as an agent gave it, read leniently: what is missing or of the wrong type is left
// at its default ("kept" missing: kept), a cover that is no cover is none, and an "until" not
// written as agents write it is unknown. None when `json` is no object.
std::optional<OrderAnswer> OrderAnswerFrom(const nlohmann::json& json);

}  // namespace tvk::net
