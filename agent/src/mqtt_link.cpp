/*
 * Ties one board's agent to an MQTT broker: orders, values and other boards' states come in, and
 * the board's state, frames, current show and Home Assistant discovery go out. Each message is
 * offered to a table of routes, which hand it to the order desk, the sign or another taker.
 * Subscriptions are made anew on every connection; in between, only differences are sent. A
 * heartbeat thread repeats the state and sends discovery that had to wait. mutex_ covers the value
 * topics and the timing of discovery, stateMutex_ the order of state messages. Stop ends the
 * heartbeat before the client.
 */
#include "tvkagent/mqtt_link.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "tvkshow/json_read.h"

namespace tvk::agent {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds HeartbeatPeriod{10};
// How often a broker that still cannot be reached is said again.
constexpr std::chrono::minutes BrokerTroublePeriod{5};
// Serves both as the will and as the last state Stop publishes, so a reader of the state topic
// sees the same text whether the agent died or was stopped.
constexpr const char* OfflineState = R"({"online": false})";

// The client id comes from the board id alone, so the broker finds the same session again after a
// restart and, as the session is not clean, keeps its subscriptions and QoS 1 messages while the
// agent is away. Two agents with one board id also share the client id, and a broker then drops
// the older connection.
net::MqttSettings AgentMqttSettings(const AgentSettings& settings) {
    net::MqttSettings mqtt;
    mqtt.broker = settings.broker;
    mqtt.clientId = "tvkd-" + settings.board;
    mqtt.cleanSession = false;
    mqtt.will =
        net::MqttWill{net::topics::OfBoard(settings.board, net::topics::State), OfflineState, true};
    return mqtt;
}

}  // namespace

// The client's callbacks hold this, so the link must stay where it was built. The desk must
// outlive it.
MqttLink::MqttLink(const AgentSettings& settings, std::string instance, std::string console,
                   OrderDesk& desk, Sign& sign, std::function<std::string()> stateJson)
    : boardTopic_(net::topics::BoardBase(settings.board)),
      desk_(desk),
      sign_(sign),
      stateJson_(std::move(stateJson)),
      client_(AgentMqttSettings(settings),
              {[this] { OnConnected(); }, [this](bool expected) { OnDisconnected(expected); },
               [this](const net::MqttMessage& message) { OnMessage(message); },
               [this](const std::string& why) { OnFailed(why); }}),
      broker_(net::BrokerName(settings.broker)),
      brokerTrouble_(BrokerTroublePeriod),
      board_(settings.board),
      discovery_(settings, console),
      duplicates_(std::move(instance)) {
    // Each base must end in its own separator: a kind's name is appended to it directly, and
    // OrderKindOf cuts the base off again to get the kind.
    for (const std::string& group : settings.groups) {
        groupTopics_.push_back(net::topics::GroupBase(group));
    }
}

MqttLink::~MqttLink() {
    Stop();
}

// The heartbeat runs only once the client has started. After a failed start there is no thread,
// which Stop allows for.
Result<void, net::MqttError> MqttLink::Start() {
    auto started = client_.Start();
    if (started) heartbeat_ = std::jthread([this](std::stop_token stop) { Heartbeat(stop); });
    return started;
}

// Only the first call does the work; a later one, such as the destructor's after an explicit Stop,
// returns at once.
void MqttLink::Stop() {
    if (stopped_.exchange(true)) return;
    // The heartbeat is joined before the offline state goes out, since a beat after it would put
    // the board online again for every reader of the retained state.
    if (heartbeat_.joinable()) {
        heartbeat_.request_stop();
        heartbeat_.join();
    }
    // A broker discards the will when a client disconnects in good order, so the offline state has
    // to be published here. The lock lets a state publish already under way on another thread go
    // first.
    if (client_.Connected()) {
        std::lock_guard lock(stateMutex_);
        client_.Publish(StateTopic(), OfflineState, 1, true);
    }
    client_.Stop();
}

// Live frames are taken on the board's own topic, not on a group's: with 2 groups and n order
// kinds the list has 3n + 1 topics.
std::vector<std::string> MqttLink::OrderTopics() const {
    std::vector<std::string> wanted;
    for (const std::string& base : groupTopics_) {
        for (const net::OrderKindName& kind : net::OrderKinds)
            wanted.push_back(base + std::string(kind.name));
    }
    for (const net::OrderKindName& kind : net::OrderKinds) {
        wanted.push_back(boardTopic_ + std::string(kind.name));
    }
    wanted.push_back(boardTopic_ + std::string(net::topics::Live));
    return wanted;
}

