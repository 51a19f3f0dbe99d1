/*
 * Sends display frames to a board through an MQTT broker, at the pace of the display's serial
 * line. An address is parsed into broker and board, Open starts a client and waits until the
 * broker has accepted it, and Send then publishes each frame to the board's live topic and sleeps
 * until the next is due.
 */
#include "tvknet/mqtt_sink.h"

#include "tvknet/protocol.h"

#include <unistd.h>

#include <random>
#include <thread>

namespace tvk::net {

namespace {

// One frame's time on the display's line: 180 bytes of 10 bits.
constexpr std::chrono::milliseconds FrameTime{FrameColumns * 10 * 1000 / PortBaudRate};

}  // namespace

// The first slash ends the host and the rest is the board's id: after the scheme, HOST:1884/ID
// gives port 1884, while HOST/ID leaves the address's default port.
std::optional<MqttSinkAddress> ParseMqttSinkAddress(std::string_view name) {
    if (!name.starts_with(MqttScheme)) return std::nullopt;
    name.remove_prefix(MqttScheme.size());
    const auto slash = name.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    MqttSinkAddress address;
    const std::string_view host = name.substr(0, slash);
    address.board = std::string(name.substr(slash + 1));
    if (host.find(':') == std::string_view::npos) {
        address.host = std::string(host);
    } else {
        const auto given = ParseHostPort(host);
        if (!given || given->port == 0) return std::nullopt;
        address.host = given->host;
        address.port = given->port;
    }
    if (address.host.empty() || !IsValidBoardId(address.board)) return std::nullopt;
    return address;
}

MqttFrameSink::MqttFrameSink(std::string topic, MqttSettings settings)
    : topic_(std::move(topic)), client_(std::move(settings), {}) {}

Result<std::unique_ptr<MqttFrameSink>, MqttError> MqttFrameSink::Open(
    const MqttSinkAddress& address, std::chrono::milliseconds patience) {
    using Refusal = Failure<MqttError>;
    MqttSettings settings;
    settings.broker.broker = {address.host, address.port};
    std::random_device seed;
    // A broker drops the older of two clients with the same id, so the process id and a random
    // number keep senders apart.
    settings.clientId = "tvk-live-" + std::to_string(getpid()) + "-" + std::to_string(seed());
    std::unique_ptr<MqttFrameSink> sink(
        new MqttFrameSink(topics::OfBoard(address.board, topics::Live), std::move(settings)));
    if (auto started = sink->client_.Start(); !started) return started.Error();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Start returns before any broker has answered, so this polls until `patience` runs out.
    // Returning early destroys the sink, which stops its client.
    while (!sink->client_.Connected()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return Refusal{MqttError::NoAnswer, "no MQTT broker answers at " + address.host + ":" +
                                                    std::to_string(address.port)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return sink;
}

SendStatus MqttFrameSink::Send(const DisplayFrame& frame) {
    const auto now = std::chrono::steady_clock::now();
    // On time, the next slot follows the last one, so small delays do not add up; when late, it
    // counts from now, so missed frames are not made up for in a burst.
    nextFrameAt_ = std::max(nextFrameAt_, now) + FrameTime;
    const bool published = client_.Publish(
        topic_, std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()), 0,
        false);
    // Sleeps after a failed publish too, so a caller that goes on sending does not spin while the
    // broker is away.
    std::this_thread::sleep_until(nextFrameAt_);
    return published ? SendStatus::Sent : SendStatus::Stalled;
}

}  // namespace tvk::net
