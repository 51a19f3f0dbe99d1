/*
 * Keeps an MQTT 5 connection to a broker through libmosquitto, on a thread of its own, while other
 * threads publish and subscribe over it. Start configures a handle and launches Run, which
 * connects, drives the network loop and waits between tries. As the loop runs, the library's
 * callbacks note in shared members whether the broker took the connection, and pass events to the
 * handlers. Outgoing calls are turned away unless the connection is up. Topics are not remembered
 * here, so with a clean session the caller subscribes again after each reconnection. Stop joins
 * the thread before the handle is destroyed.
 */
#include "tvknet/mqtt_client.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>

namespace tvk::net {

namespace {

// The library must be initialised before its other functions are used, and its initialiser is not
// thread-safe. With call_once, clients started at the same time wait until the one call is done.
void InitialiseLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// The library takes null, not "", as "not given". The pointer borrows from `text`, so it holds
// only while that string lives unchanged.
const char* OrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

// Why the library's call failed, `error` being its result and errno as it left it.
std::string FailureText(int error) {
    // MOSQ_ERR_ERRNO only points to errno, so this must be called before anything else can change
    // it.
    switch (error) {
        case MOSQ_ERR_ERRNO:
            return std::strerror(errno);
        case MOSQ_ERR_EAI:
            return "the broker's host name cannot be found";
        case MOSQ_ERR_CONN_LOST:
            return "the broker ended the connection";
        case MOSQ_ERR_KEEPALIVE:
            return "the broker did not answer within the keep-alive time";
        default:
            return mosquitto_strerror(error);
    }
}

}  // namespace

std::string BrokerName(const BrokerSettings& broker) {
    return broker.broker.host + ":" + std::to_string(broker.broker.port);
}

std::string_view DescribeMqttError(MqttError error) {
    switch (error) {
        case MqttError::CannotCreate:
            return "the MQTT client cannot be made with these settings";
        case MqttError::BadTls:
            return "the TLS files cannot be used";
        case MqttError::CannotStart:
            return "the MQTT network thread cannot start";
        case MqttError::NoAnswer:
            return "no MQTT broker answers";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new one is not handled.
    return "MQTT error";
}

void MqttClient::Deleter::operator()(mosquitto* handle) const {
    mosquitto_destroy(handle);
}

MqttClient::MqttClient(MqttSettings settings, Handlers handlers)
    : settings_(std::move(settings)), handlers_(std::move(handlers)) {}

// Run and the callbacks use this object through `this`, so the thread must have ended before the
// members go.
MqttClient::~MqttClient() {
    Stop();
}

namespace {

// How long the broker keeps a persistent session, and the orders sent to it, while the client is
// away: a week.
constexpr int SessionExpirySeconds = 7 * 24 * 3600;
constexpr int LongestRetryDelay = 30;

}  // namespace

// Success means that the thread runs, not that a broker has answered: that is told by the
// `connected` handler or Connected(). Everything is set on the handle before the thread starts, so
// the first connection already has it. Not to be called while the thread runs, since the reset
// below would destroy the handle in use.
Result<void, MqttError> MqttClient::Start() {
    const auto failed = [](MqttError error) {
        return Failure<MqttError>{error, std::string(DescribeMqttError(error))};
    };
    InitialiseLibraryOnce();
    // `this` comes back to the callbacks as `self`, so the object must not move while the handle
    // lives. A persistent session needs a client id: without one the library returns null, and
    // Start fails with CannotCreate.
    handle_.reset(mosquitto_new(OrNull(settings_.clientId), settings_.cleanSession, this));
    if (!handle_) return failed(MqttError::CannotCreate);
    mosquitto* mosq = handle_.get();
    // Session expiry, response topics and correlation data are MQTT 5 properties; the version must
    // be chosen before connecting.
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    // Our thread runs the network loop; the library must guard itself against the others.
    mosquitto_threaded_set(mosq, true);
    // A password without a user is not used; a user with an empty password is sent without one.
    if (!settings_.broker.user.empty() &&
        mosquitto_username_pw_set(mosq, settings_.broker.user.c_str(),
                                  OrNull(settings_.broker.password)) != MOSQ_ERR_SUCCESS) {
        return failed(MqttError::CannotCreate);
    }
    // The CA file alone turns TLS on: a certificate or key without it has no effect. The library
    // wants certificate and key both or neither, otherwise the call fails and Start gives BadTls.
    if (!settings_.broker.caFile.empty() &&
        mosquitto_tls_set(mosq, settings_.broker.caFile.c_str(), nullptr,
                          OrNull(settings_.broker.certFile), OrNull(settings_.broker.keyFile),
                          nullptr) != MOSQ_ERR_SUCCESS) {
        return failed(MqttError::BadTls);
    }
    if (settings_.will) {
        const MqttWill& will = *settings_.will;
        // The will travels in the connect packet, so it has to be set before the first connection.
        // It is sent with QoS 1.
        if (mosquitto_will_set(mosq, will.topic.c_str(), static_cast<int>(will.payload.size()),
                               will.payload.data(), 1, will.retain) != MOSQ_ERR_SUCCESS) {
            return failed(MqttError::CannotCreate);
        }
    }
    mosquitto_connect_callback_set(mosq, OnConnect);
    mosquitto_disconnect_callback_set(mosq, OnDisconnect);
    mosquitto_message_v5_callback_set(mosq, OnMessage);
    try {
        thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    } catch (const std::system_error&) {
        return failed(MqttError::CannotStart);
    }
    return {};
}

// Connects, and reconnects after every loss, until the client stops. A broker that is not up
// yet is no failure: it is tried again.
void MqttClient::Run(std::stop_token stop) {
    // `up` says that the connect call succeeded and the loop must be driven; `connected_` turns
    // true only later, when the broker accepts us in OnConnect.
    bool up = false;
    while (!stop.stop_requested()) {
        if (!up) {
            const int connecting = Connect();
            up = connecting == MOSQ_ERR_SUCCESS;
            if (!up) {
                Failed(FailureText(connecting));
                if (!WaitToRetry(stop)) return;
            }
            continue;
        }
        // Waits at most 1000 ms for traffic, so a stop request is seen within about a second on a
        // silent line. OnConnect, OnDisconnect and OnMessage are called from in here.
        if (const int looped = mosquitto_loop(handle_.get(), 1000, 1); looped != MOSQ_ERR_SUCCESS) {
            up = false;
            connected_ = false;
            // A connection the broker never took is a failed try; one it took was lost, which
            // the `disconnected` handler has been told.
            if (!taken_) Failed(refusal_.empty() ? FailureText(looped) : refusal_);
            if (!WaitToRetry(stop)) return;
        }
    }
}

// Success means that the connect packet is on its way; the broker's yes or no arrives later
// through the loop.
int MqttClient::Connect() {
    // Both belong to one try: left over from the last, they would make a refused try look like a
    // lost connection, or give it an old reason.
    taken_ = false;
    refusal_.clear();
    mosquitto_property* properties = nullptr;
    // In MQTT 5 a session without an expiry interval ends with its connection, so turning
    // cleanSession off would not be enough to keep it.
    if (!settings_.cleanSession) {
        mosquitto_property_add_int32(&properties, MQTT_PROP_SESSION_EXPIRY_INTERVAL,
                                     SessionExpirySeconds);
    }
    const int result = mosquitto_connect_bind_v5(
        handle_.get(), settings_.broker.broker.host.c_str(), settings_.broker.broker.port,
        settings_.keepAliveSeconds, nullptr, properties);
    mosquitto_property_free_all(&properties);
    return result;
}

void MqttClient::Failed(const std::string& why) const {
    if (handlers_.failed) handlers_.failed(why);
}

// Waits the fixed delay if one is set, otherwise the growing one. The predicate is always false,
// so a spurious wake-up does not shorten the wait; a stop request does, and the condition of Run's
// loop then ends the thread.
bool MqttClient::WaitToRetry(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    const int delay = fixedDelay_ > 0 ? fixedDelay_ : retryDelay_;
    // After an accepted connection the waits are 1, 2, 4, 8, 16 and then 30 seconds, as 32 is cut
    // to the limit. The delay grows even while a fixed one is in use.
    retryDelay_ = std::min(retryDelay_ * 2, LongestRetryDelay);
    return !stop_.wait_for(lock, stop, std::chrono::seconds(delay), [] { return false; });
}

// True means that the library took the message, not that the broker has it. While the connection
// is down the message is refused rather than queued. The payload goes with its length, so it may
// hold zero bytes.
bool MqttClient::Publish(const std::string& topic, std::string_view payload, int qos, bool retain) {
    if (!handle_ || !connected_) return false;
    return mosquitto_publish(handle_.get(), nullptr, topic.c_str(),
                             static_cast<int>(payload.size()), payload.data(), qos,
                             retain) == MOSQ_ERR_SUCCESS;
}

// `responseTopic` and `correlationData` are those of the request being answered. The answer names
// no response topic of its own, as nothing is expected back.
bool MqttClient::Answer(const std::string& responseTopic, std::string_view correlationData,
                        std::string_view payload) {
    return PublishWith(responseTopic, payload, {}, correlationData);
}

// The caller must itself be subscribed to `responseTopic`; the correlation data, sent back by the
// answerer, tells which request an answer belongs to.
bool MqttClient::Request(const std::string& topic, std::string_view payload,
                         const std::string& responseTopic, std::string_view correlationData) {
    return PublishWith(topic, payload, responseTopic, correlationData);
}

// Sends with QoS 1 and never retained, so that a later subscriber is not handed an old request or
// answer. An empty response topic or correlation leaves its property out.
bool MqttClient::PublishWith(const std::string& topic, std::string_view payload,
                             const std::string& responseTopic, std::string_view correlationData) {
    if (!handle_ || !connected_) return false;
    mosquitto_property* properties = nullptr;
    if (!responseTopic.empty()) {
        mosquitto_property_add_string(&properties, MQTT_PROP_RESPONSE_TOPIC, responseTopic.c_str());
    }
    if (!correlationData.empty()) {
        // MQTT gives binary data a 16-bit length, so correlation data can have at most 65535
        // bytes.
        mosquitto_property_add_binary(&properties, MQTT_PROP_CORRELATION_DATA,
                                      correlationData.data(),
                                      static_cast<std::uint16_t>(correlationData.size()));
    }
    const int result = mosquitto_publish_v5(handle_.get(), nullptr, topic.c_str(),
                                            static_cast<int>(payload.size()), payload.data(), 1,
                                            false, properties);
    // The property list stays ours after the call, whether it succeeded or not.
    mosquitto_property_free_all(&properties);
    return result == MOSQ_ERR_SUCCESS;
}

namespace {

// The library takes topic lists as arrays of C strings.
std::vector<char*> TopicArray(const std::vector<std::string>& topics) {
    std::vector<char*> patterns;
    // The pointers borrow from `topics`, which must outlive the array. The const_cast only suits
    // the library's signature; it does not write to the strings.
    for (const std::string& topic : topics) patterns.push_back(const_cast<char*>(topic.c_str()));
    return patterns;
}

}  // namespace

// True means that the request was handed over, not that the broker granted it. An empty list is
// refused here, as the library would refuse it.
bool MqttClient::Subscribe(const std::vector<std::string>& topics, int qos) {
    if (!handle_ || !connected_ || topics.empty()) return false;
    std::vector<char*> patterns = TopicArray(topics);
    return mosquitto_subscribe_multiple(handle_.get(), nullptr, static_cast<int>(patterns.size()),
                                        patterns.data(), qos, 0, nullptr) == MOSQ_ERR_SUCCESS;
}

bool MqttClient::Unsubscribe(const std::vector<std::string>& topics) {
    if (!handle_ || !connected_ || topics.empty()) return false;
    std::vector<char*> patterns = TopicArray(topics);
    return mosquitto_unsubscribe_multiple(handle_.get(), nullptr, static_cast<int>(patterns.size()),
                                          patterns.data(), nullptr) == MOSQ_ERR_SUCCESS;
}

bool MqttClient::Connected() const {
    return connected_;
}

// The stop is requested before the disconnect, so that Run does not connect again when its loop
// ends. The orderly disconnect also keeps the broker from publishing the will. Must not be called
// from a handler, since the thread cannot join itself. A second call finds no handle and does
// nothing.
void MqttClient::Stop() {
    if (!handle_) return;
    if (thread_.joinable()) {
        thread_.request_stop();
        mosquitto_disconnect(handle_.get());
        thread_.join();
    }
    connected_ = false;
    handle_.reset();
}

void MqttClient::OnConnect(mosquitto*, void* self, int code) {
    auto* client = static_cast<MqttClient*>(self);
    if (code != 0) {
        // Refused (a bad password, say): the broker ends the connection, and we try again later.
        client->refusal_ = std::string("it turned us away (") + mosquitto_reason_string(code) + ")";
        return;
    }
    client->taken_ = true;
    {
        // Only an accepted connection resets the delay, so a broker that keeps refusing is asked
        // ever less often. The lock is released before the handler runs, which may therefore call
        // SetReconnectDelay.
        std::lock_guard lock(client->mutex_);
        client->retryDelay_ = 1;
    }
    // Set before the handler is called, so that it can already subscribe and publish.
    client->connected_ = true;
    if (client->handlers_.connected) client->handlers_.connected();
}

// Zero or less brings back the growing delay. A wait already under way keeps its length.
void MqttClient::SetReconnectDelay(int seconds) {
    std::lock_guard lock(mutex_);
    fixedDelay_ = seconds;
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int code) {
    auto* client = static_cast<MqttClient*>(self);
    client->connected_ = false;
    // A connection the broker never took is no loss: the try is told as failed.
    if (client->taken_ && client->handlers_.disconnected) {
        client->handlers_.disconnected(code == 0);
    }
}

// The message and its properties belong to the library and last only for this call, so all that
// the handler gets is copied.
void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message,
                           const mosquitto_property* properties) {
    auto* client = static_cast<MqttClient*>(self);
    if (!client->handlers_.message) return;
    // Nothing may leave this callback by an exception: it would end the whole program.
    try {
        MqttMessage taken{message->topic, {}, message->retain, {}, {}};
        if (message->payloadlen > 0) {
            taken.payload.assign(static_cast<const char*>(message->payload),
                                 static_cast<std::size_t>(message->payloadlen));
        }
        char* responseTopic = nullptr;
        // On success the library allocates a copy that we must free; without the property the
        // field stays empty.
        if (mosquitto_property_read_string(properties, MQTT_PROP_RESPONSE_TOPIC, &responseTopic,
                                           false)) {
            taken.responseTopic = responseTopic;
            std::free(responseTopic);
        }
        void* correlation = nullptr;
        std::uint16_t length = 0;
        if (mosquitto_property_read_binary(properties, MQTT_PROP_CORRELATION_DATA, &correlation,
                                           &length, false)) {
            taken.correlationData.assign(static_cast<const char*>(correlation), length);
            std::free(correlation);
        }
        client->handlers_.message(taken);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "MQTT message on %s not taken: %s\n", message->topic, error.what());
    }
}

}  // namespace tvk::net
