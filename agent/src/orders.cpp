/*
 * Turns an order's payload into a checked show, alert or command, or into a failure with its kind,
 * cause and field; nothing is played or stored here. Read picks the reader by the order's kind. A
 * reader refuses either by returning Refused or through the field reader's Fail, which
 * ReadOrderFields turns into the same failure. The readers build on each other: a plain text is
 * first made as an alert's item and then wrapped in a show, while an alert is read as a show of
 * one item and then unwrapped. RefusalOf gives a failure the code that its sender is told.
 */
#include "tvkagent/orders.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

#include "tvk/encoding.h"
#include "tvkshow/json_read.h"
#include "tvkshow/show_file.h"

namespace tvk::agent {

namespace {

using Json = nlohmann::json;
using Cause = net::RefusalCause;
using show::FieldReader;

// The item number is 0 because these refusals concern the order as a whole; only the show's
// reader, through FromShow, names an item or a zone.
OrderRead Refused(OrderError error, std::string message, Cause cause = {}, std::string field = {}) {
    return OrderFailure{{error, std::move(message), {}, 0, std::move(field)}, std::move(cause)};
}

// Lets callers pass a ShowOrder, AlertOrder or CommandOrder: it becomes an Order at the call and
// an OrderRead at the return, two conversions C++ would not chain unasked.
OrderRead Accepted(Order order) {
    return order;
}

// What kind of refusal a show reader's code is, for an order.
OrderError OrderErrorOf(net::RefusalCode code) {
    if (code == net::RefusalCode::Json) return OrderError::NotJson;
    if (code == net::RefusalCode::File) return OrderError::NamesAFile;
    // The finer code is not lost here, as FromShow passes the whole cause along.
    return OrderError::Invalid;
}

OrderFailure FromShow(const show::ShowFailure& failure) {
    return {{OrderErrorOf(failure.cause.code),
             failure.message,
             {},
             failure.item,
             failure.field,
             failure.zone},
            failure.cause};
}

// Reads an order's fields with `read`, given a field reader that starts its refusals with the
// order's kind `name`; the reader's refusal as the order's.
template <typename Read>
OrderRead ReadOrderFields(const std::string& name, Read read) {
    const FieldReader fields(name);
    // There are two layers: done fails when the field reader refuses, while a refusal that read
    // returns itself is a success at this level and is passed on inside *done.
    auto done = show::ReadFields<OrderRead>([&]() -> OrderRead { return read(fields); });
    if (!done) return FromShow(done.Error());
    return std::move(*done);
}

const std::string ZoneRange =
    "must be a zone's number, from 1 to " + std::to_string(show::MaxZones);

// A zone number (from 1) as an order gives it: "zone": 2.
std::size_t ZoneIn(const Json& order, const FieldReader& fields) {
    // The lower limit of 1 keeps the cast from ever seeing a negative number. The zone is still
    // counted from 1 afterwards.
    return static_cast<std::size_t>(
        fields.WholeNumber(order, "zone", 1, static_cast<int>(show::MaxZones), ZoneRange));
}

// Takes "priority" and "lifetime" out of `order` into `turn`.
void TakeTurn(Json& order, const FieldReader& fields, show::AlertTurn& turn) {
    // Each field is erased once read, because what is left of the order is then checked for
    // unknown fields or read as a show's item, where these two do not belong. A field that is
    // absent leaves the turn's default.
    if (order.contains("priority")) {
        turn.priority =
            fields.WholeNumber(order, "priority", show::LowPriority, show::UrgentPriority,
                               "must be 1 (low), 2 (normal) or 3 (urgent)");
        order.erase("priority");
    }
    if (order.contains("lifetime")) {
        turn.lifetime = fields.Seconds(order, "lifetime", 1, MostMessageSeconds);
        order.erase("lifetime");
    }
}

// Gives a view into the same text, empty if there is nothing but white space. For " ab " the first
// index is 1 and the last 2, so the length is 2 - 1 + 1 = 2.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Whether `text` starts as a JSON object with a member: "{", a string, ":".
bool OpensWithAKey(std::string_view text) {
    const auto skipSpace = [&] {
        // With only white space left the search gives npos, which is cut down to the size so that
        // the view ends up empty.
        text.remove_prefix(std::min(text.find_first_not_of(" \t\r\n"), text.size()));
    };
    if (!text.starts_with('{')) return false;
    text.remove_prefix(1);
    skipSpace();
    if (!text.starts_with('"')) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        // An escaped character is stepped over, so that \" does not end the key: in {"a\"b": 1 the
        // key ends at the quote after b, and the colon that follows makes this true. For {"AB"} a
        // brace follows instead, and it is false.
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            text.remove_prefix(i + 1);
            skipSpace();
            return text.starts_with(':');
        }
    }
    return false;
}

