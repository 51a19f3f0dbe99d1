#include "session.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "tvknet/protocol.h"
#include "tvkshow/json_read.h"

namespace tvkctl {

namespace {

// A cover as an agent gives it; none when it is not there or not one.
std::optional<BoardCover> ReadCover(const nlohmann::json& answer, const char* key) {
    const auto cover = answer.find(key);
    if (cover == answer.end() || !cover->is_object()) return std::nullopt;
    const auto kind = cover->find("kind");
    const auto priority = cover->find("priority");
    const auto until = cover->find("until");
    if (kind == cover->end() || (*kind != "alert" && *kind != "message")) return std::nullopt;
    if (priority == cover->end() || !priority->is_number_integer()) return std::nullopt;
    BoardCover read{kind->get<std::string>(), priority->get<int>(), {}};
    // Only a time as agents write it is shown: "2026-12-16T14:05:00".
    if (until != cover->end() && until->is_string()) {
        const std::string text = until->get<std::string>();
        const bool wellFormed = text.size() == 19 &&
                                std::ranges::all_of(text,
                                                    [](char c) {
                                                        return (c >= '0' && c <= '9') || c == '-' ||
                                                               c == 'T' || c == ':';
                                                    }) &&
                                text[10] == 'T';
        if (wellFormed) read.until = text;
    }
    return read;
}

std::optional<AgentAnswer> ReadAnswer(std::string_view payload) {
    const tvk::JsonRead read = tvk::ReadJson(payload);
    if (!read || !read->is_object()) return std::nullopt;
    const nlohmann::json& json = *read;
    const auto text = [&json](const char* key) {
        const auto found = json.find(key);
        return found != json.end() && found->is_string() ? found->get<std::string>()
                                                         : std::string();
    };
    AgentAnswer answer;
    answer.board = text("board");
    const auto ok = json.find("ok");
    answer.ok = ok != json.end() && ok->is_boolean() && ok->get<bool>();
    const auto kept = json.find("kept");
    answer.kept = kept == json.end() || !kept->is_boolean() || kept->get<bool>();
    answer.error = text("error");
    answer.field = text("field");
    if (const auto item = json.find("item"); item != json.end() && item->is_number_unsigned()) {
        answer.item = item->get<std::size_t>();
    }
    answer.behind = ReadCover(json, "behind");
    answer.waits = ReadCover(json, "waits");
    return answer;
}

}  // namespace

BrokerSession::BrokerSession(const tvk::BrokerSettings& broker)
    : token_(tvk::DrawToken()),
      answerTopic_(tvk::topics::SenderBase(token_) + "answer"),
      syncTopic_(tvk::topics::SenderBase(token_) + "sync") {
    tvk::MqttSettings settings;
    settings.broker = broker;
    client_ = std::make_unique<tvk::MqttClient>(
        std::move(settings),
        tvk::MqttClient::Handlers{[this] { OnConnected(); },
                                  [this](bool) {
                                      std::lock_guard lock(mutex_);
                                      connected_ = false;
                                  },
                                  [this](const tvk::MqttMessage& message) { OnMessage(message); },
                                  {}});
}

BrokerSession::~BrokerSession() {
    client_->Stop();
}

tvk::Result<void, tvk::MqttError> BrokerSession::Connect(std::chrono::milliseconds patience) {
    if (auto started = client_->Start(); !started) return started;
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, patience, [this] { return connected_; })) {
        return tvk::Failure<tvk::MqttError>{
            tvk::MqttError::NoAnswer,
            std::string(tvk::DescribeMqttError(tvk::MqttError::NoAnswer))};
    }
    return {};
}

void BrokerSession::OnConnected() {
    std::vector<std::string> topics;
    {
        std::lock_guard lock(mutex_);
        connected_ = true;
        topics = followed_;
    }
    // A clean session forgets its subscriptions with the connection.
    client_->Subscribe({answerTopic_, syncTopic_}, 1);
    if (!topics.empty()) client_->Subscribe(topics, 1);
    changed_.notify_all();
}

void BrokerSession::OnMessage(const tvk::MqttMessage& message) {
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
        followed_.insert(followed_.end(), topics.begin(), topics.end());
    }
    // The broker hands out what it retains on a subscription before it passes on anything
    // published after it; a mark published to ourselves comes back after all of that.
    const std::string mark = tvk::DrawToken();
    if (!client_->Subscribe(topics, 1) || !client_->Publish(syncTopic_, mark, 1, false)) {
        return false;
    }
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [&] { return syncedMark_ == mark; });
}

std::optional<tvk::MqttMessage> BrokerSession::Next(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [this] { return !messages_.empty(); })) {
        return std::nullopt;
    }
    tvk::MqttMessage message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

std::vector<AgentAnswer> BrokerSession::Ask(const std::string& topic, std::string_view payload,
                                            const std::set<std::string>& boards,
                                            Clock::time_point deadline, bool& sent) {
    const std::string correlation = tvk::DrawToken();
    std::vector<AgentAnswer> answers;
    sent = client_->Request(topic, payload, answerTopic_, correlation);
    if (!sent) return answers;
    std::set<std::string> missing = boards;
    std::unique_lock lock(mutex_);
    // With no board to wait for, the order still goes out; nobody's answer is taken.
    while (!missing.empty() || boards.empty()) {
        if (!changed_.wait_until(lock, deadline, [this] { return !answers_.empty(); })) break;
        const tvk::MqttMessage message = std::move(answers_.front());
        answers_.pop_front();
        if (message.correlationData != correlation) continue;  // an earlier order's
        std::optional<AgentAnswer> answer = ReadAnswer(message.payload);
        if (!answer) continue;
        // An agent of an earlier version does not say who it is: it can only be the one asked.
        if (answer->board.empty() && boards.size() == 1) answer->board = *boards.begin();
        if (missing.erase(answer->board) == 0) continue;
        answers.push_back(std::move(*answer));
    }
    return answers;
}

}  // namespace tvkctl
