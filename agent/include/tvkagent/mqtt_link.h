#pragma once

// The agent on the broker. It takes orders under tarvik/ID/ and tarvik/group/G/ (show, text,
// alert, command; live frames on tarvik/ID/live) and publishes the board's state (retained, on
// every change and every 10 seconds, {"online": false} as its last will) and every frame sent.
//
// The session is persistent (clean_session off, the client id made from the board id) and
// subscriptions are QoS 1, so orders published while the agent was away are delivered when it
// is back.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tvk/display.h"
#include "tvkagent/boards.h"
#include "tvkagent/mqtt_client.h"
#include "tvkagent/order_desk.h"
#include "tvkagent/settings.h"
#include "tvkagent/sign.h"

namespace tvk {

class MqttLink {
  public:
    // `stateJson` gives the state document to publish.
    MqttLink(const AgentSettings& settings, OrderDesk& desk, Sign& sign,
             std::function<std::string()> stateJson);
    ~MqttLink();
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    MqttError Start();
    // Publishes {"online": false} and leaves the broker.
    void Stop();

    void PublishState();
    void PublishFrame(const DisplayFrame& frame);

    // Hands every board's state (tarvik/+/state) to `boards` from the next connection on.
    void WatchBoards(BoardDirectory& boards) { boards_ = &boards; }

    // The topics the agent takes orders on.
    std::vector<std::string> OrderTopics() const;

  private:
    void OnConnected();
    void OnMessage(const MqttMessage& message);
    void Heartbeat();

    std::string boardTopic_;  // "tarvik/ID/"
    std::vector<std::string> groupTopics_;
    OrderDesk& desk_;
    Sign& sign_;
    std::function<std::string()> stateJson_;
    MqttClient client_;

    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread heartbeat_;
    BoardDirectory* boards_ = nullptr;
};

}  // namespace tvk