OrderRead TooLargeFor(const std::string& name) {
    return Refused(OrderError::TooLarge,
                   name + ": more than " + std::to_string(net::MaxOrderBytes) + " bytes",
                   Cause::Size(net::MaxOrderBytes));
}

}  // namespace

// A font that cannot be loaded does not stop the reader from being built. The failure stays in
// font_, and each plain text is refused with its message.
OrderReader::OrderReader(std::filesystem::path font, std::string board)
    : fontName_(font.string()),
      font_(LoadTypeface(font, TableReading::Exact)),
      board_(std::move(board)) {}

// Checks a show given as JSON; `name` names it in messages.
OrderRead OrderReader::ReadShowJson(const Json& json, std::string source,
                                    const std::string& name) const {
    // The source is carried unread beside the show, as the text under which the show is kept; an
    // alert passes an empty one.
    if (!json.is_object()) {
        return Refused(OrderError::Invalid, name + ": must be a JSON object",
                       Cause::Type("object"));
    }
    // Orders name no files: every text is set in the agent's own font, loaded once.
    show::ShowSources sources;
    // Points into this reader instead of copying, which holds because sources ends with this call.
    sources.defaultFont = &font_;
    sources.defaultFontName = fontName_;
    sources.filesAllowed = false;
    sources.mostClockFormat = MaxClockFormat;
    sources.whyNotAValueTopic = [this](const std::string& topic) {
        return net::topics::NotForValues(topic, board_);
    };
    // The agent plays one board; a wall's show goes to tvkplay with a --port for each board.
    sources.mostCanvasColumns = FrameColumns;
    sources.whyNoWiderCanvas = "the agent plays one board (tvkplay plays a wall)";
    show::ShowLoad load = show::ReadShowJson(json, name, sources);
    if (!load) return FromShow(load.Error());
    return Accepted(ShowOrder{std::move(*load), std::move(source)});
}

// A cause that already has a code is left alone; only one still at Other gets its code from the
// failure's kind. So a text that is not UTF-8, refused without a cause, comes out as a type
// refusal asking for text, while a plain Invalid stays Other.
net::Refusal RefusalOf(const OrderFailure& failure) {
    net::Refusal refusal = tvk::net::RefusalOf<OrderError>(failure);
    if (refusal.cause.code != net::RefusalCode::Other) return refusal;
    switch (failure.kind) {
        case OrderError::TooLarge:
            refusal.cause.code = net::RefusalCode::Size;
            break;
        case OrderError::NotText:
            refusal.cause = Cause::Type("text");
            break;
        case OrderError::NotJson:
            refusal.cause.code = net::RefusalCode::Json;
            break;
        case OrderError::NamesAFile:
            refusal.cause.code = net::RefusalCode::File;
            break;
        case OrderError::NotACommand:
        case OrderError::UnknownTopic:
            refusal.cause.code = net::RefusalCode::Unknown;
            break;
        case OrderError::Busy:
            refusal.cause.code = net::RefusalCode::Busy;
            break;
        case OrderError::Invalid:
            break;
    }
    return refusal;
}

