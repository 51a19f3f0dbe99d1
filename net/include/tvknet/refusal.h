#pragma once

// A refusal as a program reads it: beside the English sentence, a code from one fixed list and
// the numbers the sentence quotes, so that the console's page and tvkctl can word it in their
// own language and act on its kind. The codes' names are part of the agent's answers: a name
// is never changed nor reused, new codes go at the end.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "tvk/result.h"

namespace tvk::net {

enum class RefusalCode {
    Json,     // not valid JSON
    Type,     // a value of the wrong JSON type ("expected" says which)
    Missing,  // a needed field is absent
    Unknown,  // an unknown field or name ("found")
    Range,    // a number outside "min" .. "max" ("found")
    Empty,    // an empty text
    TooLong,  // longer than "max" ("found")
    File,     // an order may not name a file
    Busy,     // too many alerts or orders wait already: the same order may be sent again later
    Size,     // an order larger than "max" bytes
    Other,    // anything else
};

inline constexpr std::array<std::pair<RefusalCode, std::string_view>, 11> RefusalCodeNames = {{
    {RefusalCode::Json, "json"},
    {RefusalCode::Type, "type"},
    {RefusalCode::Missing, "missing"},
    {RefusalCode::Unknown, "unknown"},
    {RefusalCode::Range, "range"},
    {RefusalCode::Empty, "empty"},
    {RefusalCode::TooLong, "too-long"},
    {RefusalCode::File, "file"},
    {RefusalCode::Busy, "busy"},
    {RefusalCode::Size, "size"},
    {RefusalCode::Other, "other"},
}};

std::string_view NameOf(RefusalCode code);
// The code of `name`; none for a name this build does not know.
std::optional<RefusalCode> RefusalCodeNamed(std::string_view name);

// What a refusal found wrong, beyond its place: its code and the numbers it quotes.
struct RefusalCause {
    RefusalCode code = RefusalCode::Other;
    std::optional<double> min;
    std::optional<double> max;
    nlohmann::json found;  // what was found: a number, or a name; null when not quoted
    std::string
        expected;  // for Type: "number", "whole number", "text", "list", "object", "boolean"

    static RefusalCause Of(RefusalCode code) { return {code, {}, {}, nullptr, {}}; }
    static RefusalCause Type(std::string expected) {
        return {RefusalCode::Type, {}, {}, nullptr, std::move(expected)};
    }
    static RefusalCause Range(double min, double max, nlohmann::json found = nullptr) {
        return {RefusalCode::Range, min, max, std::move(found), {}};
    }
    static RefusalCause Unknown(nlohmann::json found) {
        return {RefusalCode::Unknown, {}, {}, std::move(found), {}};
    }
    static RefusalCause TooLong(double max, nlohmann::json found = nullptr) {
        return {RefusalCode::TooLong, {}, max, std::move(found), {}};
    }
    static RefusalCause Size(double max) { return {RefusalCode::Size, {}, max, nullptr, {}}; }

    bool operator==(const RefusalCause&) const = default;
};

// One refusal whole: {"error": "...", "code": "range", "field": "seconds", "min": 0.05,
// "max": 86400, "found": 99999, "item": 1}, with "zone" in a zone and "expected" for a type.
struct Refusal {
    Refusal() = default;
    explicit Refusal(std::string error, RefusalCause cause = {}, std::string field = {},
                     std::size_t item = 0, std::size_t zone = 0)
        : error(std::move(error)),
          cause(std::move(cause)),
          field(std::move(field)),
          item(item),
          zone(zone) {}

    std::string error;  // the English sentence
    RefusalCause cause;
    std::string field;     // the field's JSON name; empty when none
    std::size_t item = 0;  // the show's item, from 1; 0 when none
    std::size_t zone = 0;  // the item's zone, from 1; 0 when none

    bool operator==(const Refusal&) const = default;
};

// The refusal as a JSON object (members with nothing to say are left out, "error" and "code"
// never).
nlohmann::json ToJson(const Refusal& refusal);
// The refusal a JSON object holds; the code Other when it names none or one unknown here.
Refusal RefusalFromJson(const nlohmann::json& json);

// A failure of a reader that knows why, in a code and numbers, beside its sentence and place.
template <typename Kind>
struct CausedFailure : Failure<Kind> {
    CausedFailure(Failure<Kind> failure, RefusalCause cause = {})
        : Failure<Kind>(std::move(failure)), cause(std::move(cause)) {}

    RefusalCause cause;
};

template <typename Kind>
Refusal RefusalOf(const CausedFailure<Kind>& failure) {
    return Refusal(failure.message, failure.cause, failure.field, failure.item, failure.zone);
}

}  // namespace tvk::net