// An order to a group may be answered by several boards, so the board's id is filled in here for
// every answer.
void MqttLink::Answer(const std::string& responseTopic, const std::string& correlationData,
                      net::OrderAnswer answer) {
    answer.board = board_;
    client_.Answer(responseTopic, correlationData, net::AnswerText(answer));
}

// The text is made under the lock, not only sent under it: the heartbeat and a new connection may
// both come here, and an older state sent last would stay on the broker as the retained one.
void MqttLink::PublishState() {
    std::lock_guard lock(stateMutex_);
    client_.Publish(StateTopic(), stateJson_(), 1, true);
}

// Sent at QoS 0 and not retained: a frame that is lost is made up for by the next one, and a late
// subscriber gets no stale picture.
void MqttLink::PublishFrame(const DisplayFrame& frame) {
    client_.Publish(boardTopic_ + std::string(net::topics::Frame),
                    std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()), 0,
                    false);
}

void MqttLink::PublishCurrentShow(const std::string& showJson) {
    client_.Publish(boardTopic_ + std::string(net::topics::CurrentShow), showJson, 1, true);
}

void MqttLink::OnConnected() {
    std::fprintf(stderr, wasConnected_ ? "tvkd: connected to the broker again\n"
                                       : "tvkd: connected to the broker\n");
    wasConnected_ = true;
    brokerTrouble_.Over();
    // Lets the heartbeat speak again if a later outage begins without a reported failure.
    brokerTroubleSaid_ = false;
    // Subscribing again on every connection also covers a broker that lost its sessions. The
    // board's own state comes first, so that another agent's is seen before ours replaces it.
    client_.Subscribe({StateTopic()}, 0);
    client_.Subscribe(OrderTopics(), 1);
    if (boards_) client_.Subscribe({std::string(net::topics::AllStates)}, 0);
    PublishState();
    // No show gives an empty text, which must not be published: an empty retained payload clears
    // the topic on the broker.
    if (const std::string show = desk_.CurrentShow(); !show.empty()) PublishCurrentShow(show);
    if (discovery_.On()) client_.Subscribe({discovery_.StatusTopic()}, 1);
    {
        // List and subscription change under one lock, so that FollowValueTopics on another thread
        // never works out its difference from a list that is not yet subscribed.
        std::lock_guard lock(mutex_);
        valueTopics_ = sign_.ValueTopics();
        client_.Subscribe(valueTopics_, 1);
    }
    client_.Subscribe(drafts_.Topics(), 1);
    bool announce = false;
    {
        // Decided under the lock but published outside it, as the heartbeat and
        // TakeHomeAssistantStatus also do.
        std::lock_guard lock(mutex_);
        announce = discovery_.GoAtConnection(Clock::now());
    }
    if (announce) PublishDiscovery();
}

// What the agent subscribes to for itself, whatever the show. It must match what OnConnected
// subscribes to: a topic left out here would be unsubscribed as soon as a value or draft no longer
// needs it.
std::vector<std::string> MqttLink::StandingTopics() const {
    std::vector<std::string> topics = OrderTopics();
    topics.push_back(StateTopic());
    if (boards_) topics.emplace_back(net::topics::AllStates);
    if (discovery_.On()) topics.push_back(discovery_.StatusTopic());
    return topics;
}

// Sends only the difference between the topics held and those the sign wants now. Holding a and b
// while wanting b and c drops a, adds c and leaves b untouched, so the broker does not send b's
// retained value again.
void MqttLink::FollowValueTopics() {
    const std::vector<std::string> wanted = sign_.ValueTopics();
    const std::vector<std::string> standing = StandingTopics();
    const auto among = [](const std::vector<std::string>& topics, const std::string& topic) {
        return std::ranges::find(topics, topic) != topics.end();
    };
    std::lock_guard lock(mutex_);
    std::vector<std::string> added, dropped;
    for (const std::string& topic : wanted) {
        if (!among(valueTopics_, topic)) added.push_back(topic);
    }
    // The broker keeps one subscription a topic: one the agent also wants for itself (Home
    // Assistant's status) is kept when the values leave it.
    for (const std::string& topic : valueTopics_) {
        if (!among(wanted, topic) && !among(standing, topic)) dropped.push_back(topic);
    }
    // While away from the broker nothing is sent: the next connection subscribes afresh.
    if (client_.Connected()) {
        client_.Unsubscribe(dropped);
        client_.Subscribe(added, 1);
    }
    // Stored even while away, because IsValueTopic routes messages by this list.
    valueTopics_ = wanted;
}

