#pragma once

// tvkd put together: the sign, the order desk, the MQTT link and the HTTP console of one board.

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

namespace tvk {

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

}  // namespace tvk
