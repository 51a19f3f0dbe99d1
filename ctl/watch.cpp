/*
 * Follows a board's topic, or all states for a group, and turns each message into a printed line
 * or a drawn frame. Both watches share one loop, which takes a message when there is one, lets the
 * caller look at its signals and ends once the program is asked to. Notices go to stderr, so that
 * stdout carries nothing but state lines.
 */
#include "watch.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "tvk/display.h"
#include "tvk/terminal_board.h"
#include "tvknet/protocol.h"

namespace tvkctl {

namespace {

// Follows `topics` and hands each message to `take` until the program is asked to end; `look`
// is asked at least five times a second.
template <typename Take, typename Look>
int Follow(BrokerSession& session, const Target& target, const std::vector<std::string>& topics,
           std::chrono::milliseconds timeout, tvk::SignalCatcher& signals, Take take, Look look) {
    if (!session.Follow(topics, Clock::now() + timeout)) {
        std::fprintf(stderr, "tvkctl: the broker did not answer the subscription\n");
        return ExitNoAnswer;
    }
    std::fprintf(stderr, "tvkctl: watching %s (Ctrl-C ends)\n", target.Name().c_str());
    // The longest that a quiet topic delays the look at the signals; a message ends the wait
    // sooner.
    constexpr auto Period = std::chrono::milliseconds(200);
    while (!signals.EndAsked()) {
        if (const auto message = session.Next(Clock::now() + Period)) take(*message);
        look();
    }
    return ExitDone;
}

}  // namespace

// WatchStates compares these lines to tell a change, so whatever is left out here can change
// without a new line being printed. An offline board gives just "hall: offline", whatever else its
// state holds.
std::string StateLine(const BoardState& state) {
    std::string line = state.id + ": " + (state.online ? "online" : "offline");
    if (!state.online) return line;
    line += state.item.empty() ? ", nothing shown" : ", item " + state.item;
    if (state.text) line += " \"" + *state.text + "\"";
    line += ", port " + (state.port.empty() ? std::string("?") : state.port);
    if (state.paused) line += ", paused";
    if (state.cleared) line += ", cleared";
    if (!state.error.empty()) line += ", error: " + state.error;
    return line;
}

int WatchStates(BrokerSession& session, const Target& target, std::chrono::milliseconds timeout,
                tvk::SignalCatcher& signals) {
    // A group has no topic of its own here: all the states are followed, and the handler drops
    // those that do not name the group.
    const std::string topic = target.group.empty()
                                  ? tvk::net::topics::OfBoard(target.board, tvk::net::topics::State)
                                  : std::string(tvk::net::topics::AllStates);
    // A state comes again every 10 s with its frame count: only a change makes a line.
    std::map<std::string, std::string> lines;
    return Follow(
        session, target, {topic}, timeout, signals,
        [&](const tvk::net::MqttMessage& message) {
            const std::string_view id = tvk::net::topics::BoardOfState(message.topic);
            // An empty payload is how MQTT clears a retained message, so there is no state in it
            // to read.
            if (id.empty() || message.payload.empty()) return;
            const BoardState state = ReadBoardState(id, message.payload);
            if (!target.group.empty() &&
                std::ranges::find(state.groups, target.group) == state.groups.end()) {
                return;
            }
            std::string line = StateLine(state);
            // A board not seen before gets an empty entry, which no state line equals, so its
            // first state is always printed.
            std::string& last = lines[std::string(id)];
            if (line == last) return;
            last = line;
            std::printf("%s\n", line.c_str());
            // Into a pipe or a file stdout is buffered in blocks, and lines would otherwise arrive
            // long after the change.
            std::fflush(stdout);
        },
        [] {});
}

int WatchBoard(BrokerSession& session, const Target& target, std::chrono::milliseconds timeout,
               tvk::SignalCatcher& signals) {
    tvk::TerminalBoard terminal;
    return Follow(
        session, target, {tvk::net::topics::OfBoard(target.board, tvk::net::topics::Frame)},
        timeout, signals,
        [&](const tvk::net::MqttMessage& message) {
            // One byte for each column: a payload of any other size is dropped, which also keeps
            // the copy below within the frame.
            if (message.payload.size() != tvk::FrameColumns) return;
            tvk::DisplayFrame frame;
            std::copy(message.payload.begin(), message.payload.end(), frame.begin());
            terminal.Show(frame);
        },
        [&] {
            if (signals.Came(ResizeSignal)) terminal.Resized();
        });
}

}  // namespace tvkctl