// Drafts share the connection with the playing show, so a topic that a draft gives up is
// unsubscribed only if neither the show's values nor the agent itself uses it.
void MqttLink::WatchDraftTopics(const std::vector<std::string>& topics) {
    const DraftValues::Change change = drafts_.Want(topics);
    const std::vector<std::string> standing = StandingTopics();
    std::vector<std::string> dropped;
    {
        std::lock_guard lock(mutex_);
        for (const std::string& topic : change.dropped) {
            if (std::ranges::find(valueTopics_, topic) == valueTopics_.end() &&
                std::ranges::find(standing, topic) == standing.end()) {
                dropped.push_back(topic);
            }
        }
    }
    if (!client_.Connected()) return;  // the next connection subscribes afresh
    client_.Unsubscribe(dropped);
    client_.Subscribe(change.added, 1);
}

// Retained, so that Home Assistant finds the configurations when it subscribes later.
void MqttLink::PublishDiscovery() {
    for (const DiscoveryMessage& message : discovery_.Configs()) {
        client_.Publish(message.topic, message.payload, 1, true);
    }
}

void MqttLink::OnDisconnected(bool expected) {
    if (expected) return;
    // Only a loss nobody asked for is counted, since being dropped by the broker is also what
    // happens when another client connects with the same id.
    duplicates_.ConnectionLost();
    brokerTroubleSaid_ = true;
    std::fprintf(stderr, "tvkd: lost the broker; connecting again\n");
}

void MqttLink::OnFailed(const std::string& why) {
    const auto now = FailureNotice::Clock::now();
    const FailureNotice::Say say = brokerTrouble_.Failed(why, now);
    if (say != FailureNotice::Say::Nothing) brokerTroubleSaid_ = true;
    switch (say) {
        case FailureNotice::Say::Nothing:
            return;
        case FailureNotice::Say::Started:
            std::fprintf(stderr, "tvkd: no connection to the broker at %s: %s; trying again\n",
                         broker_.c_str(), why.c_str());
            return;
        case FailureNotice::Say::StillFailing:
            // Whole minutes, cut and not rounded: 12 min 50 s is said as 12.
            const auto minutes =
                std::chrono::duration_cast<std::chrono::minutes>(now - brokerTrouble_.Since());
            std::fprintf(stderr,
                         "tvkd: still no connection to the broker at %s (for %lld min): %s; "
                         "trying again\n",
                         broker_.c_str(), static_cast<long long>(minutes.count()), why.c_str());
            return;
    }
}

// The order of the rows is the order of the takers. A new use of a topic needs a row here and a
// subscription in OnConnected.
const MqttLink::Route MqttLink::Routes[] = {
    {&MqttLink::IsHomeAssistantStatus, &MqttLink::TakeHomeAssistantStatus},
    {&MqttLink::IsOwnState, &MqttLink::TakeOwnState},
    {&MqttLink::IsBoardState, &MqttLink::TakeBoardState},
    {&MqttLink::IsValueTopic, &MqttLink::TakeValue},
    {&MqttLink::IsDraftTopic, &MqttLink::TakeDraftValue},
    {&MqttLink::IsOrderTopic, &MqttLink::TakeOrder},
};

// A topic may serve more than one use (another board's state is listed and may feed a value):
// each use sees the message.
void MqttLink::OnMessage(const net::MqttMessage& message) {
    for (const Route& route : Routes) {
        if ((this->*route.matches)(message.topic)) (this->*route.take)(message);
    }
}

bool MqttLink::IsHomeAssistantStatus(std::string_view topic) {
    return discovery_.On() && topic == discovery_.StatusTopic();
}

bool MqttLink::IsOwnState(std::string_view topic) {
    return topic == StateTopic();
}

// Checking boards_ here is what lets TakeBoardState use it without a test of its own.
bool MqttLink::IsBoardState(std::string_view topic) {
    return boards_ && !net::topics::BoardOfState(topic).empty();
}

bool MqttLink::IsOrderTopic(std::string_view topic) {
    const std::string_view kind = OrderKindOf(topic);
    return kind == net::topics::Live || net::OrderKindNamed(kind).has_value();
}

void MqttLink::TakeHomeAssistantStatus(const net::MqttMessage& message) {
    bool now = false;
    {
        std::lock_guard lock(mutex_);
        now = discovery_.GoOnStatus(message.payload, Clock::now());
    }
    if (now) {
        PublishDiscovery();
    } else {
        // The waiting time was changed under mutex_, so the heartbeat either reads the new one
        // before it waits or is woken by this.
        discoveryAskedChanged_.notify_all();  // the heartbeat sends them when their turn comes
    }
}

