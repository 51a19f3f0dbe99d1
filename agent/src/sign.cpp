#include "tvkagent/sign.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "tvk/encoding.h"
#include "tvkshow/player.h"

namespace tvk {

namespace {

// The state goes to every console listing the boards, which take states of a few kilobytes:
// a long text is given by its beginning (Home Assistant's text entities hold 255 characters).
// Cut here, once a frame, so that no frame copies or compares a whole long text.
constexpr std::size_t MaxStateText = 255;

std::string Shortened(const std::string& text) {
    if (text.size() <= MaxStateText) return text;
    std::size_t cut = MaxStateText;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "…";
}

std::vector<std::string> MqttValueTopics(const show::ValueSources& sources) {
    std::vector<std::string> topics;
    for (const auto& [name, source] : sources) {
        if (source.kind == show::ValueSource::Kind::Mqtt &&
            std::ranges::find(topics, source.where) == topics.end()) {
            topics.push_back(source.where);
        }
    }
    return topics;
}

// The engine counts zones from 0, orders from 1.
std::optional<std::size_t> ZoneIndex(std::optional<std::size_t> zone) {
    return zone ? std::optional(*zone - 1) : std::nullopt;
}

}  // namespace

bool SignStatus::SameAs(const SignStatus& other) const {
    return port == other.port && item == other.item && alert == other.alert && live == other.live &&
           paused == other.paused && cleared == other.cleared && error == other.error &&
           text == other.text && valuesVersion == other.valuesVersion &&
           alertEnds == other.alertEnds;
}

Sign::Sign(std::string portName, show::Show show, Outputs outputs, std::chrono::seconds refresh)
    : portName_(std::move(portName)),
      outputs_(std::move(outputs)),
      refresh_(refresh),
      engine_(std::move(show)) {
    status_.port = "not opened yet";
    status_.values = engine_.Values();
    valueTopics_ = MqttValueTopics(engine_.Values().Sources());
}

Sign::~Sign() {
    Stop();
}

void Sign::Start() {
    thread_ = std::thread([this] { Loop(); });
}

void Sign::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

Result<void, OrderError> Sign::Submit(Order order, BeforeFirstFrame beforeFirstFrame) {
    {
        std::lock_guard lock(mutex_);
        if (const auto* alert = std::get_if<AlertOrder>(&order); alert && !alert->zone) {
            const std::size_t count = alertsSubmitted_.count + alertsInEngine_.count;
            const std::size_t bytes =
                alertsSubmitted_.bytes + alertsInEngine_.bytes + show::HeldBytes(alert->item);
            if (count >= MaxWaitingAlerts || (count > 0 && bytes > MaxWaitingAlertBytes)) {
                return Failure<OrderError>{
                    OrderError::Busy,
                    "alert: too many alerts wait their turn (at most " +
                        std::to_string(MaxWaitingAlerts) + ", holding at most " +
                        std::to_string(MaxWaitingAlertBytes / (1024 * 1024)) +
                        " MiB of pictures and texts); try again once some have been shown"};
            }
            ++alertsSubmitted_.count;
            alertsSubmitted_.bytes += show::HeldBytes(alert->item);
        }
        orders_.emplace_back(std::move(order), std::move(beforeFirstFrame));
    }
    wake_.notify_all();
    return {};
}

void Sign::NoteWaitingAlerts() {
    const show::AlertsWaiting waiting = engine_.WaitingAlerts();
    std::lock_guard lock(mutex_);
    alertsInEngine_ = waiting;
}

void Sign::ShowLive(const DisplayFrame& frame) {
    {
        std::lock_guard lock(mutex_);
        liveFrame_ = frame;
        liveArrived_ = true;
        liveUntil_ = SteadyClock::now() + LiveHold;
    }
    wake_.notify_all();
}

void Sign::TakeValue(std::string topic, std::string payload) {
    {
        std::lock_guard lock(mutex_);
        values_.emplace_back(std::move(topic), std::move(payload));
    }
    wake_.notify_all();
}

std::vector<std::string> Sign::ValueTopics() const {
    std::lock_guard lock(mutex_);
    return valueTopics_;
}

void Sign::SetError(std::string error) {
    UpdateStatus([&](SignStatus& status) { status.error = ValidUtf8(error); });
}

SignStatus Sign::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void Sign::UpdateStatus(const std::function<void(SignStatus&)>& change) {
    if (ChangeStatus(change) && outputs_.statusChanged) outputs_.statusChanged();
}

bool Sign::ChangeStatus(const std::function<void(SignStatus&)>& change) {
    std::lock_guard lock(mutex_);
    const SignStatus before = status_;
    change(status_);
    return !status_.SameAs(before);
}

void Sign::TellStatus() {
    if (std::exchange(statusToTell_, false) && outputs_.statusChanged) outputs_.statusChanged();
}

void Sign::Loop() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        if (!port_.IsOpen()) TryOpen();
        ApplyOrders();
        if (!port_.IsOpen()) {
            // Orders still apply while the board is away; look again shortly.
            TellStatus();
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(100),
                           [this] { return stopping_ || !orders_.empty() || !values_.empty(); });
            continue;
        }
        const auto now = SteadyClock::now();
        const DisplayFrame frame = NextFrame();
        const bool due = !lastSent_ || frame != *lastSent_ ||
                         (refresh_.count() > 0 && now - lastSentAt_ >= refresh_);
        if (!due && !LineIsGone(port_)) {
            Rest(QuietUntil(now));
            continue;
        }
        const SendStatus sent = LineIsGone(port_)  ? SendStatus::NoLine
                                : beforeNextFrame_ ? SendFrame(port_, frame, beforeNextFrame_)
                                                   : port_.Send(frame);
        if (sent == SendStatus::Sent) beforeNextFrame_ = {};
        TellStatus();
        if (sent == SendStatus::NoLine) {
            CloseDisplayPort(port_);
            lastSent_.reset();
            nextOpenAt_ = SteadyClock::now() + PortRetry;
            std::fprintf(stderr, "tvkd: %s: the line has gone; trying again every %lld ms\n",
                         portName_.c_str(), static_cast<long long>(PortRetry.count()));
            UpdateStatus([](SignStatus& status) { status.port = "the line has gone"; });
            continue;
        }
        if (sent == SendStatus::Sent) {
            Sent(frame, now);
        } else {
            // A stalled line takes nothing: look again a frame time later.
            Rest(now + show::LineFrameTime);
        }
    }
}

