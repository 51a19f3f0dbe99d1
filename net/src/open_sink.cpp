/*
 * Opens a frame sink from its name: one with the MQTT scheme becomes a client of a board's broker,
 * any other is opened as a serial port, and failures of both kinds come back as a PortError with
 * its text.
 */
#include "tvknet/open_sink.h"

#include "tvknet/mqtt_sink.h"

namespace tvk::net {

bool IsMqttSinkName(std::string_view name) {
    return name.starts_with(MqttScheme);
}

OpenedFrameSink OpenSinkByName(std::string_view name, const PortToSink& asSink) {
    if (IsMqttSinkName(name)) {
        const auto address = ParseMqttSinkAddress(name);
        if (!address) {
            return Failure<PortError>{PortError::Other,
                                      "not a board address: write mqtt://HOST[:PORT]/ID"};
        }
        auto opened = MqttFrameSink::Open(*address);
        if (!opened) return Failure<PortError>{PortError::Other, opened.Message()};
        return std::unique_ptr<FrameSink>(std::move(*opened));
    }
    auto port = std::make_unique<DisplayPort>(OpenDisplayPort(name, PortBaudRate));
    if (!port->IsOpen()) {
        return Failure<PortError>{port->Error(), DescribePortFailure(*port), port->SystemText()};
    }
    // The caller's wrapper, if there is one, takes ownership of the open port and decides what
    // sink is returned.
    if (asSink) return asSink(std::move(port));
    return std::unique_ptr<FrameSink>(std::move(port));
}

}  // namespace tvk::net
