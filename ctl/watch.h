#pragma once

// tvkctl watch: a board's state changes, or a group's, a line each as they come; or the board
// itself drawn in the terminal from the frames it is sent, as tvksim --term draws it. Both go on
// until SIGINT or SIGTERM.

#include <chrono>
#include <csignal>
#include <string>

#include "board_table.h"
#include "commands.h"
#include "session.h"
#include "tvk/signals.h"

namespace tvkctl {

// What a state says, in one line: "hall: online, item 0 "Скидки", port open, paused".
std::string StateLine(const BoardState& state);

// The signal of a terminal that changed its size; none on Windows. A watch's signals are caught
// (with this one for the board drawn) before the session starts its network thread.
#ifdef SIGWINCH
inline constexpr int ResizeSignal = SIGWINCH;
#else
inline constexpr int ResizeSignal = 0;
#endif

int WatchStates(BrokerSession& session, const Target& target, std::chrono::milliseconds timeout,
                tvk::SignalCatcher& signals);
int WatchBoard(BrokerSession& session, const Target& target, std::chrono::milliseconds timeout,
               tvk::SignalCatcher& signals);

}  // namespace tvkctl