std::string RefusalJson(const net::Refusal& refusal) {
    // A refusal may quote bytes from the order, and dump throws on invalid UTF-8 by default; here
    // such bytes are replaced, so that a refusal can be told whatever the order held.
    return ToJson(refusal).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string RefusalJson(std::string_view message, net::RefusalCode code) {
    return RefusalJson(net::Refusal(std::string(message), Cause::Of(code)));
}

OrderRead OrderReader::Read(net::OrderKind kind, std::string_view payload) const {
    switch (kind) {
        case net::OrderKind::Show:
            return ReadShow(payload);
        case net::OrderKind::Text:
            return ReadText(payload);
        case net::OrderKind::Alert:
            return ReadAlert(payload);
        case net::OrderKind::Notify:
            return ReadNotify(payload);
        case net::OrderKind::Command:
            return ReadCommand(payload);
    }
    // Reached only with a value outside the kinds above, each of which returns.
    return Refused(OrderError::UnknownTopic, "unknown order");
}

// The size is checked before parsing, so an oversized order costs no parse. The payload is kept
// byte for byte as the source, which the order desk compares with the playing show to recognise a
// retained order it need not start over.
OrderRead OrderReader::ReadShow(std::string_view text) const {
    if (text.size() > net::MaxOrderBytes) return TooLargeFor("show");
    JsonRead json = ReadJson(text);
    if (!json) {
        return Refused(OrderError::NotJson, "show: not valid JSON at " + json.Message(),
                       Cause::Of(net::RefusalCode::Json));
    }
    return ReadShowJson(*json, std::string(text), "show");
}

// A text as one item, static at the left, set in the agent's font; or why not, the order's
// kind `name` first. `whenEmpty` says what to do instead of an empty text.
OrderRead OrderReader::ReadPlainText(std::string_view text, const std::string& name,
                                     const std::string& whenEmpty) const {
    // The checks come in the order the later steps need: setting the text takes valid UTF-8 and a
    // loaded font, and reading font_ after a failed load would have no typeface to give.
    if (text.size() > net::MaxOrderBytes) return TooLargeFor(name);
    if (!IsValidUtf8(text)) return Refused(OrderError::NotText, name + ": not UTF-8");
    if (Trimmed(text).empty()) {
        return Refused(OrderError::Invalid, name + ": empty" + whenEmpty,
                       Cause::Of(net::RefusalCode::Empty));
    }
    if (!font_) {
        return Refused(OrderError::Invalid,
                       name + ": \"font\": " + fontName_ + ": " + font_.Message(), {}, "font");
    }
    show::Item item;
    // The text is set as it was written, outer spaces included; trimming served only to find out
    // whether it is blank.
    item.image = Typeset(**font_, text).columns;
    item.text = std::string(text);
    return Accepted(AlertOrder{std::move(item)});
}

OrderRead OrderReader::ReadText(std::string_view text) const {
    // {"text": ..., "for": SECONDS}: a message for a while, after which the show goes on. A JSON
    // object of any member is read as one, and so is a text that starts as one ({"key": ...) but
    // is no JSON, so that a mistyped message is refused, not shown as it was written. Other texts
    // with braces ("{AB}", "{}") are plain texts.
    if (text.size() > net::MaxOrderBytes) return TooLargeFor("text");
    if (Trimmed(text).starts_with("{")) {
        JsonRead json = ReadJson(text);
        if (json && json->is_object() && !json->empty()) {
            return ReadOrderFields(
                "text", [&](const FieldReader& fields) { return ReadMessage(*json, fields); });
        }
        // Tells a mistyped message from a text with braces: {"text": "Hi", "for": } is refused
        // with the place of the error, while {"AB"} has no colon after its string and is shown as
        // it stands.
        if (!json && OpensWithAKey(Trimmed(text))) {
            const Failure<JsonError>& failure = json.Error();
            const std::string field = failure.field.empty() ? "" : "\"" + failure.field + "\": ";
            return Refused(OrderError::NotJson,
                           "text: " + field + "not valid JSON at " + failure.message +
                               " (a timed message is {\"text\": ..., \"for\": SECONDS})",
                           Cause::Of(net::RefusalCode::Json), failure.field);
        }
    }
    return ReadTextShow(text);
}

// A plain text: the show of that one text, until another order.
OrderRead OrderReader::ReadTextShow(std::string_view text) const {
    // Yields an AlertOrder, whose item is moved into the show below.
    OrderRead read = ReadPlainText(text, "text", " (the command clear blanks the board)");
    if (!read) return read;
    // Kept in the state folder as the show it stands for, where braces are written double.
    std::string shown;
    // Only the kept source is doubled, not the item: {AB} is set on the board as {AB} and kept as
    // {{AB}}.
    for (const char c : text) shown += c == '{' || c == '}' ? std::string(2, c) : std::string(1, c);
    // dump throws on invalid UTF-8, but ReadPlainText has already refused any such text.
    std::string source = Json{{"items", Json::array({{{"text", shown}}})}}.dump();
    show::Item item = std::move(std::get<AlertOrder>(*read).item);
    return Accepted(ShowOrder{show::Show{{std::move(item)}}, std::move(source)});
}

OrderRead OrderReader::ReadMessage(Json& order, const FieldReader& fields) const {
    show::AlertTurn turn;
    // Must come before the loop over the fields, which knows only "text" and "for" and would
    // refuse a priority or lifetime still in the order.
    TakeTurn(order, fields, turn);
    for (const auto& [key, value] : order.items()) {
        if (key != "text" && key != "for") {
            fields.Fail(key, "unknown field", Cause::Unknown(FieldReader::Excerpt(key)));
        }
    }
    if (!order.contains("text")) {
        fields.Fail("text", "missing (a timed message is {\"text\": ..., \"for\": SECONDS})",
                    Cause::Of(net::RefusalCode::Missing));
    }
    const std::string words = fields.Text(order, "text");
    if (!order.contains("for")) {
        // Without "for" there is no turn for these fields to act on, so they are refused rather
        // than dropped unheard. A priority equal to the default counts as none given.
        if (turn.priority != show::AlertTurn{}.priority || turn.lifetime) {
            return Refused(OrderError::Invalid,
                           "text: \"priority\" and \"lifetime\" are for a message with \"for\"",
                           Cause::Of(net::RefusalCode::Missing), "for");
        }
        // A message without a time is the same as its bare text: {"text": "Hi"} becomes the show
        // that Hi alone would give.
        return ReadTextShow(words);
    }
    // Read before the words are checked, so with both a bad time and an empty text the time is
    // what gets refused.
    const auto seconds = fields.Seconds(order, "for", 1, MostMessageSeconds);
    OrderRead read = ReadPlainText(words, "text", "");
    if (!read) return read;
    AlertOrder& message = std::get<AlertOrder>(*read);
    message.item.duration = seconds;
    message.turn = turn;
    message.turn.message = true;
    return read;
}

// Never read as JSON, so braces are shown as written. The result is an AlertOrder without a zone
// and with the default turn.
OrderRead OrderReader::ReadNotify(std::string_view text) const {
    return ReadPlainText(text, "notify", "");
}

OrderRead OrderReader::ReadAlert(std::string_view text) const {
    if (text.size() > net::MaxOrderBytes) return TooLargeFor("alert");
    JsonRead item = ReadJson(text);
    if (!item) {
        return Refused(OrderError::NotJson, "alert: not valid JSON at " + item.Message(),
                       Cause::Of(net::RefusalCode::Json));
    }
    if (!item->is_object()) {
        return Refused(OrderError::Invalid, "alert: must be a JSON object", Cause::Type("object"));
    }
    return ReadOrderFields("alert", [&](const FieldReader& fields) -> OrderRead {
        std::optional<std::size_t> zone;
        // Zone and turn belong to the alert, not to an item, so they are taken out before the rest
        // goes to the show's reader. {"text": "Hi", "zone": 2} leaves zone 2 and the show
        // {"items": [{"text": "Hi"}]}, which puts an alert under the same checks as an item of a
        // show.
        if (item->contains("zone")) {
            zone = ZoneIn(*item, fields);
            item->erase("zone");
        }
        show::AlertTurn turn;
        TakeTurn(*item, fields, turn);
        OrderRead read =
            ReadShowJson(Json{{"items", Json::array({std::move(*item)})}}, {}, "alert");
        if (!read) {
            // The alert is no item of a show, though the message counts it as item 1.
            OrderFailure failure = read.Error();
            failure.item = 0;
            failure.zone = 0;
            return failure;
        }
        return Accepted(
            AlertOrder{std::move(std::get<ShowOrder>(*read).show.items.front()), zone, turn});
    });
}

// Takes a bare word, a word and a zone, or a JSON object with "command" and perhaps "zone"; all
// three end up as a word and an order object, so the checks below are shared. The field reader
// gets an empty name, as the messages here begin with the field.
OrderRead OrderReader::ReadCommand(std::string_view text) const {
    return ReadOrderFields("", [&](const FieldReader& fields) -> OrderRead {
        std::string word(Trimmed(text));
        std::optional<std::size_t> zone;
        bool zoneGiven = false;
        Json order = Json::object();
        if (word.starts_with("{")) {
            JsonRead json = ReadJson(word);
            if (!json) {
                return Refused(OrderError::NotJson, "command: not valid JSON at " + json.Message(),
                               Cause::Of(net::RefusalCode::Json));
            }
            if (!json->is_object() || !json->contains("command")) {
                fields.Fail("command", "must be a string",
                            json->is_object() ? Cause::Of(net::RefusalCode::Missing)
                                              : Cause::Type("object"));
            }
            order = std::move(*json);
            word = fields.Text(order, "command");
        } else if (const auto space = word.find(' '); space != std::string::npos) {
            // "next 2"
            order["zone"] =
                Json::parse(Trimmed(std::string_view(word).substr(space)), nullptr, false);
            // Cut only now, because the zone was parsed from a view into this same word: "next 2"
            // gives 2 first and then "next". A tail that is no JSON does not throw but gives a
            // discarded value, which still counts as a zone given.
            word.resize(space);
        }
        zoneGiven = order.contains("zone");
        for (const auto& [name, command] :
             {std::pair{"pause", Command::Pause}, std::pair{"resume", Command::Resume},
              std::pair{"clear", Command::Clear}, std::pair{"next", Command::Next},
              std::pair{"dismiss", Command::Dismiss}}) {
            // The names must match exactly, letter case included.
            if (word != name) continue;
            // Refused rather than ignored, since "pause 2" would otherwise pause the whole board
            // when one zone was meant.
            if (zoneGiven && command != Command::Next) {
                fields.Fail("zone", "only next acts on one zone; the others act on the board",
                            Cause::Unknown("zone"));
            }
            // Without a zone, next leaves it empty instead of choosing one here.
            if (zoneGiven) zone = ZoneIn(order, fields);
            return Accepted(CommandOrder{command, zone});
        }
        return Refused(OrderError::NotACommand,
                       "\"command\": must be pause, resume, clear, next or dismiss",
                       Cause::Unknown(FieldReader::Excerpt(word)), "command");
    });
}

}  // namespace tvk::agent
