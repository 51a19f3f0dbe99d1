#pragma once

// Every board the broker knows, from the states the agents publish retained on tarvik/ID/state,
// as a table for people, JSON for scripts, or the ids alone. Any client of the broker may publish
// there, so what is shown of a state is cut short and has no control characters.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvkctl {

struct BoardState {
    std::string id;
    bool online = false;
    std::string item;  // the item's number, "alert", "live", or empty for none
    std::optional<std::string> text;
    std::string port;
    std::string console;
    std::vector<std::string> groups;
    bool paused = false;
    bool cleared = false;
    std::string error;
};

// The state in `payload` of board `id`; an offline board's will ({"online": false}) included.
BoardState ReadBoardState(std::string_view id, std::string_view payload);

class BoardTable {
  public:
    // A message on a state topic; other topics are passed over. An empty payload (a retained
    // state cleared) forgets the board.
    void Take(std::string_view topic, std::string_view payload);

    // The boards of `group`, by their states.
    std::vector<std::string> InGroup(std::string_view group) const;

    // BOARD ONLINE ITEM PORT CONSOLE, a line each, in columns.
    std::string Table() const;
    // [{"id", "online", "item", "port", "console", "groups"}, ...]
    std::string JsonList() const;
    // The ids, a line each.
    std::string Ids() const;

  private:
    std::map<std::string, BoardState, std::less<>> boards_;
};

}  // namespace tvkctl
