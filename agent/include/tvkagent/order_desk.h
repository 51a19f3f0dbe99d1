#pragma once

// Where orders come in, from MQTT and HTTP alike: each is read and checked, handed to the sign,
// and a new show is kept in the state folder (by the StateKeeper, while the board's first frame
// of it is on the line; only that frame's last byte waits for the disk, so that once the board
// has the whole frame no crash brings back the show before). A refused order is noted as the
// sign's last error and changes nothing.
//
// HTTP orders are taken at once, as the caller waits for the answer. MQTT orders are only queued
// by the broker's thread and taken on the desk's own, so a burst never holds the broker's thread
// on a disk: of the show and text orders waiting, only the newest is read and kept.
//
// The newest order wins, whatever way it came. A retained show or text comes again from the
// broker on every connection, also after newer orders came another way; the desk remembers
// (in the state folder) the last show and text orders it took on each topic, and a retained one
// among them is old news. Retained alerts and commands are always old news.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tvkagent/orders.h"
#include "tvkagent/show_store.h"
#include "tvkagent/sign.h"
#include "tvkagent/state_keeper.h"
#include "tvknet/answer.h"

namespace tvk::agent {

// An order taken and handed to the sign.
struct OrderTaken {
    bool kept = true;     // false: the show plays, but a restart would not bring it back
    std::string message;  // why the show could not be kept
};

// The order taken, or its refusal as OrderRead gives it.
using OrderOutcome = Result<OrderTaken, OrderError, OrderFailure>;

// The answer to an order taken, the same over MQTT and HTTP: {"ok": true, "kept": true}, or
// "kept": false with the "error" saying why the show cannot be kept.
net::OrderAnswer TakenAnswer(const OrderTaken& taken);

// An order as it came over MQTT.
struct PostedOrder {
    net::OrderKind kind;
    std::string payload;
    std::string topic;
    bool retained = false;  // delivered from the broker's store, not as it was published
    // Where the sender wants to hear whether the order was taken (MQTT 5), and the data that
    // tells its answer apart; no answer without a topic.
    std::string responseTopic;
    std::string correlationData;
};

class OrderDesk {
  public:
    // At most this many alerts and commands wait to be read, of at most this many bytes in
    // all; older ones give way.
    static constexpr std::size_t MaxWaiting = 64;
    static constexpr std::size_t MaxWaitingBytes = 8 * 1024 * 1024;

    // How long a board's first frame of a new show waits, at most, for the show to be kept.
    static constexpr std::chrono::seconds KeptPatience{2};

    // `keptShow`: the show the sign plays from the state folder, as JSON.
    // `reader` outlives the desk.
    OrderDesk(const OrderReader& reader, ShowStore store, Sign& sign, std::string keptShow = {});
    ~OrderDesk();  // stops
    OrderDesk(const OrderDesk&) = delete;
    OrderDesk& operator=(const OrderDesk&) = delete;

    // Called with the show accepted, as JSON, once it has gone to the disk (or could not), on
    // the thread that writes the disk; a show passed over for a newer one before it was
    // written is not told.
    void OnShowAccepted(std::function<void(const std::string&)> accepted) {
        showAccepted_ = std::move(accepted);
    }

    // Called with the answer to each posted order that asked for one.
    using Answer = std::function<void(const PostedOrder& order, const net::OrderAnswer& answer)>;
    void OnAnswer(Answer answer) { answer_ = std::move(answer); }

    // Ends the desk's thread, once what waits for the disk is written; orders posted from then
    // on are let be.
    void Stop();

    // Answers once the show is on the disk, or could not be put there.
    OrderOutcome Take(net::OrderKind kind, std::string_view payload);
    void Post(PostedOrder order);
    void Refuse(std::string message);
    void Refuse(net::Refusal refusal);

    // The show that plays, as JSON; empty before any.
    std::string CurrentShow() const;
    // How many posted orders wait for the desk's thread to take them.
    std::size_t OrdersWaiting();

  private:
    void Work(std::stop_token stop);
    void TakePosted(PostedOrder& order);
    void AnswerTo(const PostedOrder& order, const net::OrderAnswer& answer) const;
    // `waitForDisk`: the outcome says whether a show was kept; otherwise it is told as the
    // sign's error when it was not. An order the sign has no room for is refused. `thenKept` is
    // called once a show is on the disk, or could not be put there, and at once for any other
    // order.
    // Takes mutex_ only while the order is handed on: what is told of it (the sign's error, an
    // answer) is told after, since telling publishes on the network.
    OrderOutcome Apply(Order& order, bool waitForDisk, StateKeeper::Then thenKept = {});
    // The show to the keeper and the sign, in one order for both; under mutex_.
    OrderOutcome HandShow(ShowOrder& show, bool waitForDisk, StateKeeper::Then thenKept);
    // Waits until `kept` is on the disk, or could not be put there; a show waiting to settle is
    // written at once. A disk that takes longer than KeptPatience is let be and said.
    void AwaitKept(const std::shared_future<StoreResult>& kept);
    void Remember(const std::string& topic, std::uint64_t fingerprint);
    static std::uint64_t Fingerprint(std::string_view payload);

    const OrderReader& reader_;
    Sign& sign_;
    StateKeeper keeper_;
    std::function<void(const std::string&)> showAccepted_;
    Answer answer_;

    // One order at a time, so the kept show is the last one played. Nothing publishes under it.
    mutable std::mutex mutex_;
    std::string currentShow_;                                        // as kept in the state folder
    std::map<std::string, std::deque<std::uint64_t>> takenOnTopic_;  // the newest last

    std::mutex queueMutex_;
    std::condition_variable_any queueChanged_;
    std::optional<PostedOrder> newestShow_;  // a show or text order
    std::deque<PostedOrder> waiting_;        // alerts and commands
    std::size_t waitingBytes_ = 0;           // their payloads
    std::jthread worker_;
};

}  // namespace tvk::agent