void Sign::Rest(SteadyClock::time_point until) {
    TellStatus();
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, until, [this] {
        return stopping_ || !orders_.empty() || !values_.empty() || liveArrived_;
    });
}

void Sign::Sent(const DisplayFrame& frame, SteadyClock::time_point at) {
    lastSent_ = frame;
    lastSentAt_ = at;
    sentInLastMinute_.push_back(at);
    while (at - sentInLastMinute_.front() >= std::chrono::minutes(1)) {
        sentInLastMinute_.pop_front();
    }
    const double busy = std::chrono::duration<double>(show::LineFrameTime).count() *
                        static_cast<double>(sentInLastMinute_.size()) / 60.0;
    {
        std::lock_guard lock(mutex_);
        ++status_.frames;
        status_.lineBusy = std::min(busy, 1.0);
    }
    if (outputs_.frameSent) outputs_.frameSent(frame);
}

void Sign::TryOpen() {
    const auto now = SteadyClock::now();
    if (now < nextOpenAt_) return;
    nextOpenAt_ = now + PortRetry;
    // In blocks: one machine may drive a hundred boards.
    port_ = OpenDisplayPort(portName_, PortBaudRate, PortWrites::Blocks);
    const std::string state = port_.IsOpen() ? "open" : DescribePortFailure(port_);
    bool changed = false;
    UpdateStatus([&](SignStatus& status) {
        changed = status.port != state;
        status.port = state;
    });
    if (changed) std::fprintf(stderr, "tvkd: %s: %s\n", portName_.c_str(), state.c_str());
}

void Sign::ApplyOrders() {
    std::deque<std::pair<Order, BeforeFirstFrame>> orders;
    show::AlertsWaiting handed;
    {
        std::lock_guard lock(mutex_);
        orders.swap(orders_);
        handed = alertsSubmitted_;
    }
    for (auto& [order, beforeFirstFrame] : orders) {
        if (beforeFirstFrame) beforeNextFrame_ = std::move(beforeFirstFrame);
        Apply(order);
    }
    if (handed.count > 0) {
        // Counted as submitted until the engine has them, so that none goes uncounted.
        const show::AlertsWaiting waiting = engine_.WaitingAlerts();
        std::lock_guard lock(mutex_);
        alertsSubmitted_.count -= handed.count;
        alertsSubmitted_.bytes -= handed.bytes;
        alertsInEngine_ = waiting;
    }
    ApplyValues();
}

