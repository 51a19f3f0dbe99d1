#pragma once

// tvkctl on the broker: one MQTT 5 client of a clean session of its own, the messages of the
// topics it follows in a queue, and orders sent with a response topic and correlation data
// whose answers it waits for.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tvknet/answer.h"
#include "tvknet/broker_settings.h"
#include "tvknet/mqtt_client.h"

namespace tvkctl {

using Clock = std::chrono::steady_clock;

// An agent's answer and the cover it names, as the agent said them.
using BoardCover = tvk::net::AnswerCover;
using AgentAnswer = tvk::net::OrderAnswer;

class BrokerSession {
  public:
    explicit BrokerSession(const tvk::net::BrokerSettings& broker);
    ~BrokerSession();
    BrokerSession(const BrokerSession&) = delete;
    BrokerSession& operator=(const BrokerSession&) = delete;

    // Connects; NoAnswer when the broker did not take us in within `patience` (it is not there,
    // or it refused the login), another error when the client cannot be set up.
    tvk::Result<void, tvk::net::MqttError> Connect(std::chrono::milliseconds patience);

    // Subscribes to `topics` (again after a lost connection too) and returns once the broker
    // has handed out what it retains on them; false when that did not happen by `deadline`.
    bool Follow(const std::vector<std::string>& topics, Clock::time_point deadline);

    // The next message on the followed topics; none when nothing came by `deadline`.
    std::optional<tvk::net::MqttMessage> Next(Clock::time_point deadline);

    // Sends an order to `topic` asking for an answer, and collects the answers of `boards` until
    // each answered or `deadline` comes. Anyone may answer: answers of other boards, and a
    // board's after its first, are passed over. False in `sent` when it could not be sent.
    std::vector<AgentAnswer> Ask(const std::string& topic, std::string_view payload,
                                 const std::set<std::string>& boards, Clock::time_point deadline,
                                 bool& sent);

  private:
    void OnConnected();
    void OnMessage(const tvk::net::MqttMessage& message);

    std::string token_;  // tells this session's topics from every other's
    std::string answerTopic_;
    std::string syncTopic_;
    std::unique_ptr<tvk::net::MqttClient> client_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool connected_ = false;
    std::vector<std::string> followed_;
    std::string syncedMark_;  // the last mark that came back on the sync topic
    std::deque<tvk::net::MqttMessage> messages_;
    std::deque<tvk::net::MqttMessage> answers_;
};

}  // namespace tvkctl
