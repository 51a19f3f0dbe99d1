/*
 * A sink name is turned into an open frame sink by its prefix: names that start with MqttScheme go
 * to the MQTT board sink, all others to a display port.
 */
#include "tvkagent/open_sink.h"

#include "tvk/port.h"
#include "tvkagent/mqtt_sink.h"

namespace tvk {

bool IsMqttSinkName(std::string_view name) {
    return name.starts_with(MqttScheme);
}

OpenedFrameSink OpenSinkByName(std::string_view name) {
    OpenedFrameSink opened;
    if (IsMqttSinkName(name)) {
        const auto address = ParseMqttSinkAddress(name);
        if (!address) {
            opened.reason = "not a board address: write mqtt://HOST[:PORT]/ID";
            return opened;
        }
        opened.sink = MqttFrameSink::Open(*address, opened.reason);
        return opened;
    }
    auto port = std::make_unique<DisplayPort>(OpenDisplayPort(name, PortBaudRate));
    if (port->IsOpen()) {
        opened.sink = std::move(port);
    } else {
        opened.reason = std::string(DescribePortError(port->Error()));
        // Only PortError::Other adds the system's own text; the other errors use the description
        // alone.
        if (port->Error() == PortError::Other) opened.reason += " (" + port->SystemText() + ")";
    }
    return opened;
}

}  // namespace tvk
