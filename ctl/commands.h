#pragma once

// tvkctl's commands: the orders they send (built and checked whole before anything is sent), the
// boards they go to, and what the agents answered, told a line a board.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session.h"
#include "tvk/program.h"
#include "tvk/result.h"
#include "tvknet/protocol.h"

namespace tvkctl {

// The exit statuses tvkctl(1) gives.
using tvk::ExitBoardRefused;  // an agent refused the order
using tvk::ExitBusy;          // every refusal said busy: the order may be sent again
using tvk::ExitDone;
using tvk::ExitNoAnswer;  // no broker, or an agent that did not answer in time
using tvk::ExitUsage;     // a wrong command line, or a show that cannot be sent

// A board id, or "@G" for every board of group G.
struct Target {
    std::string board;
    std::string group;

    std::string Topic(std::string_view leaf) const;
    std::string Name() const;  // as it was given
};

// Why a command cannot go out: a target that is no board id or group, or a show that cannot be
// sent (its failure names the item and field, as its message does).
enum class CommandError { BadTarget, BadShow };

tvk::Result<Target, CommandError> ReadTarget(std::string_view text);

// An order as it goes on the broker, and what a board that took it did ("shown", "paused").
struct Order {
    tvk::net::OrderKind kind;
    std::string payload;
    std::string done;
    std::string waiting;  // what it is when it waits its turn ("alert", "message"); else empty
};

// A duration: whole seconds, or with a unit, "90s", "10m", "1h".
std::optional<long long> ReadDuration(std::string_view text);

// The text, static at the left; for `forSeconds` when given.
Order TextOrder(const std::string& text, std::optional<long long> forSeconds);
// An alert of the text, for `seconds` and at `priority` when given.
Order AlertOrder(const std::string& text, std::optional<double> seconds,
                 std::optional<long long> priority);
// pause, resume, clear, next or dismiss; none for another word.
std::optional<Order> CommandOrder(std::string_view word);
// The show file read as tvkplay reads it, with its picture files and BDF fonts put inline
// ("data", "font-data"), as an agent takes them.
tvk::Result<Order, CommandError> ShowOrder(const std::string& path);

// Sends `order` to `target` and says, a line a board, what each board answered: exit 0 when
// all took it, 1 when one refused it, 3 when one did not answer within `timeout`. A group's
// boards are those whose states in `groupBoards` name the group.
int SendOrder(BrokerSession& session, const Target& target, const Order& order,
              const std::vector<std::string>& groupBoards, std::chrono::milliseconds timeout);

}  // namespace tvkctl
