#pragma once

// tvkctl watch: a board's state changes, or a group's, a line each as they come; or the board
// itself drawn in the terminal from the frames it is sent, as tvksim --term draws it. Both go on
// until SIGINT or SIGTERM.

#include <chrono>
#include <string>

#include "board_table.h"
#include "commands.h"
#include "session.h"

namespace tvkctl {

// What a state says, in one line: "hall: online, item 0 "Скидки", port open, paused".
std::string StateLine(const BoardState& state);

int WatchStates(BrokerSession& session, const Target& target, std::chrono::milliseconds timeout);
int WatchBoard(BrokerSession& session, const Target& target, std::chrono::milliseconds timeout);

}  // namespace tvkctl
