/*
 * Lets a test send orders as an MQTT 5 client and read the replies to them. The constructor
 * connects, subscribes to everything under answers/ and starts libmosquitto's network thread,
 * whose callback copies each reply into a list guarded by a mutex. Send names the topic to reply
 * to and tags the order; AnswerTo then polls the list for the same tag. So the reply topic must
 * lie under answers/, and orders in flight together need different tags.
 */
#pragma once

// A sender speaking MQTT 5, with a response topic and correlation data on each order, and the
// answers it heard.

#include <mqtt_protocol.h>

#include "tvktest/agent_rig.h"

namespace agenttest {

struct Answer {
    std::string topic;
    std::string payload;
    // Empty when the reply carried no correlation data.
    std::string correlation;
};

// A sender speaking MQTT 5, with a response topic and correlation data on each order.
class Requester {
  public:
    explicit Requester(int port) {
        handle_ = mosquitto_new(nullptr, true, this);
        // Set before connecting: the default protocol, 3.1.1, has no message properties.
        mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        // Runs on the network thread; the message is freed after the callback returns, so its
        // parts are copied.
        mosquitto_message_v5_callback_set(
            handle_, [](mosquitto*, void* self, const mosquitto_message* message,
                        const mosquitto_property* properties) {
                auto* requester = static_cast<Requester*>(self);
                Answer answer{message->topic,
                              std::string(static_cast<const char*>(message->payload),
                                          static_cast<std::size_t>(message->payloadlen)),
                              {}};
                void* data = nullptr;
                std::uint16_t length = 0;
                if (mosquitto_property_read_binary(properties, MQTT_PROP_CORRELATION_DATA, &data,
                                                   &length, false)) {
                    answer.correlation.assign(static_cast<const char*>(data), length);
                    // The library allocated this copy, and the caller must free it.
                    std::free(data);
                }
                std::lock_guard lock(requester->mutex_);
                requester->answers_.push_back(std::move(answer));
            });
        // Success means the calls were accepted; the broker's acknowledgements come later, on the
        // network thread.
        connected_ = mosquitto_connect(handle_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
                     mosquitto_subscribe(handle_, nullptr, "answers/#", 1) == MOSQ_ERR_SUCCESS &&
                     mosquitto_loop_start(handle_) == MOSQ_ERR_SUCCESS;
        std::this_thread::sleep_for(200ms);  // the subscription settles
    }
    ~Requester() {
        // Disconnecting lets the network thread end, which the unforced stop waits for; only then
        // may the handle go.
        mosquitto_disconnect(handle_);
        mosquitto_loop_stop(handle_, false);
        mosquitto_destroy(handle_);
    }

    bool Connected() const { return connected_; }

    bool Send(const std::string& topic, const std::string& payload, const std::string& answerTo,
              const std::string& correlation) {
        mosquitto_property* properties = nullptr;
        mosquitto_property_add_string(&properties, MQTT_PROP_RESPONSE_TOPIC, answerTo.c_str());
        mosquitto_property_add_binary(&properties, MQTT_PROP_CORRELATION_DATA, correlation.data(),
                                      static_cast<std::uint16_t>(correlation.size()));
        // Success means the library took the message, not that the broker has it.
        const int sent =
            mosquitto_publish_v5(handle_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                 payload.data(), 1, false, properties);
        mosquitto_property_free_all(&properties);
        return sent == MOSQ_ERR_SUCCESS;
    }

    // The answer carrying `correlation`, waited for.
    std::optional<Answer> AnswerTo(const std::string& correlation) {
        // Stays empty if the wait runs out; of several replies with one tag, the latest is
        // returned.
        std::optional<Answer> found;
        Eventually([&] {
            std::lock_guard lock(mutex_);
            for (const Answer& answer : answers_) {
                if (answer.correlation == correlation) found = answer;
            }
            return found.has_value();
        });
        return found;
    }

    std::size_t Count() {
        std::lock_guard lock(mutex_);
        return answers_.size();
    }

  private:
    mosquitto* handle_ = nullptr;
    bool connected_ = false;
    std::mutex mutex_;
    std::vector<Answer> answers_;
};

}  // namespace agenttest
