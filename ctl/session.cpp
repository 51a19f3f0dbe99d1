/*
 * Runs one MQTT client whose callbacks sort what comes in, under a single mutex, into the last
 * sync mark, the answers to orders and the messages of followed topics. The calling thread waits
 * on one condition variable for its share: Follow for its mark, Next for a message, Ask for
 * answers. Connect has to come first, as it starts the client.
 */
#include "session.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "tvknet/answer.h"
#include "tvknet/protocol.h"
#include "tvkshow/json_read.h"

namespace tvkctl {

namespace {

// None for a payload that is no JSON; Ask then passes over it and goes on waiting.
std::optional<AgentAnswer> ReadAnswer(std::string_view payload) {
    const tvk::JsonRead read = tvk::ReadJson(payload);
    if (!read) return std::nullopt;
    return tvk::net::OrderAnswerFrom(*read);
}

}  // namespace

// Both topics are built from token_, which therefore has to stay declared before them in the
// class.
BrokerSession::BrokerSession(const tvk::net::BrokerSettings& broker)
    : token_(tvk::net::DrawToken()),
      answerTopic_(tvk::net::topics::SenderBase(token_) + "answer"),
      syncTopic_(tvk::net::topics::SenderBase(token_) + "sync") {
    tvk::net::MqttSettings settings;
    settings.broker = broker;
    client_ = std::make_unique<tvk::net::MqttClient>(
        std::move(settings),
        tvk::net::MqttClient::Handlers{
            [this] { OnConnected(); },
            [this](bool) {
                std::lock_guard lock(mutex_);
                connected_ = false;
            },
            [this](const tvk::net::MqttMessage& message) { OnMessage(message); },
            {}});
}

BrokerSession::~BrokerSession() {
    // The callbacks use the mutex, the condition variable and the queues, which are declared after
    // client_ and so destroyed before it. Without this stop a callback could still run on members
    // already gone.
    client_->Stop();
}

tvk::Result<void, tvk::net::MqttError> BrokerSession::Connect(std::chrono::milliseconds patience) {
    if (auto started = client_->Start(); !started) return started;
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, patience, [this] { return connected_; })) {
        return tvk::Failure<tvk::net::MqttError>{
            tvk::net::MqttError::NoAnswer,
            std::string(tvk::net::DescribeMqttError(tvk::net::MqttError::NoAnswer))};
    }
    return {};
}

void BrokerSession::OnConnected() {
    std::vector<std::string> topics;
    {
        // The topics are copied so that the client is called without holding the mutex, which its
        // callbacks take as well.
        std::lock_guard lock(mutex_);
        connected_ = true;
        topics = followed_;
    }
    // A clean session forgets its subscriptions with the connection.
    client_->Subscribe({answerTopic_, syncTopic_}, 1);
    if (!topics.empty()) client_->Subscribe(topics, 1);
    changed_.notify_all();
}

void BrokerSession::OnMessage(const tvk::net::MqttMessage& message) {
    {
        std::lock_guard lock(mutex_);
        if (message.topic == syncTopic_) {
            syncedMark_ = message.payload;
        } else if (message.topic == answerTopic_) {
            answers_.push_back(message);
        } else {
            messages_.push_back(message);
        }
    }
    changed_.notify_all();
}

bool BrokerSession::Follow(const std::vector<std::string>& topics, Clock::time_point deadline) {
    {
        std::lock_guard lock(mutex_);
        // Noted before the subscription is sent, so that a reconnection at any moment from here on
        // subscribes to them again.
        followed_.insert(followed_.end(), topics.begin(), topics.end());
    }
    // The broker hands out what it retains on a subscription before it passes on anything
    // published after it; a mark published to ourselves comes back after all of that.
    const std::string mark = tvk::net::DrawToken();
    // The order matters: a mark published before the subscription could come back ahead of the
    // retained messages, and Follow would return too early.
    if (!client_->Subscribe(topics, 1) || !client_->Publish(syncTopic_, mark, 1, false)) {
        return false;
    }
    std::unique_lock lock(mutex_);
    // Each call waits for the mark it drew itself, so one left from an earlier Follow does not end
    // the wait.
    return changed_.wait_until(lock, deadline, [&] { return syncedMark_ == mark; });
}

std::optional<tvk::net::MqttMessage> BrokerSession::Next(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // The queue is looked at before the clock: a message already there is returned even when the
    // deadline has passed.
    if (!changed_.wait_until(lock, deadline, [this] { return !messages_.empty(); })) {
        return std::nullopt;
    }
    tvk::net::MqttMessage message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

std::vector<AgentAnswer> BrokerSession::Ask(const std::string& topic, std::string_view payload,
                                            const std::set<std::string>& boards,
                                            Clock::time_point deadline, bool& sent) {
    const std::string correlation = tvk::net::DrawToken();
    std::vector<AgentAnswer> answers;
    sent = client_->Request(topic, payload, answerTopic_, correlation);
    if (!sent) return answers;
    std::set<std::string> missing = boards;
    std::unique_lock lock(mutex_);
    // With no board to wait for, the order still goes out; nobody's answer is taken.
    while (!missing.empty() || boards.empty()) {
        if (!changed_.wait_until(lock, deadline, [this] { return !answers_.empty(); })) break;
        const tvk::net::MqttMessage message = std::move(answers_.front());
        answers_.pop_front();
        if (message.correlationData != correlation) continue;  // an earlier order's
        std::optional<AgentAnswer> answer = ReadAnswer(message.payload);
        if (!answer) continue;
        // An agent of an earlier version does not say who it is: it can only be the one asked.
        if (answer->board.empty() && boards.size() == 1) answer->board = *boards.begin();
        // With boards a and b, an answer of a leaves b missing; a second one of a erases nothing
        // and is dropped, as is one of an unknown board; the answer of b empties the set and ends
        // the loop.
        if (missing.erase(answer->board) == 0) continue;
        answers.push_back(std::move(*answer));
    }
    return answers;
}

}  // namespace tvkctl
