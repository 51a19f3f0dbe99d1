#pragma once

// Frames sent to a board's agent over MQTT instead of a serial line: each frame is published,
// 180 bytes, to tarvik/ID/live, and the agent shows them as a live source. Send keeps the
// line's pace (one frame per frame time), as a port would, so whoever sends needs no clock.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tvk/frame_sink.h"
#include "tvk/result.h"
#include "tvknet/address.h"
#include "tvknet/mqtt_client.h"

namespace tvk::net {

// "mqtt://HOST[:PORT]/ID", taken apart. Port 1883 by default.
struct MqttSinkAddress {
    std::string host;
    int port = 1883;
    std::string board;
};

inline constexpr std::string_view MqttScheme = "mqtt://";

// None when `name` is not a well-formed mqtt:// name (the board id as agents accept it).
std::optional<MqttSinkAddress> ParseMqttSinkAddress(std::string_view name);

class MqttFrameSink : public FrameSink {
  public:
    // Connects to the broker, waiting at most `patience`.
    static Result<std::unique_ptr<MqttFrameSink>, MqttError> Open(
        const MqttSinkAddress& address,
        std::chrono::milliseconds patience = std::chrono::seconds(3));

    // Stalled while the broker cannot be reached (the client keeps reconnecting).
    SendStatus Send(const DisplayFrame& frame) override;

  private:
    MqttFrameSink(std::string topic, MqttSettings settings);

    std::string topic_;
    MqttClient client_;
    std::chrono::steady_clock::time_point nextFrameAt_{};
};

}  // namespace tvk::net
