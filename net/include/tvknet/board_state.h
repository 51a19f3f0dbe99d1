#pragma once

// A board's state, as its agent publishes it (retained, on tarvik/ID/state, and on HTTP's
// /api/state) and as others read it back: tvkctl's board table, the console's boards list, the
// page, Home Assistant's templates. The agent's last will is {"online": false} alone.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "tvknet/refusal.h"

namespace tvk::net {

// What the board shows: none (null), the show's item by number, or "alert" or "live".
using StateItem = std::variant<std::monostate, std::uint64_t, std::string>;

struct StateValue {
    std::string text;                  // what it shows now
    std::optional<std::int64_t> age;   // seconds since it arrived; none before it has
    std::optional<std::string> error;  // why its last payload was refused
    bool operator==(const StateValue&) const = default;
};

struct BoardState {
    // Read back: none when the state does not say (a plain word, or a field of another type
    // than a boolean reads as false).
    std::optional<bool> online;
    std::string board;
    std::vector<std::string> groups;
    std::string instance;             // the number the agent drew at start
    std::optional<std::string> port;  // "open", or why it is not
    bool paused = false;
    bool cleared = false;
    bool alert = false;
    bool live = false;
    std::uint64_t frames = 0;
    double lineBusy = 0;  // the share of the last minute the line spent sending, to 0.001
    StateItem item;
    std::optional<std::string> text;
    std::optional<std::string> ends;  // when the whole board's alert or message ends, local time
    // What has the board while `alert`: a whole board's "message" or "alert" with its priority,
    // or an "alert" in a zone (the one `item` and `text` are of).
    std::optional<std::string> alertKind;
    std::optional<int> alertPriority;
    std::optional<std::size_t> alertZone;
    std::map<std::string, StateValue> values;
    std::int64_t clockSteps = 0;
    std::int64_t clockMoved = 0;     // seconds
    std::string error;               // empty: none
    std::optional<Refusal> refusal;  // the error with its code and numbers; none without one
    std::string console;             // the console's address to show first; empty: none
    std::vector<std::string> consoles;
    bool operator==(const BoardState&) const = default;
};

nlohmann::json ToJson(const BoardState& state);
// As it goes on the wire; a byte that is not UTF-8 is replaced.
std::string StateText(const BoardState& state);

// A state as some client of the broker published it, read leniently: what is missing or of
// the wrong type is left at its default. None when `json` is no object.
std::optional<BoardState> BoardStateFrom(const nlohmann::json& json);

}  // namespace tvk::net
