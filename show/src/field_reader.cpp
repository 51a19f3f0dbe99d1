/*
 * Reads typed fields out of a JSON object and throws a FieldRefusal for what does not fit. Text,
 * WholeNumber and Seconds check the type, the two numeric ones then the range, and report through
 * Fail, which hands over to Refuse. Refuse puts the reader's name, zone and item in front of the
 * message and throws, so the code after a Fail runs only for a value that passed the check.
 */
#include "tvkshow/field_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "tvk/encoding.h"

namespace tvk::show {

namespace {

using Json = nlohmann::json;

// 0.05, 10: as short as a person writes it.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::string FieldReader::Excerpt(std::string_view text, std::size_t limit) {
    return OneLine(text, limit, '?', "\u2026");
}

std::string FieldReader::Quoted(std::string_view text) {
    return "\"" + Excerpt(text) + "\"";
}

// A list or an object is only named, since its dump could be as long as the input; a number, true,
// false or null is written out.
std::string FieldReader::Shown(const Json& value) {
    if (value.is_string()) return Quoted(value.get_ref<const std::string&>());
    if (value.is_array()) return "a list";
    if (value.is_object()) return "an object";
    return Excerpt(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void FieldReader::Fail(const std::string& what, net::RefusalCause cause, ShowError error) const {
    Refuse(what, {}, std::move(cause), error);
}

void FieldReader::Fail(std::string_view field, const std::string& what, net::RefusalCause cause,
                       ShowError error) const {
    Refuse(Quoted(field) + ": " + what, Excerpt(field), std::move(cause), error);
}

// A zone or item of 0 means none and is left out of the place. With the name "a", zone 2 and item
// 3, a bad field "text" reads: a: zone 2: item 3: "text": must be a string.
void FieldReader::Refuse(const std::string& what, std::string field, net::RefusalCause cause,
                         ShowError error) const {
    std::string place = name_.empty() ? "" : name_ + ": ";
    if (zone_ > 0) place += "zone " + std::to_string(zone_) + ": ";
    if (item_ > 0) place += "item " + std::to_string(item_) + ": ";
    throw FieldRefusal{
        {Failure<ShowError>{error, ValidUtf8(place + what), {}, item_, std::move(field), zone_},
         std::move(cause)}};
}

// The field must be present: operator[] on a const object inserts nothing, and its result for a
// missing key is undefined.
std::string FieldReader::Text(const Json& object, const char* field) const {
    const Json& value = object[field];
    if (!value.is_string()) Fail(field, "must be a string", net::RefusalCause::Type("text"));
    return value.get<std::string>();
}

int FieldReader::WholeNumber(const Json& object, const char* field, int low, int high,
                             const std::string& says) const {
    const Json& value = object[field];
    const std::string range = " from " + std::to_string(low) + " to " + std::to_string(high);
    // 5.0 is held as a float and refused here, though its value is whole.
    if (!value.is_number_integer()) {
        Fail(field, says.empty() ? "must be a whole number" + range : says,
             net::RefusalCause::Type("whole number"));
    }
    // An unsigned number beyond int64 is out of range too, not wrapped round into it.
    const bool inRange =
        value.is_number_unsigned()
            ? value.get<std::uint64_t>() >= static_cast<std::uint64_t>(std::max(low, 0)) &&
                  value.get<std::uint64_t>() <= static_cast<std::uint64_t>(high)
            : value.get<std::int64_t>() >= low && value.get<std::int64_t>() <= high;
    if (!inRange) {
        Fail(field, says.empty() ? "must be" + range + " (found " + Shown(value) + ")" : says,
             net::RefusalCause::Range(low, high, value));
    }
    return static_cast<int>(value.get<std::int64_t>());
}

std::chrono::nanoseconds FieldReader::Seconds(const Json& object, const char* field, double low,
                                              double high) const {
    const Json& value = object[field];
    const std::string range =
        "must be a number of seconds from " + Number(low) + " to " + Number(high);
    if (!value.is_number()) Fail(field, range, net::RefusalCause::Type("number"));
    const double seconds = value.get<double>();
    // Written as a negated "within" so that a NaN, which fails both comparisons, is refused too.
    if (!(seconds >= low && seconds <= high)) {
        Fail(field, range + " (found " + Shown(value) + ")",
             net::RefusalCause::Range(low, high, value));
    }
    // Rounded, not cut, to the nearest nanosecond: 0.05 becomes 50,000,000.
    return std::chrono::round<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

}  // namespace tvk::show