// Each message goes to every value of the show that takes its topic.
void Sign::ApplyValues() {
    std::deque<std::pair<std::string, std::string>> arrived;
    {
        std::lock_guard lock(mutex_);
        arrived.swap(values_);
    }
    if (arrived.empty()) return;
    const auto now = std::chrono::system_clock::now();
    for (const auto& [topic, payload] : arrived) {
        for (const auto& [name, source] : engine_.Values().Sources()) {
            if (source.kind != show::ValueSource::Kind::Mqtt || source.where != topic) continue;
            if (const auto value = show::PickValue(payload, source.pointer)) {
                engine_.SetValue(name, *value, now);
            }
        }
    }
    ValuesChanged();
}

void Sign::ValuesChanged() {
    std::vector<std::string> topics = MqttValueTopics(engine_.Values().Sources());
    bool topicsChanged = false;
    {
        std::lock_guard lock(mutex_);
        topicsChanged = topics != valueTopics_;
        valueTopics_ = std::move(topics);
    }
    statusToTell_ |= ChangeStatus([&](SignStatus& status) {
        status.values = engine_.Values();
        ++status.valuesVersion;
    });
    if (topicsChanged && outputs_.valueTopicsChanged) outputs_.valueTopicsChanged();
}

void Sign::Apply(Order& order) {
    if (auto* show = std::get_if<ShowOrder>(&order)) {
        engine_.Replace(std::move(show->show));
        ValuesChanged();
    } else if (auto* alert = std::get_if<AlertOrder>(&order)) {
        engine_.PlayAlert(std::move(alert->item), ZoneIndex(alert->zone), alert->turn);
    } else {
        const CommandOrder& command = std::get<CommandOrder>(order);
        switch (command.command) {
            case Command::Pause:
                engine_.Pause();
                break;
            case Command::Resume:
                engine_.Resume();
                break;
            case Command::Clear:
                engine_.Clear();
                break;
            case Command::Next:
                engine_.SkipItem(ZoneIndex(command.zone));
                break;
            case Command::Dismiss:
                engine_.Dismiss();
                break;
        }
    }
}

Sign::SteadyClock::time_point Sign::QuietUntil(SteadyClock::time_point now) const {
    SteadyClock::time_point until = now + show::LongestRest;
    if (refresh_.count() > 0) until = std::min(until, lastSentAt_ + refresh_);
    if (liveShowing_) {
        std::lock_guard lock(mutex_);
        return std::min(until, liveUntil_);
    }
    const auto rest = show::RestAfter(engine_, engineNow_);
    return std::min(until, now + std::chrono::duration_cast<SteadyClock::duration>(rest));
}

DisplayFrame Sign::NextFrame() {
    std::optional<DisplayFrame> live;
    {
        std::lock_guard lock(mutex_);
        liveArrived_ = false;
        if (liveFrame_ && SteadyClock::now() < liveUntil_) {
            live = liveFrame_;
        } else {
            liveFrame_.reset();
        }
    }
    liveShowing_ = live.has_value();
    engine_.SetStandingBy(liveShowing_);

    engineNow_ = std::chrono::system_clock::now();
    const DisplayFrame shown = engine_.NextFrame(engineNow_);
    NoteWaitingAlerts();  // one may have begun, or waited too long
    // Told once the frame is on its way: building and publishing the state must not hold up
    // the frame that a waiting order brings.
    statusToTell_ |= ChangeStatus([&](SignStatus& status) {
        status.live = liveShowing_;
        status.alert = engine_.AlertShowing();
        status.alertEnds = liveShowing_ ? std::nullopt : engine_.BoardAlertEnds();
        status.item = engine_.CurrentItem();
        const show::Item* shown = liveShowing_ ? nullptr : engine_.ShownItem();
        status.text = shown && shown->text ? std::optional(Shortened(*shown->text)) : std::nullopt;
        status.paused = engine_.Paused();
        status.cleared = engine_.Cleared();
    });
    return live ? *live : shown;
}

}  // namespace tvk
