#pragma once

// Reading the fields of a JSON object from outside, a show's or an order's, with one voice for
// their refusals: each names its place ("show: zone 2: item 1: \"speed\": ...") and carries its
// code and numbers (tvknet/refusal.h) from where the field is read. The reader throws its
// refusal; ReadFields turns it into the failure.

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "tvk/result.h"
#include "tvknet/refusal.h"

namespace tvk::show {

enum class ShowError {
    CannotRead,   // the show file itself
    NotJson,      // the text is not well-formed JSON
    Invalid,      // a field is missing, unknown or has a wrong value
    MissingFile,  // a picture or font file cannot be opened or read
    BadFont,      // a font that cannot be used (malformed, or taller than the board)
};

using ShowFailure = net::CausedFailure<ShowError>;

// What FieldReader throws, and ReadFields catches.
struct FieldRefusal {
    ShowFailure failure;
};

class FieldReader {
  public:
    // `name` starts every refusal ("show", "alert"); empty: the place does.
    explicit FieldReader(std::string name) : name_(std::move(name)) {}

    // Where the fields read next stand: the zone and the item (from 1; 0 when none).
    void At(std::size_t zone, std::size_t item) {
        zone_ = zone;
        item_ = item;
    }
    std::size_t Zone() const { return zone_; }
    std::size_t Item() const { return item_; }

    // Refuses what is read at the place as a whole.
    [[noreturn]] void Fail(const std::string& what, net::RefusalCause cause = {},
                           ShowError error = ShowError::Invalid) const;
    // Refuses `field` at the place: "\"field\": what".
    [[noreturn]] void Fail(std::string_view field, const std::string& what,
                           net::RefusalCause cause = {},
                           ShowError error = ShowError::Invalid) const;

    std::string Text(const nlohmann::json& object, const char* field) const;
    // A whole number from `low` to `high`; `says` in place of the usual "must be ..." sentence.
    int WholeNumber(const nlohmann::json& object, const char* field, int low, int high,
                    const std::string& says = {}) const;
    std::chrono::nanoseconds Seconds(const nlohmann::json& object, const char* field, double low,
                                     double high) const;

    // One of the names in `choices`, as the value it stands for.
    template <typename Enum, std::size_t N>
    Enum Choice(const nlohmann::json& object, const char* field,
                const std::array<std::pair<const char*, Enum>, N>& choices) const {
        const std::string text = Text(object, field);
        std::string names;
        for (const auto& [name, value] : choices) {
            if (text == name) return value;
            names += names.empty() ? "" : ", ";
            names += name;
        }
        Fail(field, "unknown value " + Quoted(text) + " (one of " + names + ")",
             net::RefusalCause::Unknown(Excerpt(text)));
    }

    // At most `limit` characters of `text`, valid UTF-8 on one line: control characters become
    // "?", and a cut is marked with "…". A refusal never quotes more of what it refuses.
    static std::string Excerpt(std::string_view text, std::size_t limit = 40);
    static std::string Quoted(std::string_view text);
    // A value as a refusal shows it: a string quoted and cut short, a number or the like as
    // JSON, a list or an object by its kind only.
    static std::string Shown(const nlohmann::json& value);

  private:
    [[noreturn]] void Refuse(const std::string& what, std::string field, net::RefusalCause cause,
                             ShowError error) const;

    std::string name_;
    std::size_t zone_ = 0;
    std::size_t item_ = 0;
};

// What `read` gives, or the refusal a field reader threw in it.
template <typename T, typename Read>
Result<T, ShowError, ShowFailure> ReadFields(Read read) {
    try {
        return read();
    } catch (const FieldRefusal& refusal) {
        return refusal.failure;
    }
}

}  // namespace tvk::show
