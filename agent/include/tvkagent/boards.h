#pragma once

// Every board the broker knows, from the states the agents publish (retained) on
// tarvik/ID/state: its id, whether it is online, what it shows and its console's address.
// The console lists them so that each board's own console is one click away.

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace tvk {

inline constexpr std::string_view BoardStateTopics = "tarvik/+/state";

class BoardDirectory {
  public:
    // A message on a state topic; other topics are ignored. An empty payload (a retained state
    // cleared) forgets the board.
    void Take(std::string_view topic, std::string_view payload);

    // [{"id": ..., "online": ..., "item": ..., "console": ...}, ...] sorted by id; "item" and
    // "console" are null when the board's state has none.
    std::string ListJson() const;

  private:
    struct Board {
        bool online = false;
        std::string item;     // JSON
        std::string console;  // JSON
    };

    mutable std::mutex mutex_;
    std::map<std::string, Board, std::less<>> boards_;
};

}  // namespace tvk
