#pragma once

// The board as a device in Home Assistant, by its MQTT discovery: a retained config message
// per entity under PREFIX/COMPONENT/tvkd_ID/OBJECT/config. The entities act through the
// board's own order topics and read the board's retained state, so the agent needs nothing
// else for them; they are available while the state says the agent is online (its last will
// says otherwise).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tvkagent/settings.h"

namespace tvk::agent {

struct DiscoveryMessage {
    std::string topic;
    std::string payload;  // empty: the entity is removed
};

// Every entity's config; with discovery off, the same topics with empty payloads, which remove
// the entities. `console` is the console's address, or empty.
std::vector<DiscoveryMessage> DiscoveryMessages(const AgentSettings& settings,
                                                const std::string& console);

// Where Home Assistant says it has started again ("online"): the configs are sent again then.
std::string HomeAssistantStatusTopic(const AgentSettings& settings);

// When the board's configs go to the broker. At the first connection they always go (with
// discovery off, their empty payloads remove the entities of an earlier run that had it on);
// at every later one while discovery is on. Home Assistant announces itself once when it
// starts, but anyone may publish on its status topic: however often it is told, the configs (a
// dozen retained messages) go again at most once in RediscoveryGap, and once more after the
// last time it was told.
//
// It publishes nothing itself, so that its caller can keep it under a lock of its own and
// publish once that is let go.
class HomeAssistantDiscovery {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds RediscoveryGap{3};

    HomeAssistantDiscovery(const AgentSettings& settings, const std::string& console);

    bool On() const { return on_; }
    // The topic to follow while discovery is on.
    const std::string& StatusTopic() const { return statusTopic_; }
    const std::vector<DiscoveryMessage>& Configs() const { return configs_; }

    // Whether the configs go now, at a connection made at `now`.
    bool GoAtConnection(Clock::time_point now);
    // Whether a message on the status topic has them go now; when it asks for them too soon,
    // they wait for WaitingUntil.
    bool GoOnStatus(std::string_view payload, Clock::time_point now);
    // When the configs that wait for their turn go; none when none wait.
    std::optional<Clock::time_point> WaitingUntil() const;
    // Whether the configs that wait go at `now`.
    bool GoWaiting(Clock::time_point now);

  private:
    bool TakeTurn(Clock::time_point now);

    const bool on_;
    const std::string statusTopic_;
    const std::vector<DiscoveryMessage> configs_;
    bool sent_ = false;
    Clock::time_point last_{};  // when the configs last went
    bool asked_ = false;        // whether they were asked for since
};

}  // namespace tvk::agent
