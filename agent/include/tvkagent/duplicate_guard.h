#pragma once

// Two agents started with one board id would take the broker's session from each other for
// ever. Each agent's state carries a number it drew at start ("instance"); an agent that finds
// its board's state online with another number, just after it lost a connection it did not end,
// has met another agent: it waits longer and longer before connecting again (30 s, doubling up
// to 10 minutes).

#include <optional>
#include <string>
#include <string_view>

namespace tvk::agent {

class DuplicateIdGuard {
  public:
    explicit DuplicateIdGuard(std::string instance) : instance_(std::move(instance)) {}

    // A connection ended that this agent did not end.
    void ConnectionLost() { lost_ = true; }

    // The board's state as the broker has it: the seconds to wait before connecting again when
    // another agent published it, none otherwise. Called on one thread (the network's).
    std::optional<int> StateSeen(std::string_view payload);

  private:
    const std::string instance_;
    bool lost_ = false;
    int delay_ = 0;  // seconds; 0 while no other agent has been seen
};

}  // namespace tvk::agent
