#pragma once

// The agent on the broker. It takes orders under tarvik/ID/ and tarvik/group/G/ (show, text,
// alert, command; live frames on tarvik/ID/live) and publishes the board's state (retained, on
// every change and every 10 seconds, {"online": false} as its last will) and every frame sent.
//
// A broker that cannot be reached is said on standard error with the reason, at once and then
// every 5 minutes while it goes on; one that has not answered within 10 seconds, without a
// try that failed yet, is said too.
//
// The session is persistent (clean_session off, the client id made from the board id) and
// subscriptions are QoS 1, so orders published while the agent was away are delivered when it
// is back. Every show the board takes, whatever way it came, is published retained on
// tarvik/ID/show/current.
//
// Two agents started with one board id would take the session from each other for ever. Each
// agent's state carries a number it drew at start ("instance"); an agent that finds its board's
// state online with another number says so and waits longer and longer before connecting again.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "tvk/display.h"
#include "tvkagent/boards.h"
#include "tvkagent/draft_values.h"
#include "tvkagent/duplicate_guard.h"
#include "tvkagent/failure_notice.h"
#include "tvkagent/home_assistant.h"
#include "tvkagent/order_desk.h"
#include "tvkagent/settings.h"
#include "tvkagent/sign.h"
#include "tvknet/mqtt_client.h"
#include "tvknet/protocol.h"

namespace tvk::agent {

class MqttLink {
  public:
    // `stateJson` gives the state document to publish; `instance` is this agent's number;
    // `console` the console's address, or empty.
    MqttLink(const AgentSettings& settings, std::string instance, std::string console,
             OrderDesk& desk, Sign& sign, std::function<std::string()> stateJson);
    ~MqttLink();
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    Result<void, net::MqttError> Start();
    // Publishes {"online": false} and leaves the broker.
    void Stop();

    void PublishState();
    void PublishFrame(const DisplayFrame& frame);
    void PublishCurrentShow(const std::string& showJson);
    // An order's answer to where its sender asked for one, with the board's id, so that the
    // sender of a group's order tells the boards' answers apart.
    void Answer(const std::string& responseTopic, const std::string& correlationData,
                net::OrderAnswer answer);

    // Subscribes to the topics the show now takes values from, and leaves those it no longer
    // does. Retained values thus reach the board at once.
    void FollowValueTopics();

    // Listens to the topics of a draft's values too (see draft_values.h), and gives what came
    // on one last.
    void WatchDraftTopics(const std::vector<std::string>& topics);
    std::optional<DraftValues::Heard> DraftValue(std::string_view topic) const {
        return drafts_.Last(topic);
    }

    // Hands every board's state (tarvik/+/state) to `boards` from the next connection on.
    void WatchBoards(BoardDirectory& boards) { boards_ = &boards; }

    // The topics the agent takes orders on.
    std::vector<std::string> OrderTopics() const;
    std::string StateTopic() const { return boardTopic_ + std::string(net::topics::State); }

  private:
    void OnConnected();
    void OnDisconnected(bool expected);
    // Hands the message to every use of its topic, as the routes below list them.
    void OnMessage(const net::MqttMessage& message);
    void TakeHomeAssistantStatus(const net::MqttMessage& message);
    void TakeOwnState(const net::MqttMessage& message);
    void TakeBoardState(const net::MqttMessage& message);
    void TakeValue(const net::MqttMessage& message);
    void TakeDraftValue(const net::MqttMessage& message);
    void TakeOrder(const net::MqttMessage& message);
    // The order kind a topic names under the board's or a group's base ("show", "live"); empty
    // for any other topic.
    std::string_view OrderKindOf(std::string_view topic) const;
    // The topics the agent subscribes to for itself, whatever the show.
    std::vector<std::string> StandingTopics() const;
    // Says that a try to connect failed: at once, then every few minutes while it goes on.
    void OnFailed(const std::string& why);
    bool IsValueTopic(std::string_view topic);
    void PublishDiscovery();
    // Publishes the state every HeartbeatPeriod, and the configs that waited for their turn.
    void Heartbeat(std::stop_token stop);

    std::string boardTopic_;  // "tarvik/ID/"
    std::vector<std::string> groupTopics_;
    OrderDesk& desk_;
    Sign& sign_;
    std::function<std::string()> stateJson_;
    net::MqttClient client_;
    std::string broker_;           // HOST:PORT, as it is named in messages
    FailureNotice brokerTrouble_;  // on the network thread
    // Whether the broker's trouble has been said since the last connection, or its loss.
    std::atomic<bool> brokerTroubleSaid_{false};

    std::mutex mutex_;
    // One state read and handed to the client at a time: two threads telling a change (the
    // connection's first state, the sign's loop) could otherwise send an older state last,
    // and the broker keep it.
    std::mutex stateMutex_;
    std::condition_variable_any discoveryAskedChanged_;
    std::atomic<bool> stopped_{false};
    BoardDirectory* boards_ = nullptr;
    std::string board_;
    std::vector<std::string> valueTopics_;  // subscribed to; guarded by mutex_
    DraftValues drafts_;
    HomeAssistantDiscovery discovery_;  // its turns guarded by mutex_
    DuplicateIdGuard duplicates_;       // on the network thread
    bool wasConnected_ = false;

    // What each message is for: every route whose topic matches takes it.
    struct Route {
        bool (MqttLink::*matches)(std::string_view topic);
        void (MqttLink::*take)(const net::MqttMessage& message);
    };
    static const Route Routes[];
    bool IsHomeAssistantStatus(std::string_view topic);
    bool IsOwnState(std::string_view topic);
    bool IsBoardState(std::string_view topic);
    bool IsDraftTopic(std::string_view topic);
    bool IsOrderTopic(std::string_view topic);
    std::jthread heartbeat_;  // last: it ends before the rest goes
};

}  // namespace tvk::agent