// No delay means the state gives no sign of another agent. Otherwise a longer pause before
// reconnecting is set, as two agents with one client id would go on pushing each other off the
// broker.
void MqttLink::TakeOwnState(const net::MqttMessage& message) {
    const std::optional<int> delay = duplicates_.StateSeen(message.payload);
    if (!delay) return;
    client_.SetReconnectDelay(*delay);
    const std::string error = "another agent uses board id " + board_;
    std::fprintf(stderr, "tvkd: %s; connecting again in %d s\n", error.c_str(), *delay);
    sign_.SetError(error);
}

void MqttLink::TakeBoardState(const net::MqttMessage& message) {
    boards_->Take(message.topic, message.payload);
}

void MqttLink::TakeValue(const net::MqttMessage& message) {
    sign_.TakeValue(message.topic, message.payload);
}

bool MqttLink::IsDraftTopic(std::string_view topic) {
    return drafts_.Listens(topic);
}

void MqttLink::TakeDraftValue(const net::MqttMessage& message) {
    drafts_.Take(message.topic, message.payload);
}

// The result is a view into the topic and lives no longer than it; a topic under none of the bases
// gives an empty view.
std::string_view MqttLink::OrderKindOf(std::string_view topic) const {
    if (topic.starts_with(boardTopic_)) return topic.substr(boardTopic_.size());
    std::string_view kind;
    for (const std::string& base : groupTopics_) {
        if (topic.starts_with(base)) kind = topic.substr(base.size());
    }
    return kind;
}

void MqttLink::TakeOrder(const net::MqttMessage& message) {
    const std::string_view kind = OrderKindOf(message.topic);
    if (kind == net::topics::Live) {
        // The size must match exactly: the copy below runs to the payload's end, so a longer one
        // would write past the frame and a shorter one leave columns unset.
        if (message.payload.size() != FrameColumns) {
            net::Refusal refusal("live: a frame is " + std::to_string(FrameColumns) + " bytes",
                                 net::RefusalCause::Size(FrameColumns));
            refusal.cause.min = FrameColumns;
            refusal.cause.found = message.payload.size();
            if (!message.responseTopic.empty()) {
                Answer(message.responseTopic, message.correlationData, net::RefusedAnswer(refusal));
            }
            // Last, because the refusal is moved away here and the answer above still reads it.
            desk_.Refuse(std::move(refusal));
            return;
        }
        DisplayFrame frame;
        std::copy(message.payload.begin(), message.payload.end(), frame.begin());
        sign_.ShowLive(frame);
        return;
    }
    if (const auto order = net::OrderKindNamed(kind)) {
        desk_.Post({*order, message.payload, message.topic, message.retained, message.responseTopic,
                    message.correlationData});
    }
}

bool MqttLink::IsValueTopic(std::string_view topic) {
    std::lock_guard lock(mutex_);
    return std::ranges::find(valueTopics_, topic) != valueTopics_.end();
}

// Holds mutex_ except while it waits or publishes. With the next state due in 10 s and discovery
// waiting for 4 s from now, it wakes at 4 s for discovery and again at 10 s for the state.
void MqttLink::Heartbeat(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    Clock::time_point nextState = Clock::now() + HeartbeatPeriod;
    while (!stop.stop_requested()) {
        const std::optional<Clock::time_point> waiting = discovery_.WaitingUntil();
        const Clock::time_point wake = waiting ? std::min(nextState, *waiting) : nextState;
        // Besides the time and a stop, a change of discovery's waiting time ends the wait, so that
        // the loop works out its wake time afresh.
        discoveryAskedChanged_.wait_until(lock, stop, wake,
                                          [&] { return discovery_.WaitingUntil() != waiting; });
        if (stop.stop_requested()) break;
        const Clock::time_point now = Clock::now();
        if (discovery_.GoWaiting(now)) {
            lock.unlock();
            PublishDiscovery();
            lock.lock();
        }
        if (now >= nextState) {
            // Counted from now, not from when the beat was due, so a late beat is not followed by
            // a burst to catch up.
            nextState = now + HeartbeatPeriod;
            lock.unlock();
            PublishState();
            // A broker that takes the connection but never answers, or an address that swallows
            // it, fails no try for a long while: said once here, the reason coming with the
            // failure.
            if (!client_.Connected() && !brokerTroubleSaid_.exchange(true)) {
                std::fprintf(stderr, "tvkd: no answer yet from the broker at %s; still trying\n",
                             broker_.c_str());
            }
            lock.lock();
        }
    }
}

}  // namespace tvk::agent
