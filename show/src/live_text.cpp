/*
 * Turns a text with placeholders into parts once, and sets those parts as plain text whenever a
 * frame needs them. ReadLiveText checks each placeholder against the declared names, so a bad one
 * is refused before anything is shown. Values come in by another path: PickValue or PickValues
 * takes them from a payload, and ValueTable keeps each with its time of arrival. RenderLiveText
 * joins the two, asking the table for every value part and working out clocks, weekdays and
 * countdowns from the local time. Number formats reach snprintf, so a format must have passed
 * IsNumberFormat before FormatValue gets it.
 */
#include "tvkshow/live_text.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "tvk/encoding.h"
#include "tvk/whole_number.h"
#include "tvkshow/json_read.h"

namespace tvk::show {

namespace {

// Digits alone count, with no sign or space, so the result is never negative. Callers ask for four
// at most, which an int holds easily.
std::optional<int> DigitsAt(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Counts the calendar time as if every day had 86400 seconds and there were no time zone. Only the
// difference of two such counts has a meaning, and a change of the clocks between them is not
// seen.
long long SecondsOf(const CivilTime& time) {
    using namespace std::chrono;
    const sys_days date{year{time.year} / month{static_cast<unsigned>(time.month)} /
                        day{static_cast<unsigned>(time.day)}};
    return date.time_since_epoch().count() * 86400LL + time.hour * 3600 + time.minute * 60 +
           time.second;
}

// "12 д 03:45": whole days, hours and minutes left until `target`, counted on the local
// calendar; a part of a minute counts as a minute, and a moment passed as none left.
std::string Countdown(const CivilTime& target, const std::tm& local) {
    const long long seconds = std::max(0LL, SecondsOf(target) - SecondsOf(CivilTimeOf(local)));
    // Adding 59 rounds up. With 12 days, 3 hours, 44 minutes and 1 second left, 1050241 seconds
    // give 17505 minutes: 17505 / 1440 is 12 days, 17505 / 60 % 24 is 3 hours and 17505 % 60 is 45
    // minutes.
    const long long minutes = (seconds + 59) / 60;
    char text[48];
    std::snprintf(text, sizeof text, "%lld \u0434 %02lld:%02lld", minutes / 1440, minutes / 60 % 24,
                  minutes % 60);
    return text;
}

// Both tables begin with Sunday, as tm_wday does. Whatever is not "en" is set in Russian.
std::string Weekday(const std::tm& local, const std::string& language) {
    static constexpr std::array<const char*, 7> russian = {"вс", "пн", "вт", "ср",
                                                           "чт", "пт", "сб"};
    static constexpr std::array<const char*, 7> english = {"Sun", "Mon", "Tue", "Wed",
                                                           "Thu", "Fri", "Sat"};
    const auto day = static_cast<std::size_t>(std::clamp(local.tm_wday, 0, 6));
    return language == "en" ? english[day] : russian[day];
}

Failure<TextError> Malformed(std::string message) {
    return {TextError::Malformed, std::move(message)};
}

// The part `{name:format}` stands for; `hasFormat` tells `{name:}` from `{name}`.
Result<TextPart, TextError> ReadPlaceholder(std::string_view name, std::string_view format,
                                            bool hasFormat,
                                            const std::vector<std::string>& declared) {
    const std::string quoted = "{" + std::string(name) + "}";
    // The built-in names are tried before the declared ones, so a value called "time" or "date"
    // cannot be reached by a placeholder. An empty format, as in {time:}, is kept and shows
    // nothing; only {time} gets the default.
    if (name == "time" || name == "date") {
        const std::string fallback = name == "time" ? "HH:MM" : "DD.MO.YYYY";
        return TextPart{TextPart::Kind::Clock, hasFormat ? std::string(format) : fallback, {}, {}};
    }
    if (name == "weekday") {
        // {weekday:} is refused as well: its format is given, but empty.
        if (hasFormat && format != "en" && format != "ru") {
            return Malformed("{weekday:" + OneLine(format, 40, '?', "") +
                             "}: the language is ru or en");
        }
        return TextPart{TextPart::Kind::Weekday, hasFormat ? std::string(format) : "ru", {}, {}};
    }
    if (name == "countdown") {
        // A bare {countdown} comes here with an empty format, which does not parse, and so gets
        // the same refusal.
        const auto target = ParseDateTime(format);
        if (!target) {
            return Malformed(
                "{countdown:...} needs a date and time that exists, as "
                "{countdown:YYYY-MM-DDTHH:MM}");
        }
        return TextPart{TextPart::Kind::Countdown, {}, {}, *target};
    }
    // The form of the name is checked before the list is searched, so a stray brace in plain text
    // is told apart from a value nobody declared.
    if (!IsValueName(name)) {
        return Malformed("\"{" + OneLine(name, 40, '?', "") +
                         "\" is no value's name (write {{ for a brace)");
    }
    if (std::ranges::find(declared, name) == declared.end()) {
        return Failure<TextError>{TextError::UnknownValue,
                                  quoted + ": no value of that name is declared in \"values\"",
                                  std::string(name)};
    }
    // {name:} fails this check, having no conversion in it. A bare {name} leaves the part's format
    // empty, and ValueTable::Shown then uses the one declared with the value.
    if (hasFormat && !IsNumberFormat(format)) {
        return Malformed(quoted + ": \"" + OneLine(format, 40, '?', "") +
                         "\" is not a number format such as %d or %.2f");
    }
    return TextPart{TextPart::Kind::Value, std::string(name), std::string(format), {}};
}

}  // namespace

// A tm counts years from 1900 and months from 0; CivilTime holds both as they are written.
CivilTime CivilTimeOf(const std::tm& local) {
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Gives the minutes since midnight, "07:30" being 450. Both hour digits are required, and 24:00 is
// refused.
std::optional<int> ParseTimeOfDay(std::string_view text) {
    if (text.size() != 5 || text[2] != ':') return std::nullopt;
    const auto hour = DigitsAt(text, 0, 2);
    const auto minute = DigitsAt(text, 3, 2);
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return *hour * 60 + *minute;
}

std::optional<CivilTime> ParseDateTime(std::string_view text) {
    // Only "YYYY-MM-DDTHH:MM" and the same with ":SS" have these lengths. Checking them first
    // makes the fixed positions below safe to read.
    if (text.size() != 16 && text.size() != 19) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ')) {
        return std::nullopt;
    }
    const auto time = ParseTimeOfDay(text.substr(11, 5));
    const auto year = DigitsAt(text, 0, 4);
    const auto month = DigitsAt(text, 5, 2);
    const auto day = DigitsAt(text, 8, 2);
    std::optional<int> second = 0;
    // Without a seconds part the 0 stands; a wrong separator before the seconds makes the whole
    // text invalid.
    if (text.size() == 19) second = text[16] == ':' ? DigitsAt(text, 17, 2) : std::nullopt;
    if (!time || !year || !month || !day || !second) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{*year} /
                                           std::chrono::month{static_cast<unsigned>(*month)} /
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    if (!date.ok() || *second > 59) {
        return std::nullopt;  // 31 April and 29 February of a common year among them
    }
    // ParseTimeOfDay gave minutes since midnight, so 450 splits back into 7 and 30.
    return CivilTime{*year, *month, *day, *time / 60, *time % 60, *second};
}

// Replaces each token where it stands and copies every other byte, so "DD.MO.YYYY" on 5 March 2031
// gives "05.03.2031". MM is always the minutes and MO the month. No token begins another, so their
// order in the table does not matter.
std::string FormatClock(const std::string& format, const std::tm& local) {
    struct Field {
        std::string_view token;
        int value;
        int digits;
    };
    const Field fields[] = {
        {"YYYY", local.tm_year + 1900, 4}, {"HH", local.tm_hour, 2}, {"MM", local.tm_min, 2},
        {"SS", local.tm_sec, 2},           {"DD", local.tm_mday, 2}, {"MO", local.tm_mon + 1, 2},
    };
    std::string text;
    std::size_t i = 0;
    while (i < format.size()) {
        const std::string_view rest = std::string_view(format).substr(i);
        const auto field =
            std::ranges::find_if(fields, [&](const Field& f) { return rest.starts_with(f.token); });
        if (field == std::end(fields)) {
            text += format[i++];
            continue;
        }
        char digits[8];
        // The star takes the width from field->digits, which pads with zeros; a longer number is
        // not cut to that width.
        std::snprintf(digits, sizeof digits, "%0*d", field->digits, field->value);
        text += digits;
        i += field->token.size();
    }
    return text;
}

// Letters are ASCII only. Neither a colon nor a brace can be part of a name, which lets
// ReadLiveText split a placeholder at its first colon.
bool IsValueName(std::string_view name) {
    const auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    if (name.empty() || name.size() > MaxValueName || !letter(name.front())) return false;
    return std::ranges::all_of(
        name, [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-'; });
}

bool LiveText::IsLive() const {
    return std::ranges::any_of(
        parts, [](const TextPart& part) { return part.kind != TextPart::Kind::Literal; });
}

// Works byte by byte, which is sound for UTF-8 because a brace never occurs inside a longer
// character. "{{{time}}}" at 12:30 comes out as "{12:30}": a doubled brace, a placeholder, a
// doubled brace.
Result<LiveText, TextError> ReadLiveText(std::string_view text,
                                         const std::vector<std::string>& declared) {
    LiveText live;
    std::string literal;
    // Stores the plain text gathered so far as one part and starts afresh; an empty stretch makes
    // no part.
    const auto keepLiteral = [&] {
        if (!literal.empty()) live.parts.push_back({TextPart::Kind::Literal, literal, {}, {}});
        literal.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool doubled = i + 1 < text.size() && text[i + 1] == c;
        if ((c == '{' || c == '}') && doubled) {
            literal += c;
            ++i;
            continue;
        }
        if (c != '{') {
            literal += c;  // a lone "}" stands as it is
            continue;
        }
        // The first "}" ends the placeholder, so a format cannot contain one.
        const std::size_t close = text.find('}', i + 1);
        if (close == std::string_view::npos) {
            return Malformed("a \"{\" without its \"}\" (write {{ for a brace)");
        }
        const std::string_view inside = text.substr(i + 1, close - i - 1);
        // Only the first colon separates: "{time:HH:MM}" has the name "time" and the format
        // "HH:MM".
        const std::size_t colon = inside.find(':');
        auto part = ReadPlaceholder(
            inside.substr(0, colon),
            colon == std::string_view::npos ? std::string_view() : inside.substr(colon + 1),
            colon != std::string_view::npos, declared);
        if (!part) return part.Error();
        // The text before the placeholder must be stored first, or the parts would be out of
        // order.
        keepLiteral();
        live.parts.push_back(std::move(*part));
        // The loop's own step then moves past the closing brace.
        i = close;
    }
    keepLiteral();
    return live;
}

// Each name is given once, in the order of first use.
std::vector<std::string> ValuesUsed(const LiveText& text) {
    std::vector<std::string> names;
    for (const TextPart& part : text.parts) {
        if (part.kind == TextPart::Kind::Value &&
            std::ranges::find(names, part.text) == names.end()) {
            names.push_back(part.text);
        }
    }
    return names;
}

// Accepts exactly one conversion, because snprintf is given exactly one argument. "%.1f%%" passes;
// "%d/%d", "%s", "%*d" and "%ld" do not, as each would read an argument that is absent or of
// another type.
bool IsNumberFormat(std::string_view format) {
    // Its text is set on the board's one line as it stands: no control character, no malformed
    // UTF-8 (OneLine would change either).
    if (OneLine(format, format.size(), ' ') != format) return false;
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (++i < format.size() && format[i] == '%') continue;
        while (i < format.size() &&
               std::string_view("-+ #0").find(format[i]) != std::string_view::npos) {
            ++i;
        }
        // Steps over a run of digits and tells how many there were. Two at most are allowed for
        // the width and for the precision, so a format cannot ask for more than 99 of either.
        const auto digits = [&] {
            std::size_t count = 0;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i, ++count;
            return count;
        };
        if (digits() > 2) return false;
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (digits() > 2) return false;
        }
        // Also catches a "%" at the very end, where no letter follows.
        if (i >= format.size() ||
            std::string_view("diFfeEgG").find(format[i]) == std::string_view::npos) {
            return false;
        }
        ++conversions;
    }
    return conversions == 1;
}

namespace {

// The letter of a number format's one conversion; `%%`, a percent sign, is passed over.
std::size_t ConversionAt(std::string_view format) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        // In a format that IsNumberFormat accepts, only flags, digits and a dot lie between the
        // percent sign and its letter, so the first of these letters is the right one. In "%%d
        // %.1f" that is the "f" at index 7, not the "d".
        return format.find_first_of("diFfeEgG", i + 1);
    }
    return std::string_view::npos;
}

// An integer as it is written ("-42", "9223372036854775807"), exactly; none for any other text
// and for one beyond a long long.
std::optional<long long> WholeNumber(std::string_view text) {
    return ParseWhole(text, std::numeric_limits<long long>::min(),
                      std::numeric_limits<long long>::max());
}

// Prints twice, first only to learn the length, then into a string with room for the closing zero,
// which is dropped at the end. The type of `number` must be the one the layout names: long long
// for "lld", double for "f".
template <typename Number>
std::string Printed(const std::string& layout, Number number) {
    const int length = std::snprintf(nullptr, 0, layout.c_str(), number);
    if (length < 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), layout.c_str(), number);
    text.pop_back();
    return text;
}

