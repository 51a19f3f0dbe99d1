#pragma once

// Every board the broker knows, from the states the agents publish (retained) on
// tarvik/ID/state: its id, whether it is online, what it shows and its console's address.
// The console lists them so that each board's own console is one click away.
//
// Any client of the broker may publish there, so nothing is taken on trust: a state larger than
// an agent ever sends is passed over, only the fields the list shows are kept (an item number or
// a short word, a console address of the form an agent publishes), and at most MaxBoards boards
// are kept, the longest silent offline ones giving way first.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tvk::agent {

class BoardDirectory {
  public:
    static constexpr std::size_t MaxStateBytes = 4096;
    static constexpr std::size_t MaxBoards = 1000;

    // A message on a state topic; other topics are ignored. An empty payload (a retained state
    // cleared) forgets the board.
    void Take(std::string_view topic, std::string_view payload);

    // [{"id": ..., "online": ..., "item": ..., "console": ..., "port": ..., "alertKind": ...},
    // ...] sorted by id; "item", "console", "port" (as the board's state gives it) and
    // "alertKind" are null when the board's state has none.
    std::string ListJson() const;

  private:
    struct Board {
        bool online = false;
        nlohmann::json item;
        nlohmann::json console;
        nlohmann::json port;
        nlohmann::json alertKind;
        std::uint64_t heard = 0;  // when it last spoke, counted in messages
    };

    void MakeRoom();

    mutable std::mutex mutex_;
    std::map<std::string, Board, std::less<>> boards_;
    std::uint64_t messages_ = 0;
};

// Whether `address` is a console address as an agent publishes it: http(s)://HOST:PORT/ and
// nothing more.
bool IsConsoleAddress(std::string_view address);

}  // namespace tvk::agent
