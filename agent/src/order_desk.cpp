#include "tvkagent/order_desk.h"

#include <algorithm>
#include <cstdio>

#include "tvk/display.h"
#include "tvk/encoding.h"
#include "tvk/line_clock.h"
#include "tvkshow/json_read.h"

namespace tvk::agent {

namespace {

constexpr std::string_view RetainedNote = "retained.json";
// Orders taken per topic that are remembered: the broker keeps the last one published retained,
// which need not be the last one published.
constexpr std::size_t RememberedPerTopic = 16;
// How long an answer waits for the board's loop to take the orders before it: the loop takes
// them between frames, at once when it rests.
constexpr std::chrono::seconds CoverPatience{1};

bool KeepsShow(net::OrderKind kind) {
    return kind == net::OrderKind::Show || kind == net::OrderKind::Text;
}

OrderTaken TakenAs(const StoreResult& kept) {
    if (kept) return {};
    return {false, kept.Message()};
}

}  // namespace

net::OrderAnswer TakenAnswer(const OrderTaken& taken) {
    net::OrderAnswer answer;
    answer.ok = true;
    answer.kept = taken.kept;
    if (!taken.kept) answer.refusal.error = taken.message;
    return answer;
}

OrderDesk::OrderDesk(const OrderReader& reader, ShowStore store, Sign& sign, std::string keptShow)
    : reader_(reader),
      sign_(sign),
      keeper_(
          std::move(store),
          [this](const std::string& show, const StoreResult& kept) {
              if (!kept) sign_.SetError(kept.Message());
              if (showAccepted_) showAccepted_(show);
          },
          // Half a frame's time on the board's line: the disk has the show before the board
          // has its whole first frame, and a group's other boards have their first bytes.
          LineClock(PortBaudRate).WireTime(FrameColumns) / 2),
      currentShow_(std::move(keptShow)) {
    const StoreLoad note = keeper_.Store().LoadNote(RetainedNote);
    // Without the note, a retained order is only taken again.
    if (!note) {
        std::fprintf(stderr, "tvkd: the orders taken are not known: %s\n", note.Message().c_str());
    }
    if (note && *note) {
        const JsonRead read = ReadJson(**note);
        if (read && read->is_object()) {
            for (const auto& [topic, fingerprints] : read->items()) {
                if (!fingerprints.is_array()) continue;
                for (const auto& fingerprint : fingerprints) {
                    if (fingerprint.is_number_unsigned()) {
                        takenOnTopic_[topic].push_back(fingerprint.get<std::uint64_t>());
                    }
                }
            }
        }
    }
    worker_ = std::jthread([this](std::stop_token stop) { Work(stop); });
}

OrderDesk::~OrderDesk() {
    Stop();
}

void OrderDesk::Stop() {
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
    keeper_.Stop();
}

std::uint64_t OrderDesk::Fingerprint(std::string_view payload) {
    // FNV-1a: the same on every build and machine, as it is kept across restarts.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : payload) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

OrderOutcome OrderDesk::Take(net::OrderKind kind, std::string_view payload) {
    OrderRead read = reader_.Read(kind, payload);
    if (!read) {
        Refuse(RefusalOf(read.Error()));
        return read.Error();
    }
    return Apply(*read, true);
}

OrderOutcome OrderDesk::Apply(Order& order, bool waitForDisk, StateKeeper::Then thenKept) {
    // The sign tells a change of its error at once, publishing it: outside the desk's lock, as
    // everything that publishes is. Cleared before the order is handed on, so that a show that
    // cannot be kept, said by the keeper's thread, is not cleared after.
    sign_.SetError({});
    if (!std::holds_alternative<ShowOrder>(order)) {
        Result<void, OrderError> submitted = [&] {
            std::lock_guard lock(mutex_);
            return sign_.Submit(std::move(order));
        }();
        if (!submitted) {
            const OrderFailure failure = submitted.Error();
            Refuse(RefusalOf(failure));
            return failure;
        }
        if (thenKept) thenKept({});
        return OrderTaken{};
    }
    std::lock_guard lock(mutex_);
    return HandShow(std::get<ShowOrder>(order), waitForDisk, std::move(thenKept));
}

OrderOutcome OrderDesk::HandShow(ShowOrder& show, bool waitForDisk, StateKeeper::Then thenKept) {
    std::string source = std::move(show.source);
    // Somebody waits for the answer: the show goes to the disk at once. Otherwise it settles
    // while the board's first frame is on the line, which waits for it before its last byte.
    const auto waited =
        waitForDisk || thenKept ? StateKeeper::Waited::Yes : StateKeeper::Waited::No;
    const std::shared_future<StoreResult> kept =
        keeper_.KeepShow(source, waited, std::move(thenKept));
    static_cast<void>(sign_.Submit(std::move(show), [this, kept] { AwaitKept(kept); }));
    currentShow_ = std::move(source);
    if (waitForDisk) return TakenAs(kept.get());
    return OrderTaken{};
}

void OrderDesk::AwaitKept(const std::shared_future<StoreResult>& kept) {
    if (kept.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
    keeper_.Hurry();
    if (kept.wait_for(KeptPatience) != std::future_status::ready) {
        std::fprintf(stderr,
                     "tvkd: the state folder is slow: the board gets the new show before it is "
                     "kept\n");
    }
}

void OrderDesk::Post(PostedOrder order) {
    // Old news is passed over here, on the broker's thread, before anything is read.
    if (order.retained && !KeepsShow(order.kind)) return;
    // An empty payload is how MQTT clears a retained order, and the broker passes the clearing
    // on to us as a message not marked retained: no order, and nothing to refuse. Only a sender
    // who asks for an answer hears that an empty order is refused.
    if (order.payload.empty() && order.responseTopic.empty()) return;
    std::vector<PostedOrder> passedOver;
    {
        std::lock_guard lock(queueMutex_);
        if (KeepsShow(order.kind)) {
            if (newestShow_) passedOver.push_back(std::move(*newestShow_));
            newestShow_ = std::move(order);
        } else {
            while (!waiting_.empty() && (waiting_.size() >= MaxWaiting ||
                                         waitingBytes_ + order.payload.size() > MaxWaitingBytes)) {
                waitingBytes_ -= waiting_.front().payload.size();
                passedOver.push_back(std::move(waiting_.front()));
                waiting_.pop_front();
            }
            waitingBytes_ += order.payload.size();
            waiting_.push_back(std::move(order));
        }
    }
    queueChanged_.notify_all();
    for (const PostedOrder& old : passedOver) {
        const bool replaced = KeepsShow(old.kind);
        AnswerTo(old, net::RefusedAnswer(
                          replaced ? net::Refusal("a newer order came before this one was shown")
                                   : net::Refusal("too many orders were waiting",
                                                  net::RefusalCause::Of(net::RefusalCode::Busy))));
    }
}

void OrderDesk::Work(std::stop_token stop) {
    for (;;) {
        std::optional<PostedOrder> show;
        std::deque<PostedOrder> others;
        {
            std::unique_lock lock(queueMutex_);
            queueChanged_.wait(lock, stop, [this] { return newestShow_ || !waiting_.empty(); });
            if (stop.stop_requested()) return;
            show.swap(newestShow_);
            others.swap(waiting_);
            waitingBytes_ = 0;
        }
        if (show) TakePosted(*show);
        for (PostedOrder& order : others) TakePosted(order);
    }
}

void OrderDesk::TakePosted(PostedOrder& order) {
    const std::uint64_t fingerprint = Fingerprint(order.payload);
    if (order.retained) {
        std::lock_guard lock(mutex_);
        const auto taken = takenOnTopic_.find(order.topic);
        if (taken != takenOnTopic_.end() && std::ranges::count(taken->second, fingerprint) > 0) {
            return;
        }
    }
    OrderRead read = reader_.Read(order.kind, order.payload);
    if (!read) {
        Refuse(RefusalOf(read.Error()));
        AnswerTo(order, RefusedAnswer(RefusalOf(read.Error())));
        return;
    }
    // A kept show equal to the one playing is let be, so a reconnection does not start it over.
    const auto* show = std::get_if<ShowOrder>(&*read);
    if (order.retained && show && show->source == CurrentShow()) {
        Remember(order.topic, fingerprint);
        return;
    }
    // Taken is kept: an answer waits for the disk, so that a restart never brings back an older
    // show than one a sender was told was taken.
    StateKeeper::Then answer;
    if (!order.responseTopic.empty()) {
        // The answer says what covers the board, once the orders before this one have done
        // their part to it.
        sign_.AwaitOrdersApplied(CoverPatience);
        answer = [this, cover = CoverFor(*read, sign_.Status()),
                  to =
                      PostedOrder{
                          order.kind, {}, {}, false, order.responseTopic, order.correlationData}](
                     const StoreResult& kept) {
            net::OrderAnswer taken = TakenAnswer(TakenAs(kept));
            PutCover(taken, cover);
            AnswerTo(to, taken);
        };
    }
    if (const OrderOutcome applied = Apply(*read, false, std::move(answer)); !applied) {
        AnswerTo(order, RefusedAnswer(RefusalOf(applied.Error())));
        return;
    }
    // The board first, the notes on disk after: an order taken again after a crash in between
    // finds its show kept and playing, and is let be.
    if (KeepsShow(order.kind)) Remember(order.topic, fingerprint);
}

void OrderDesk::AnswerTo(const PostedOrder& order, const net::OrderAnswer& answer) const {
    if (order.responseTopic.empty() || !answer_) return;
    answer_(order, answer);
}

void OrderDesk::Remember(const std::string& topic, std::uint64_t fingerprint) {
    std::lock_guard lock(mutex_);
    std::deque<std::uint64_t>& taken = takenOnTopic_[topic];
    if (std::ranges::count(taken, fingerprint) > 0) return;
    taken.push_back(fingerprint);
    if (taken.size() > RememberedPerTopic) taken.pop_front();
    nlohmann::json note = nlohmann::json::object();
    for (const auto& [name, fingerprints] : takenOnTopic_) note[name] = fingerprints;
    // A note that cannot be kept is let be: the retained order is only taken again after a
    // restart.
    keeper_.KeepNote(std::string(RetainedNote), note.dump());
}

void OrderDesk::Refuse(std::string message) {
    Refuse(net::Refusal(std::move(message)));
}

void OrderDesk::Refuse(net::Refusal refusal) {
    std::fprintf(stderr, "tvkd: refused: %s\n", ValidUtf8(refusal.error).c_str());
    sign_.SetRefusal(std::move(refusal));
}

std::string OrderDesk::CurrentShow() const {
    std::lock_guard lock(mutex_);
    return currentShow_;
}

std::size_t OrderDesk::OrdersWaiting() {
    std::lock_guard lock(queueMutex_);
    return (newestShow_ ? 1u : 0u) + waiting_.size();
}

}  // namespace tvk::agent
