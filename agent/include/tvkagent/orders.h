#pragma once

// Orders as they arrive over MQTT or HTTP, read and checked before anything changes: a show, a
// text, an alert or a command. A refused order names what is wrong and changes nothing.
//
// Nothing an order holds may make the agent read a file: pictures come inline ("data"), never
// as a "picture" path, and texts are set in the agent's own font or in a BDF font the order
// carries inline ("font-data", read from memory); a "font" file is refused.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "tvk/fonts.h"
#include "tvk/result.h"
#include "tvknet/protocol.h"
#include "tvknet/refusal.h"
#include "tvkshow/engine.h"
#include "tvkshow/field_reader.h"
#include "tvkshow/show.h"

namespace tvk::agent {

// The longest clock format an order may give: a preview of it costs its length in every frame.
inline constexpr std::size_t MaxClockFormat = 64;
// The longest a message may stand, in seconds: a week.
inline constexpr double MostMessageSeconds = 7 * 24 * 60 * 60;

enum class Command { Pause, Resume, Clear, Next, Dismiss };

struct ShowOrder {
    show::Show show;
    std::string source;  // the show as JSON, as it is kept in the state folder
};

// An alert, or a message shown for a while.
struct AlertOrder {
    show::Item item;
    std::optional<std::size_t> zone{};  // the zone it takes (from 1); none: the whole board
    show::AlertTurn turn{};             // its priority and lifetime, on the whole board
};

struct CommandOrder {
    Command command;
    std::optional<std::size_t> zone{};  // for next: the zone (from 1); none: every zone
};

using Order = std::variant<ShowOrder, AlertOrder, CommandOrder>;

enum class OrderError {
    TooLarge,      // more bytes than any order may have
    NotText,       // not UTF-8
    NotJson,       // JSON that does not parse
    Invalid,       // a field missing, unknown or wrong
    NamesAFile,    // a "picture" or "font" field
    NotACommand,   // a command other than pause, resume, clear, next
    UnknownTopic,  // an order kind the agent does not take
    Busy,          // read and fine, but too many like it already wait their turn
};

// The order, or why it was refused: the message names the field. The failure names, as the
// message does, the show's item (from 1; 0 when the refusal is about no one item of a show, and
// for a text or an alert, which are one item), the field's JSON name (empty when none) and, in a
// show with zones, the zone (from 1); and what was wrong in a code and numbers.
using OrderFailure = net::CausedFailure<OrderError>;
using OrderRead = Result<Order, OrderError, OrderFailure>;

// The refusal of an order as the agent answers it: the reader's code and numbers, or the code
// its kind stands for (busy, size, ...) when the reader gave none.
net::Refusal RefusalOf(const OrderFailure& failure);

// A refusal as the HTTP console answers it: {"error": message, "code": ...}, with "zone",
// "item", "field" and the numbers when they are known.
std::string RefusalJson(const net::Refusal& refusal);
std::string RefusalJson(std::string_view message, net::RefusalCode code = net::RefusalCode::Other);

class OrderReader {
  public:
    // Loads the font every text is set in, once; a font that cannot be used refuses texts and
    // clocks with its reason. A show for `board` may not take values from its own topics (nor
    // from any board's orders).
    explicit OrderReader(std::filesystem::path font, std::string board = {});

    OrderRead Read(net::OrderKind kind, std::string_view payload) const;

    OrderRead ReadShow(std::string_view json) const;
    // Plain UTF-8: a one-item show, the text static at the left. As {"text": ..., "for":
    // SECONDS} (with "priority" and "lifetime" if need be) a message of the text for that long,
    // after which the show goes on where it was.
    OrderRead ReadText(std::string_view text) const;
    // One item as JSON, with "zone" (from 1) for an alert in one zone.
    OrderRead ReadAlert(std::string_view json) const;
    // Plain UTF-8: an alert of that text, static at the left for the alert's usual time.
    OrderRead ReadNotify(std::string_view text) const;
    // "pause", "resume", "clear", "next" ("next 2": in zone 2) or "dismiss" (the alert or
    // message on the board); also {"command": "pause"} and
    // {"command": "next", "zone": 2}.
    OrderRead ReadCommand(std::string_view text) const;

    // The font every text is set in (for the console's GET /api/font).
    const FontLoad& Font() const { return font_; }

  private:
    OrderRead ReadPlainText(std::string_view text, const std::string& name,
                            const std::string& whenEmpty) const;
    OrderRead ReadMessage(nlohmann::json& order, const show::FieldReader& fields) const;
    OrderRead ReadTextShow(std::string_view text) const;
    OrderRead ReadShowJson(const nlohmann::json& json, std::string source,
                           const std::string& name) const;

    std::string fontName_;
    FontLoad font_;
    std::string board_;
};

}  // namespace tvk::agent
