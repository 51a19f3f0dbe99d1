#pragma once

// Live values in texts. A text may hold `{NAME}` or `{NAME:FORMAT}`, put in afresh as the board
// plays: the local time, the date, the weekday, a countdown, or a value declared in the show's
// `values` and fed from outside (an MQTT topic, a file). `{{` and `}}` write braces.

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tvk/result.h"

namespace tvk::show {

using TimePoint = std::chrono::system_clock::time_point;

// A date and time of the local calendar, compared field by field.
struct CivilTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    auto operator<=>(const CivilTime&) const = default;
};

CivilTime CivilTimeOf(const std::tm& local);

// "HH:MM" as minutes after midnight; none for a time of day that is malformed or does not exist.
std::optional<int> ParseTimeOfDay(std::string_view text);

// "YYYY-MM-DDTHH:MM" with optional ":SS" (a space may stand for the "T"); none for a time that
// is malformed or does not exist (31 April).
std::optional<CivilTime> ParseDateTime(std::string_view text);

// The text a clock format stands for at `local`: HH, MM, SS, DD, MO and YYYY replaced by the
// hour, minute, second, day, month and year; everything else as it stands.
std::string FormatClock(const std::string& format, const std::tm& local);

// One piece of a live text.
struct TextPart {
    enum class Kind { Literal, Clock, Weekday, Countdown, Value };
    Kind kind = Kind::Literal;
    // Literal: the text. Clock: the clock format. Weekday: "ru" or "en". Value: the value's name.
    std::string text;
    // Value: a number format that stands in for the value's own; empty for none.
    std::string format;
    CivilTime target{};  // Countdown
};

struct LiveText {
    std::vector<TextPart> parts;

    // Whether anything in it changes by itself; a text of literals only is set once.
    bool IsLive() const;
};

enum class TextError { Malformed, UnknownValue };

// A value's name: letters, digits, "_" and "-", from a letter or "_", at most MaxValueName.
inline constexpr std::size_t MaxValueName = 64;
bool IsValueName(std::string_view name);

// Reads `text`'s placeholders. Value names are checked against `declared`; the failure's
// detail is the name at fault.
Result<LiveText, TextError> ReadLiveText(std::string_view text,
                                         const std::vector<std::string>& declared);

// The names of the values `text` uses, each once.
std::vector<std::string> ValuesUsed(const LiveText& text);

// Whether `format` is a number format a value may have: text on one line (valid UTF-8 without
// control characters) with exactly one conversion of %d, %i, %f, %F, %e, %E, %g or %G, with
// flags, a width and a precision of at most two digits; `%%` writes a percent sign.
bool IsNumberFormat(std::string_view format);

// `value` put through `format` when it is a number (as JSON or C write one) and the format is
// not empty; otherwise `value` as it stands. A whole number is given to %d and %i exactly; a
// number beyond their reach (past ±9223372036854775807), one that is not finite, or one whose
// formatted text would be longer than MaxValueCharacters is shown as it stands too, never
// clamped or cut.
std::string FormatValue(const std::string& value, const std::string& format);

// The longest value text put into a board's text, in characters.
inline constexpr std::size_t MaxValueCharacters = 200;

// `text` made safe to typeset: valid UTF-8, control characters as spaces, at most
// MaxValueCharacters characters.
std::string SanitizedValue(std::string_view text);

// The largest payload a value with a pointer is picked from: a sensor's or a board's state is a
// few kilobytes.
inline constexpr std::size_t MaxValuePayloadBytes = 64 * 1024;

enum class ValueError { TooLarge, NotJson, NotFound };

// A value's text as a payload gives it (sanitized), or why the payload gives none.
using PickedValue = Result<std::string, ValueError>;

// The part of a received payload a value shows: with a JSON pointer, the value it points at in
// the payload taken as JSON (a string as its text, anything else as JSON), read as orders are
// (nesting and numbers bounded); without one, the payload as it stands (its first line for a
// file). A failure says why: a payload over MaxValuePayloadBytes, one that is not JSON, or a
// pointer that finds nothing.
PickedValue PickValue(std::string_view payload, const std::string& pointer);

// Where a value comes from and how it is shown.
struct ValueSource {
    enum class Kind { Mqtt, File };
    Kind kind = Kind::Mqtt;
    std::string where{};    // the topic, or the file's path
    std::string pointer{};  // a JSON pointer into the payload; empty for the payload itself
    std::string format{};   // a number format; empty: as received
    std::optional<std::chrono::seconds> stale{};
    std::string missing = "\u2014";

    bool operator==(const ValueSource&) const = default;
};

using ValueSources = std::map<std::string, ValueSource>;

// What a message on `topic` gives each MQTT value of `sources` that takes that topic, by name;
// the payload is read as JSON once, however many values point into it.
std::map<std::string, PickedValue> PickValues(const ValueSources& sources, std::string_view topic,
                                              std::string_view payload);

// The values a show's texts use: what each source gave last, and when.
class ValueTable {
  public:
    struct Entry {
        std::string text;
        TimePoint at{};

        bool operator==(const Entry&) const = default;
    };

    // Takes a show's declarations. A value whose source stays the same keeps what it had.
    void Declare(const ValueSources& sources);
    const ValueSources& Sources() const { return sources_; }

    // Keeps `text` (sanitized) as the value `name` got at `at`; false for a name not declared.
    bool Set(const std::string& name, std::string_view text, TimePoint at);

    // Keeps what a payload gave the value `name` at `at`: its text as Set does; a refusal leaves
    // the value as it was, and why is kept until a payload gives a value again. False for a
    // name not declared.
    bool Take(const std::string& name, const PickedValue& picked, TimePoint at);

    // Why the value's last payload was refused; none when it gave a value.
    const std::string* Refusal(const std::string& name) const;

    // What the value holds, none before it got anything.
    const Entry* Received(const std::string& name) const;

    // The text `{name}` (with `format` standing in for the value's own when given) shows at
    // `now`: the value formatted, or the value's `missing` text when it has none or it is stale.
    std::string Shown(const std::string& name, const std::string& format, TimePoint now) const;

    // The first moment after `now` at which a value goes stale; none when none will.
    std::optional<TimePoint> NextStaleness(TimePoint now) const;

    bool operator==(const ValueTable&) const = default;

  private:
    ValueSources sources_;
    std::map<std::string, Entry> entries_;
    std::map<std::string, std::string> refusals_;
};

// The text `text` stands for at `now` (`local` being its local time).
std::string RenderLiveText(const LiveText& text, const std::tm& local, const ValueTable& values,
                           TimePoint now);

}  // namespace tvk::show
