#pragma once

// The board as a device in Home Assistant, by its MQTT discovery: a retained config message
// per entity under PREFIX/COMPONENT/tvkd_ID/OBJECT/config. The entities act through the
// board's own order topics and read the board's retained state, so the agent needs nothing
// else for them; they are available while the state says the agent is online (its last will
// says otherwise).

#include <string>
#include <string_view>
#include <vector>

#include "tvkagent/settings.h"

namespace tvk {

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

}  // namespace tvk
