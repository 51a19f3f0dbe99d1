#pragma once

// tvkd put together: the sign, the order desk, the MQTT link and the HTTP console of one board.
//
// Threads and locks. Each thread is a std::jthread of the part that owns it, ended by Stop:
//   - the sign's loop: the show engine and the port; tells the frames sent (the frame feed, the
//     link's frame topic) and the status changes (the link publishes the state);
//   - the order desk's: reads and applies the orders posted from the broker's thread;
//   - the state keeper's: writes the state folder at the lowest priority, and tells the shows
//     written (the link publishes the current show) and the answers that waited for the disk;
//   - the MQTT client's network thread: runs the link's handlers, which route each message (an
//     order posted to the desk, a value to the sign, a state to the boards list);
//   - the link's heartbeat: the state every 10 s, and Home Assistant's configs when due;
//   - the HTTP console's, with the server's pool: HTTP orders (taken at once, waiting for the
//     disk), the API and the event streams;
//   - Avahi's, announcing the console.
// Locks, each taken only before those after it: the desk's (one order at a time) → the keeper's
// disk → the keeper's queue → the link's → the sign's and the MQTT client's. The last two guard
// only their own fields: nothing is called under them. Nothing publishes under the desk's or the
// sign's lock; the keeper tells under its disk lock, so that shows are told in the order
// they were written, the link subscribes under its own, so that its list of value topics and
// the broker's subscriptions agree, and it reads and publishes the state under its state lock,
// so that the newest state is always the last one the broker gets.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "tvkagent/boards.h"
#include "tvkagent/dns_sd.h"
#include "tvkagent/frame_feed.h"
#include "tvkagent/http_console.h"
#include "tvkagent/mqtt_link.h"
#include "tvkagent/order_desk.h"
#include "tvkagent/settings.h"
#include "tvkagent/sign.h"

namespace tvk::agent {

enum class AgentError {
    NoConsole,  // the HTTP console cannot listen
    NoBroker,   // the MQTT client cannot be set up (not: the broker is away, which is retried)
};

// The state document: what the board shows, for MQTT's `state` and HTTP's /api/state.
// `consoles`: the console's addresses, the one to show first; none without a console.
std::string StateJson(const std::string& board, const std::vector<std::string>& groups,
                      const SignStatus& status, const std::vector<std::string>& consoles,
                      const std::string& instance);

class Agent {
  public:
    explicit Agent(AgentSettings settings);
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    // A failure's message says what failed.
    Result<void, AgentError> Start();
    void Stop();

    // The console's addresses, http://HOST:PORT/, the one to show first; none without a console.
    const std::vector<std::string>& ConsoleAddresses() const { return consoles_; }

  private:
    std::string State() const;
    // Whether the console is announced by DNS-SD.
    bool Announced() const;
    void Announce();

    AgentSettings settings_;
    std::string instance_;
    std::vector<std::string> consoles_;
    std::atomic<bool> stopping_{false};
    FrameFeed feed_;
    BoardDirectory boards_;
    std::unique_ptr<OrderReader> reader_;
    std::unique_ptr<Sign> sign_;
    std::unique_ptr<OrderDesk> desk_;
    std::unique_ptr<MqttLink> mqtt_;
    std::unique_ptr<HttpConsole> http_;
    std::unique_ptr<ConsoleAnnouncement> announcement_;
};

}  // namespace tvk::agent
