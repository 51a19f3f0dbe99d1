#pragma once

// A small owner of one libmosquitto client speaking MQTT 5: connects in the background,
// reconnects with back-off by itself, and hands messages to the caller's handlers on its own
// network thread. The thread is ours, not libmosquitto's, so that every reconnection sends the
// CONNECT properties again: libmosquitto's own reconnections send none, and a persistent
// session would then end at the next disconnection.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tvk/result.h"
#include "tvknet/address.h"

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;

namespace tvk::net {

struct MqttWill {
    std::string topic;
    std::string payload;
    bool retain = true;
};

// The broker and how to log in to it, as the settings give them.
struct BrokerSettings {
    HostPort broker{"127.0.0.1", 1883};
    std::string user;
    std::string password;
    std::string caFile;  // TLS is used when this is set
    std::string certFile;
    std::string keyFile;
};

// "HOST:PORT" of the broker, as messages name it.
std::string BrokerName(const BrokerSettings& broker);

// A client's settings: the broker's and the client's own.
struct MqttSettings {
    BrokerSettings broker;
    std::string clientId;  // empty: the broker makes one up (clean sessions only)
    bool cleanSession = true;
    std::optional<MqttWill> will;
    int keepAliveSeconds = 30;
};

struct MqttMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
    // MQTT 5: where the sender wants an answer, and what to put in it to tell it apart.
    std::string responseTopic;
    std::string correlationData;
};

enum class MqttError {
    CannotCreate,  // the library refused the settings (the client id, say)
    BadTls,        // the TLS files cannot be used
    CannotStart,   // the network thread did not start
    NoAnswer,      // no broker answered in time
};

std::string_view DescribeMqttError(MqttError error);

class MqttClient {
  public:
    struct Handlers {
        std::function<void()> connected;
        std::function<void(bool expected)> disconnected;  // expected: we asked for it
        std::function<void(const MqttMessage&)> message;
        // A try to connect that came to nothing, and why: the broker is not there, it turned us
        // away, or it ended the connection before taking it. Called for every such try.
        std::function<void(const std::string& why)> failed;
    };

    MqttClient(MqttSettings settings, Handlers handlers);
    ~MqttClient();  // disconnects and stops the network thread
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Starts connecting in the background; a broker that is not there yet is tried again with
    // back-off (1 s doubling up to 30 s) for as long as the client lives. A failure's message is
    // DescribeMqttError's.
    Result<void, MqttError> Start();

    // False when the message could not be handed to the library. Nothing is published before the
    // broker has taken the connection: a packet queued while the library is still connecting can
    // go out ahead of the CONNECT, and the broker then drops the connection as a protocol error.
    // Whoever publishes state does so again from the `connected` handler. The same holds for
    // subscribing, answering and requesting.
    bool Publish(const std::string& topic, std::string_view payload, int qos, bool retain);
    // An answer to a message that named a response topic, with its correlation data (QoS 1).
    bool Answer(const std::string& responseTopic, std::string_view correlationData,
                std::string_view payload);
    // An order that asks for an answer: MQTT 5's response topic and correlation data (QoS 1).
    bool Request(const std::string& topic, std::string_view payload,
                 const std::string& responseTopic, std::string_view correlationData);
    bool Subscribe(const std::vector<std::string>& topics, int qos);
    bool Unsubscribe(const std::vector<std::string>& topics);
    bool Connected() const;
    // How long to wait before connecting again after a connection is lost.
    void SetReconnectDelay(int seconds);

    // Publishes nothing more, disconnects cleanly (so no will is sent) and joins the thread.
    void Stop();

  private:
    struct Deleter {
        void operator()(mosquitto* handle) const;
    };
    static void OnConnect(mosquitto*, void* self, int code);
    static void OnDisconnect(mosquitto*, void* self, int code);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message,
                          const mqtt5__property* properties);
    void Run(std::stop_token stop);
    // MOSQ_ERR_SUCCESS, or the library's error.
    int Connect();
    void Failed(const std::string& why) const;
    // Publishes at QoS 1, not retained, with a response topic and correlation data when given.
    bool PublishWith(const std::string& topic, std::string_view payload,
                     const std::string& responseTopic, std::string_view correlationData);
    // Waits before the next try; false when the client is stopping.
    bool WaitToRetry(std::stop_token stop);

    MqttSettings settings_;
    Handlers handlers_;
    std::unique_ptr<mosquitto, Deleter> handle_;
    std::atomic<bool> connected_{false};
    // The network thread's own: whether the broker took the connection being tried, and the
    // reason it gave when it turned us away.
    bool taken_ = false;
    std::string refusal_;

    std::mutex mutex_;
    std::condition_variable_any stop_;
    int retryDelay_ = 1;   // seconds, doubling up to 30 while the broker is not there
    int fixedDelay_ = 0;   // seconds; when set, the wait after a lost connection
    std::jthread thread_;  // the network thread, last: it ends before the rest goes
};

}  // namespace tvk::net
