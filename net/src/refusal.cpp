/*
 * Carries a refusal, its code and its details, between the program's types and JSON. ToJson leaves
 * out the details that are not set, and RefusalFromJson reads their absence back as the same unset
 * values. Both translate codes through one table of names.
 */
#include "tvknet/refusal.h"

#include <algorithm>
#include <cstdint>

namespace tvk::net {

// A code without an entry in the table is still sent, as "other".
std::string_view NameOf(RefusalCode code) {
    const auto named =
        std::ranges::find(RefusalCodeNames, code, &decltype(RefusalCodeNames)::value_type::first);
    return named == RefusalCodeNames.end() ? "other" : named->second;
}

std::optional<RefusalCode> RefusalCodeNamed(std::string_view name) {
    const auto named =
        std::ranges::find(RefusalCodeNames, name, &decltype(RefusalCodeNames)::value_type::second);
    if (named == RefusalCodeNames.end()) return std::nullopt;
    return named->first;
}

namespace {

// 86400, not 86400.0: a whole number as people and pages write it.
nlohmann::json Number(double value) {
    constexpr double Whole = 9007199254740992.0;  // 2^53: every whole double below is exact
    // 0.5 is cut to 0, differs from it and so stays a double.
    if (value == static_cast<double>(static_cast<std::int64_t>(value)) && value > -Whole &&
        value < Whole) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

}  // namespace

nlohmann::json ToJson(const Refusal& refusal) {
    nlohmann::json json = {{"error", refusal.error}, {"code", NameOf(refusal.cause.code)}};
    if (!refusal.field.empty()) json["field"] = refusal.field;
    // Zero stands for "no zone" and "no item", so neither is ever written as 0.
    if (refusal.zone > 0) json["zone"] = refusal.zone;
    if (refusal.item > 0) json["item"] = refusal.item;
    if (refusal.cause.min) json["min"] = Number(*refusal.cause.min);
    if (refusal.cause.max) json["max"] = Number(*refusal.cause.max);
    if (!refusal.cause.found.is_null()) json["found"] = refusal.cause.found;
    if (!refusal.cause.expected.empty()) json["expected"] = refusal.cause.expected;
    return json;
}

// Does not fail on odd input: anything but an object gives a default refusal, and a field of the
// wrong type counts as missing.
Refusal RefusalFromJson(const nlohmann::json& json) {
    Refusal refusal;
    if (!json.is_object()) return refusal;
    const auto text = [&json](const char* key) {
        const auto found = json.find(key);
        return found != json.end() && found->is_string() ? found->get<std::string>()
                                                         : std::string();
    };
    const auto count = [&json](const char* key) -> std::size_t {
        const auto found = json.find(key);
        // A negative or fractional number gives 0, which means "not given".
        return found != json.end() && found->is_number_unsigned() ? found->get<std::size_t>() : 0;
    };
    const auto number = [&json](const char* key) -> std::optional<double> {
        const auto found = json.find(key);
        // An empty optional keeps a missing limit apart from a limit of 0.
        if (found == json.end() || !found->is_number()) return std::nullopt;
        return found->get<double>();
    };
    refusal.error = text("error");
    // A name that is not in the table, perhaps from a sender with more codes, becomes Other, while
    // the error text is kept.
    refusal.cause.code = RefusalCodeNamed(text("code")).value_or(RefusalCode::Other);
    refusal.field = text("field");
    refusal.item = count("item");
    refusal.zone = count("zone");
    refusal.cause.min = number("min");
    refusal.cause.max = number("max");
    // Taken with whatever type it has; a null is the same as none, and ToJson leaves it out.
    if (const auto found = json.find("found"); found != json.end()) refusal.cause.found = *found;
    refusal.cause.expected = text("expected");
    return refusal;
}

}  // namespace tvk::net
