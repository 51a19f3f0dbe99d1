#include "tvknet/mqtt_client.h"

#include <mosquitto.h>

#include <cstdio>
#include <exception>
#include <mutex>

namespace tvk {

namespace {

void InitialiseLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

const char* OrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace

std::string_view DescribeMqttError(MqttError error) {
    switch (error) {
        case MqttError::None:
            return "no error";
        case MqttError::CannotCreate:
            return "the MQTT client cannot be made with these settings";
        case MqttError::BadTls:
            return "the TLS files cannot be used";
        case MqttError::CannotStart:
            return "the MQTT network thread cannot start";
        case MqttError::NoAnswer:
            return "no MQTT broker answers";
    }
    return "MQTT error";
}

void MqttClient::Deleter::operator()(mosquitto* handle) const {
    mosquitto_destroy(handle);
}

MqttClient::MqttClient(MqttSettings settings, Handlers handlers)
    : settings_(std::move(settings)), handlers_(std::move(handlers)) {}

MqttClient::~MqttClient() {
    Stop();
}

MqttError MqttClient::Start() {
    InitialiseLibraryOnce();
    handle_.reset(mosquitto_new(OrNull(settings_.clientId), settings_.cleanSession, this));
    if (!handle_) return MqttError::CannotCreate;
    mosquitto* mosq = handle_.get();
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    if (!settings_.user.empty() &&
        mosquitto_username_pw_set(mosq, settings_.user.c_str(), OrNull(settings_.password)) !=
            MOSQ_ERR_SUCCESS) {
        return MqttError::CannotCreate;
    }
    if (!settings_.caFile.empty() &&
        mosquitto_tls_set(mosq, settings_.caFile.c_str(), nullptr, OrNull(settings_.certFile),
                          OrNull(settings_.keyFile), nullptr) != MOSQ_ERR_SUCCESS) {
        return MqttError::BadTls;
    }
    if (settings_.will) {
        const MqttWill& will = *settings_.will;
        if (mosquitto_will_set(mosq, will.topic.c_str(), static_cast<int>(will.payload.size()),
                               will.payload.data(), 1, will.retain) != MOSQ_ERR_SUCCESS) {
            return MqttError::CannotCreate;
        }
    }
    mosquitto_reconnect_delay_set(mosq, 1, 30, true);
    mosquitto_connect_callback_set(mosq, OnConnect);
    mosquitto_disconnect_callback_set(mosq, OnDisconnect);
    mosquitto_message_callback_set(mosq, OnMessage);
    // The thread must run before the first connect: libmosquitto's thread does not retry a
    // first connect that failed before it started. A broker that is not up yet is no failure.
    if (mosquitto_loop_start(mosq) != MOSQ_ERR_SUCCESS) return MqttError::CannotStart;
    mosquitto_connect_async(mosq, settings_.host.c_str(), settings_.port,
                            settings_.keepAliveSeconds);
    started_ = true;
    return MqttError::None;
}

bool MqttClient::Publish(const std::string& topic, std::string_view payload, int qos, bool retain) {
    if (!handle_) return false;
    return mosquitto_publish(handle_.get(), nullptr, topic.c_str(),
                             static_cast<int>(payload.size()), payload.data(), qos,
                             retain) == MOSQ_ERR_SUCCESS;
}

bool MqttClient::Subscribe(const std::vector<std::string>& topics, int qos) {
    if (!handle_) return false;
    std::vector<char*> patterns;
    for (const std::string& topic : topics) patterns.push_back(const_cast<char*>(topic.c_str()));
    return mosquitto_subscribe_multiple(handle_.get(), nullptr, static_cast<int>(patterns.size()),
                                        patterns.data(), qos, 0, nullptr) == MOSQ_ERR_SUCCESS;
}

bool MqttClient::Connected() const {
    return connected_;
}

void MqttClient::Stop() {
    if (!handle_) return;
    if (started_) {
        mosquitto_disconnect(handle_.get());
        mosquitto_loop_stop(handle_.get(), false);
        started_ = false;
    }
    connected_ = false;
    handle_.reset();
}

void MqttClient::OnConnect(mosquitto*, void* self, int code) {
    auto* client = static_cast<MqttClient*>(self);
    if (code != 0) return;  // refused (bad password, say): the thread tries again later
    client->connected_ = true;
    if (client->handlers_.connected) client->handlers_.connected();
}

void MqttClient::SetReconnectDelay(int seconds) {
    if (handle_) mosquitto_reconnect_delay_set(handle_.get(), seconds, seconds, false);
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int code) {
    auto* client = static_cast<MqttClient*>(self);
    client->connected_ = false;
    if (client->handlers_.disconnected) client->handlers_.disconnected(code == 0);
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* client = static_cast<MqttClient*>(self);
    if (!client->handlers_.message) return;
    // Nothing may leave this callback by an exception: it would end the whole program.
    try {
        MqttMessage taken{message->topic, {}, message->retain};
        if (message->payloadlen > 0) {
            taken.payload.assign(static_cast<const char*>(message->payload),
                                 static_cast<std::size_t>(message->payloadlen));
        }
        client->handlers_.message(taken);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "MQTT message on %s not taken: %s\n", message->topic, error.what());
    }
}

}  // namespace tvk