// Counts the bytes that do not continue a UTF-8 character: "12 д" has five bytes and four
// characters.
std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count_if(
        text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// Whatever cannot be printed by the format comes back as it was received, so a word such as "off"
// still shows under "%d".
std::string FormatValue(const std::string& value, const std::string& format) {
    if (format.empty() || value.empty()) return value;
    const std::size_t conversion = ConversionAt(format);
    if (conversion == std::string_view::npos) return value;
    const char* start = value.c_str();
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    // The number must reach to the end of the text: "21.5 C" is left alone. So are "nan", "inf"
    // and a number too large for a double.
    if (end == start || *end != '\0' || !std::isfinite(number)) return value;

    std::string printed;
    if (format[conversion] == 'd' || format[conversion] == 'i') {
        // A whole-number conversion gets a long long: the value itself when it is written as
        // one, so that no digit is lost to a double, otherwise the double rounded.
        std::string layout = format;
        // "%5d" becomes "%5lld", to match the long long passed to it.
        layout.insert(conversion, "ll");
        if (const auto whole = WholeNumber(value)) {
            printed = Printed(layout, *whole);
        } else if (number >= -0x1p63 && number < 0x1p63) {
            // "21.5" gives 22 and "-21.5" gives -22, halves going away from zero. The bounds above
            // matter because llround has no defined result beyond a long long; 2 to the power 63
            // is itself the first value too large.
            printed = Printed(layout, std::llround(number));
        } else {
            return value;
        }
    } else {
        printed = Printed(format, number);
    }
    // "%f" writes 1e300 out in more than 300 characters; past the limit the received text is used
    // instead of a cut number, which would read as another value.
    return CharacterCount(printed) > MaxValueCharacters ? value : printed;
}

std::string SanitizedValue(std::string_view text) {
    return OneLine(text, MaxValueCharacters, ' ');
}

namespace {

using PayloadJson = Result<nlohmann::json, ValueError>;

PayloadJson ReadPayload(std::string_view payload) {
    // The size is checked before parsing, so a huge payload costs no parsing work.
    if (payload.size() > MaxValuePayloadBytes) {
        return Failure<ValueError>{ValueError::TooLarge,
                                   "the payload is larger than " +
                                       std::to_string(MaxValuePayloadBytes) +
                                       " bytes, the most a value with a pointer is picked from"};
    }
    JsonRead json = ReadJson(payload);
    if (!json) {
        return Failure<ValueError>{ValueError::NotJson,
                                   "the payload is not JSON: " + json.Message()};
    }
    return std::move(*json);
}

// `json` keeps the payload read as JSON once a pointer has needed it.
PickedValue PickFrom(std::string_view payload, std::optional<PayloadJson>& json,
                     const std::string& pointer) {
    // A character is at most four bytes (a byte that is not UTF-8 stands for one): the first
    // MaxValueCharacters characters are all in this beginning.
    if (pointer.empty()) return SanitizedValue(payload.substr(0, 4 * MaxValueCharacters));
    // Parsed at most once for a payload. A failure is kept as well, so every further value with a
    // pointer gets the same refusal without another attempt.
    if (!json) json.emplace(ReadPayload(payload));
    if (!*json) return json->Error();
    // A malformed pointer and one that leads nowhere both throw here, and both end as NotFound.
    try {
        const nlohmann::json& picked = (*json)->at(nlohmann::json::json_pointer(pointer));
        // A string is taken without its quotes; anything else is written as compact JSON, such as
        // 21.5, true or [1,2].
        if (picked.is_string()) return SanitizedValue(picked.get_ref<const std::string&>());
        return SanitizedValue(
            picked.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (const nlohmann::json::exception&) {
        return Failure<ValueError>{ValueError::NotFound, "the payload has nothing at the pointer " +
                                                             OneLine(pointer, 40, '?', "\u2026")};
    }
}

}  // namespace

PickedValue PickValue(std::string_view payload, const std::string& pointer) {
    std::optional<PayloadJson> json;
    return PickFrom(payload, json, pointer);
}

// Takes every value whose source names exactly this topic; wildcards have no special meaning here.
// Refused values are in the result too, each with its reason.
std::map<std::string, PickedValue> PickValues(const ValueSources& sources, std::string_view topic,
                                              std::string_view payload) {
    std::optional<PayloadJson> json;
    std::map<std::string, PickedValue> picked;
    for (const auto& [name, source] : sources) {
        if (source.kind == ValueSource::Kind::Mqtt && source.where == topic) {
            picked.emplace(name, PickFrom(payload, json, source.pointer));
        }
    }
    return picked;
}

// A value and its refusal survive only if the name was declared before and its source is
// unchanged. The comparison needs the old sources, so they are replaced last. Afterwards no entry
// is without a source, which NextStaleness relies on.
void ValueTable::Declare(const ValueSources& sources) {
    const auto changed = [&](const auto& entry) {
        const auto now = sources.find(entry.first);
        const auto before = sources_.find(entry.first);
        return now == sources.end() || before == sources_.end() || !(now->second == before->second);
    };
    std::erase_if(entries_, changed);
    std::erase_if(refusals_, changed);
    sources_ = sources;
}

bool ValueTable::Set(const std::string& name, std::string_view text, TimePoint at) {
    if (!sources_.contains(name)) return false;
    // The time is renewed even when the text is the same, so a repeated value stays fresh.
    entries_[name] = {SanitizedValue(text), at};
    return true;
}

bool ValueTable::Take(const std::string& name, const PickedValue& picked, TimePoint at) {
    if (!sources_.contains(name)) return false;
    if (!picked) {
        // The value received earlier stays and goes on ageing. The true returned here says that
        // the name is declared, not that a value was accepted.
        refusals_[name] = picked.Message();
        return true;
    }
    refusals_.erase(name);
    return Set(name, *picked, at);
}

// The pointer, like the one from Received, leads into the table and lasts only until its entry is
// erased.
const std::string* ValueTable::Refusal(const std::string& name) const {
    const auto refusal = refusals_.find(name);
    return refusal == refusals_.end() ? nullptr : &refusal->second;
}

const ValueTable::Entry* ValueTable::Received(const std::string& name) const {
    const auto entry = entries_.find(name);
    return entry == entries_.end() ? nullptr : &entry->second;
}

std::string ValueTable::Shown(const std::string& name, const std::string& format,
                              TimePoint now) const {
    const auto source = sources_.find(name);
    if (source == sources_.end()) return {};
    const Entry* entry = Received(name);
    const auto& stale = source->second.stale;
    // A value is stale from the very moment its limit is reached: with 60 seconds, one received at
    // 10:00:00 gives way to the `missing` text at 10:01:00. That text is shown without any format.
    if (!entry || (stale && now - entry->at >= *stale)) return source->second.missing;
    // What a format writes is cut short where it runs long, in a character perhaps.
    return SanitizedValue(
        FormatValue(entry->text, format.empty() ? source->second.format : format));
}

std::optional<TimePoint> ValueTable::NextStaleness(TimePoint now) const {
    std::optional<TimePoint> next;
    for (const auto& [name, entry] : entries_) {
        const auto& stale = sources_.at(name).stale;
        // Passed over with <=, the counterpart of the >= in Shown, so the moment returned is
        // always later than `now`. With limits ending at 40 and 60 seconds, a call at 20 gives 40,
        // and one at 40 gives 60.
        if (!stale || entry.at + *stale <= now) continue;
        if (!next || entry.at + *stale < *next) next = entry.at + *stale;
    }
    return next;
}

// `local` and `now` should be the same moment: clocks, weekdays and countdowns follow the first,
// the staleness of values the second.
std::string RenderLiveText(const LiveText& text, const std::tm& local, const ValueTable& values,
                           TimePoint now) {
    std::string rendered;
    for (const TextPart& part : text.parts) {
        switch (part.kind) {
            case TextPart::Kind::Literal:
                rendered += part.text;
                break;
            case TextPart::Kind::Clock:
                rendered += FormatClock(part.text, local);
                break;
            case TextPart::Kind::Weekday:
                rendered += Weekday(local, part.text);
                break;
            case TextPart::Kind::Countdown:
                rendered += Countdown(part.target, local);
                break;
            case TextPart::Kind::Value:
                rendered += values.Shown(part.text, part.format, now);
                break;
        }
    }
    return rendered;
}

}  // namespace tvk::show
