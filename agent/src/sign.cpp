/*
 * Drives one board from a thread of its own, which draws the show, alerts and live frames and
 * sends them to the port. Other threads only leave orders, live frames and values under mutex_ and
 * wake the loop; show::Play calls back through the hooks set in Loop, and the loop's thread alone
 * then hands these to the engine between frames. The engine therefore needs no lock, and what
 * others want to know of it is copied into status_. The outputs are called with the mutex free, so
 * they may call methods such as Status.
 */
#include "tvkagent/sign.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "tvk/encoding.h"
#include "tvkshow/player.h"

namespace tvk::agent {

namespace {

// The state goes to every console listing the boards, which take states of a few kilobytes:
// a long text is given by its first MaxStateTextCharacters characters, whole characters, as Home
// Assistant's text entity holds them. Cut here, once a frame, so that no frame copies or compares
// a whole long text.
std::string Shortened(const std::string& text) {
    if (text.size() <= MaxStateTextCharacters) return text;  // fewer bytes, so no more characters
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // The bytes of a UTF-8 character after its first have 10 as their top bits. "é" is C3 A9:
        // C3 is counted and A9 passed over.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;  // within a character
        // Cuts before the first character too many. Were the limit 3, "abcd" would reach "d" with
        // three counted and return "abc".
        if (characters++ == MaxStateTextCharacters) return text.substr(0, at);
    }
    return text;
}

// Keeps only the values fed by MQTT; these decide which topics are wanted and which messages
// TakeValue picks from.
show::ValueSources MqttValues(const show::ValueSources& sources) {
    show::ValueSources mqtt;
    for (const auto& [name, source] : sources) {
        if (source.kind == show::ValueSource::Kind::Mqtt) mqtt.emplace(name, source);
    }
    return mqtt;
}

// Fills in what the caller left out, so that a test can replace the waiting or the port alone. The
// default wait looks at woken before it sleeps, so a wake that came earlier is not missed.
Sign::Seams WithDefaults(Sign::Seams seams, const std::string& portName) {
    if (!seams.wait) {
        seams.wait = [](std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                        std::chrono::nanoseconds time,
                        const std::function<bool()>& woken) { wake.wait_for(lock, time, woken); };
    }
    // In blocks: one machine may drive a hundred boards.
    if (!seams.open) seams.open = ReconnectingPort::DisplayPortOpener(portName, PortWrites::Blocks);
    return seams;
}

// The engine counts zones from 0, orders from 1.
std::optional<std::size_t> ZoneIndex(std::optional<std::size_t> zone) {
    // Zone 1 becomes 0, and no zone, meaning the whole board, stays none. A zone has to be 1 or
    // more: 0 would wrap round to the largest number.
    return zone ? std::optional(*zone - 1) : std::nullopt;
}

}  // namespace

// Tells what on the board keeps a new order from being seen at once, judged by the status alone. A
// show is taken at once but plays behind an alert; an alert for the whole board may have to wait
// its turn; commands and alerts for a zone are never covered.
std::optional<BoardCover> CoverFor(const Order& order, const SignStatus& status) {
    if (status.live) return std::nullopt;  // live frames have the board, and then let it go
    if (std::holds_alternative<ShowOrder>(order)) {
        if (!status.alertTurn) return std::nullopt;
        return BoardCover{false, *status.alertTurn, status.alertEnds};
    }
    const auto* alert = std::get_if<AlertOrder>(&order);
    if (!alert || alert->zone) return std::nullopt;
    // One of an equal priority keeps the board, and one given earlier comes first.
    const int priority = alert->turn.priority;
    // With priority 5 on the board, a new alert of 5 or less waits for it, and one of 6 does not.
    if (status.alertTurn && status.alertTurn->priority >= priority) {
        return BoardCover{true, *status.alertTurn, status.alertEnds};
    }
    // The one on the board gives way, but another already waiting may still go first. Its end is
    // not known before it has begun, so no time is given.
    if (status.nextAlertTurn && status.nextAlertTurn->priority >= priority) {
        return BoardCover{true, *status.nextAlertTurn, std::nullopt};
    }
    return std::nullopt;
}

// Fills one of two fields: waits when the order has yet to get its turn, behind when it plays
// unseen. A cover with no known end gets an empty time.
void PutCover(net::OrderAnswer& answer, const std::optional<BoardCover>& cover) {
    if (!cover) return;
    (cover->waits ? answer.waits : answer.behind) =
        net::AnswerCover{cover->turn.message ? "message" : "alert", cover->turn.priority,
                         cover->until ? LocalTimeText(*cover->until) : std::string()};
}

std::string LocalTimeText(show::TimePoint time) {
    return show::FormatClock("YYYY-MO-DDTHH:MM:SS", show::LocalTimeOf(time));
}

// Sets the wall clock alone; WithDefaults supplies the wait and the port in the other constructor.
Sign::Sign(std::string portName, show::Show show, Outputs outputs, std::chrono::seconds refresh,
           WallClock wallClock)
    : Sign(std::move(portName), std::move(show), std::move(outputs), refresh, [&] {
          Seams seams;
          seams.wall = std::move(wallClock);
          return seams;
      }()) {}

// The parameters are moved from, so the later initialisers use the members: portName_ has to be
// declared before seams_, and seams_ before port_. The callbacks hold this, so the object must
// stay where it was made.
Sign::Sign(std::string portName, show::Show show, Outputs outputs, std::chrono::seconds refresh,
           Seams seams)
    : portName_(std::move(portName)),
      outputs_(std::move(outputs)),
      refresh_(refresh),
      seams_(WithDefaults(std::move(seams), portName_)),
      // Times of day from the wall clock, whatever the show's time says.
      engine_(std::move(show), [this](show::TimePoint) { return show::LocalTimeOf(wallNow_); }),
      port_(PortRetry, {.open = seams_.open,
                        .clock = seams_.steady,
                        .tried = [this](const std::string& state) { PortTried(state); },
                        .lost = [this] { PortLost(); }}) {
    status_.port = "not opened yet";
    status_.values = engine_.Values();
    valueSources_ = MqttValues(engine_.Values().Sources());
}

Sign::~Sign() {
    // Ends the thread while the members that it uses are still there.
    Stop();
}

void Sign::Start() {
    thread_ = std::jthread([this](std::stop_token stop) { Loop(stop); });
}

// Can be called again, or without Start: a thread that is not joinable is passed over. It must not
// be called from the loop's own thread, as through an output, since that would wait for itself.
void Sign::Stop() {
    {
        // Under the lock, so that a rest between its look at the token and its wait sees it.
        std::lock_guard lock(mutex_);
        thread_.request_stop();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// Only queues the order. What it does is seen after the loop's next pass, and AwaitOrdersApplied
// waits for that.
Result<void, OrderError> Sign::Submit(Order order, BeforeFirstFrame beforeFirstFrame) {
    {
        std::lock_guard lock(mutex_);
        // Only alerts for the whole board are limited, since they queue for their turn; shows,
        // commands and alerts for a zone are not counted.
        if (const auto* alert = std::get_if<AlertOrder>(&order); alert && !alert->zone) {
            // An alert is counted as submitted until ApplyOrders has handed it to the engine, and
            // as the engine's from then on; the sum holds both.
            const std::size_t count = alertsSubmitted_.count + alertsInEngine_.count;
            const std::size_t bytes =
                alertsSubmitted_.bytes + alertsInEngine_.bytes + show::HeldBytes(alert->item);
            // The size does not count against the first: with none waiting, even an alert larger
            // than MaxWaitingAlertBytes is taken, as it could otherwise never be shown.
            if (count >= MaxWaitingAlerts || (count > 0 && bytes > MaxWaitingAlertBytes)) {
                return Failure<OrderError>{
                    OrderError::Busy,
                    "alert: too many alerts wait their turn (at most " +
                        std::to_string(MaxWaitingAlerts) + ", holding at most " +
                        std::to_string(MaxWaitingAlertBytes / (1024 * 1024)) +
                        " MiB of pictures and texts); try again once some have been shown"};
            }
            ++alertsSubmitted_.count;
            // Before the order is moved into the queue below, while alert still points at its
            // item.
            alertsSubmitted_.bytes += show::HeldBytes(alert->item);
        }
        orders_.emplace_back(std::move(order), std::move(beforeFirstFrame));
        ++submitted_;
    }
    wake_.notify_all();
    return {};
}

void Sign::NoteWaitingAlerts() {
    // Asked before the lock is taken: the engine belongs to the loop's thread, and only the copy
    // is shared.
    const show::AlertsWaiting waiting = engine_.WaitingAlerts();
    std::lock_guard lock(mutex_);
    alertsInEngine_ = waiting;
}

bool Sign::AwaitOrdersApplied(std::chrono::milliseconds patience) const {
    std::unique_lock lock(mutex_);
    // Fixed at the call, so later orders do not prolong the wait: with 7 submitted and 5 applied
    // it returns at 7, even if an eighth has come. False means that patience ran out. Called on
    // the loop's own thread, it could only time out.
    const std::uint64_t wanted = submitted_;
    return appliedChanged_.wait_for(lock, patience, [&] { return applied_ >= wanted; });
}

void Sign::ShowLive(const DisplayFrame& frame) {
    {
        std::lock_guard lock(mutex_);
        // Only the newest frame is kept: of two that come between drawings, the first is never
        // shown. liveArrived_ is apart from it, because the frame stays for its hold after its
        // arrival has been noted.
        liveFrame_ = frame;
        liveArrived_ = true;
    }
    wake_.notify_all();
}

void Sign::TakeValue(const std::string& topic, std::string_view payload) {
    {
        std::lock_guard lock(mutex_);
        // Picked here, as it comes, so that only the newest of each value's texts waits for the
        // loop, however many and however long the messages are.
        for (auto& [name, picked] : show::PickValues(valueSources_, topic, payload)) {
            // The source goes along with the value, so that ApplyValues can tell whether the show
            // still has the same one.
            values_.insert_or_assign(name, PickedFor{valueSources_.at(name), std::move(picked)});
        }
    }
    wake_.notify_all();
}

std::vector<std::string> Sign::ValueTopics() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> topics;
    for (const auto& [name, source] : valueSources_) {
        // Several values may be picked from one topic, which is listed once.
        if (std::ranges::find(topics, source.where) == topics.end()) topics.push_back(source.where);
    }
    return topics;
}

void Sign::SetError(std::string error) {
    SetRefusal(net::Refusal(std::move(error)));
}

void Sign::SetRefusal(net::Refusal refusal) {
    refusal.error = ValidUtf8(refusal.error);
    UpdateStatus([&](SignStatus& status) {
        // Copied before the refusal is moved away on the next line.
        status.error = refusal.error;
        status.refusal = std::move(refusal);
    });
}

SignStatus Sign::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

// Tells of the change at once and on the caller's thread, unlike the loop's own changes, which are
// put off by way of statusToTell_.
void Sign::UpdateStatus(const std::function<void(SignStatus&)>& change) {
    if (ChangeStatus(change) && outputs_.statusChanged) outputs_.statusChanged();
}

// Makes the change under the lock and says whether the SignState part differs; the rest of the
// status is stored without counting as a change. The change must not call a method here that takes
// mutex_, or it would wait for itself.
bool Sign::ChangeStatus(const std::function<void(SignStatus&)>& change) {
    std::lock_guard lock(mutex_);
    const SignState before = status_;
    change(status_);
    return static_cast<const SignState&>(status_) != before;
}

void Sign::TellStatus() {
    // However many changes set the flag since the last time, they are told once.
    if (std::exchange(statusToTell_, false) && outputs_.statusChanged) outputs_.statusChanged();
}

void Sign::Loop(std::stop_token stop) {
    show::PlayerHooks hooks;
    hooks.clock = [this] { return ShowNow(); };
    hooks.goOn = [stop] { return !stop.stop_requested(); };
    // The one place where orders and values reach the engine: never in the middle of a frame.
    hooks.betweenFrames = [this] { ApplyOrders(); };
    hooks.rest = [this, stop](show::TimePoint until) { Rest(until, stop); };
    hooks.sent = [this](const DisplayFrame& frame, show::TimePoint at) { Sent(frame, at); };
    hooks.refresh = refresh_;
    hooks.lineLook = AwayLook;
    show::Play(*this, port_, hooks);
}

void Sign::Rest(show::TimePoint until, const std::stop_token& stop) {
    // Before the sleep, or a change already noted would go untold for as long as the rest lasts.
    TellStatus();
    const auto time = until - ShowNow();
    // A live frame waits for the port, as the show does.
    const bool liveWakes = port_.IsOpen();
    std::unique_lock lock(mutex_);
    seams_.wait(lock, wake_, time, [&] {
        return stop.stop_requested() || !orders_.empty() || !values_.empty() ||
               (liveWakes && liveArrived_);
    });
}

void Sign::Sent(const DisplayFrame& frame, show::TimePoint at) {
    TellStatus();
    sentInLastMinute_.push_back(at);
    // Leaves the sending times of the last 60 seconds. The time just added is 0 old, so the queue
    // cannot run empty here.
    while (at - sentInLastMinute_.front() >= std::chrono::minutes(1)) {
        sentInLastMinute_.pop_front();
    }
    // The share of the last minute that the line spent sending: if a frame took 0.1 s, 300 frames
    // would give 0.1 * 300 / 60 = 0.5.
    const double busy = std::chrono::duration<double>(show::LineFrameTime).count() *
                        static_cast<double>(sentInLastMinute_.size()) / 60.0;
    {
        std::lock_guard lock(mutex_);
        // Set without ChangeStatus, so that a frame sent does not by itself have the state
        // published.
        ++status_.frames;
        status_.lineBusy = std::min(busy, 1.0);
    }
    if (outputs_.frameSent) outputs_.frameSent(frame);
}

void Sign::PortTried(const std::string& state) {
    bool changed = false;
    UpdateStatus([&](SignStatus& status) {
        // The log gets a line only when the state differs, so a port that keeps failing in the
        // same way does not fill it at every try.
        changed = status.port != state;
        status.port = state;
    });
    if (changed) std::fprintf(stderr, "tvkd: %s: %s\n", portName_.c_str(), state.c_str());
}

void Sign::PortLost() {
    TellStatus();
    std::fprintf(stderr, "tvkd: %s: the line has gone; trying again every %lld ms\n",
                 portName_.c_str(), static_cast<long long>(PortRetry.count()));
    UpdateStatus([](SignStatus& status) { status.port = "the line has gone"; });
}

void Sign::ApplyOrders() {
    std::deque<std::pair<Order, BeforeFirstFrame>> orders;
    show::AlertsWaiting handed;
    std::uint64_t upTo = 0;
    {
        std::lock_guard lock(mutex_);
        // The three are taken under one lock, so that the counts belong to exactly these orders.
        // The engine then works with the lock free, and Submit does not wait for it.
        orders.swap(orders_);
        handed = alertsSubmitted_;
        upTo = submitted_;
    }
    for (auto& [order, beforeFirstFrame] : orders) {
        // Given to the port before the order is applied, so that it is in place for the frame the
        // order brings.
        if (beforeFirstFrame) port_.HoldNextFrameFor(std::move(beforeFirstFrame));
        Apply(order);
    }
    if (!orders.empty()) {
        // The alerts given now wait for the next frame to take their turns; the status says at
        // once that they wait, for an answer about the next order.
        statusToTell_ |= ChangeStatus([&](SignStatus& status) {
            status.alertTurn = engine_.BoardAlertTurn();
            status.nextAlertTurn = engine_.NextWaitingTurn();
        });
    }
    if (handed.count > 0) {
        // Counted as submitted until the engine has them, so that none goes uncounted.
        const show::AlertsWaiting waiting = engine_.WaitingAlerts();
        std::lock_guard lock(mutex_);
        // Takes off only what was handed over: if a third alert came while two were being applied,
        // 3 - 2 leaves it counted. The engine's count changes under the same lock, so Submit sees
        // no alert twice or not at all.
        alertsSubmitted_.count -= handed.count;
        alertsSubmitted_.bytes -= handed.bytes;
        alertsInEngine_ = waiting;
    }
    {
        std::lock_guard lock(mutex_);
        // Set after the status, so that whoever AwaitOrdersApplied lets go finds the new alert
        // turns in it.
        applied_ = upTo;
    }
    appliedChanged_.notify_all();
    // After the orders, so that values picked for a show just replaced are held against the new
    // show's sources.
    ApplyValues();
}

// What the messages since the last frame gave each value, the newest only.
void Sign::ApplyValues() {
    std::map<std::string, PickedFor> arrived;
    {
        std::lock_guard lock(mutex_);
        arrived.swap(values_);
    }
    if (arrived.empty()) return;
    const auto now = ShowNow();
    for (const auto& [name, picked] : arrived) {
        // A value the show has since declared anew takes nothing its old source gave.
        const auto& sources = engine_.Values().Sources();
        const auto source = sources.find(name);
        // The name alone is not enough: a new show may use the same name for another topic, and
        // the old topic's text must not appear there.
        if (source != sources.end() && source->second == picked.source) {
            engine_.TakeValue(name, picked.value, now);
        }
    }
    ValuesChanged();
}

// Brings the picking and the status into line with the engine, after a new show or new values. The
// outputs hear of the topics only if the sources differ, so plain new values cause no new
// subscriptions.
void Sign::ValuesChanged() {
    show::ValueSources sources = MqttValues(engine_.Values().Sources());
    bool sourcesChanged = false;
    {
        std::lock_guard lock(mutex_);
        sourcesChanged = sources != valueSources_;
        // Replaced before valueTopicsChanged is called, so that a handler asking ValueTopics gets
        // the new list; the lock is free by then, as ValueTopics takes it.
        valueSources_ = std::move(sources);
    }
    statusToTell_ |= ChangeStatus([&](SignStatus& status) { status.values = engine_.Values(); });
    if (sourcesChanged && outputs_.valueTopicsChanged) outputs_.valueTopicsChanged();
}

// Runs on the loop's thread and moves the show or alert out of the order, which is of no further
// use afterwards.
void Sign::Apply(Order& order) {
    if (auto* show = std::get_if<ShowOrder>(&order)) {
        engine_.Replace(std::move(show->show));
        // A new show may declare other values, so topics and status follow at once.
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

// While a live frame is up, the end of its hold decides, not the show, whose frames are not seen.
show::TimePoint Sign::StillUntil(show::TimePoint now) const {
    return liveShowing_ ? liveUntil_ : engine_.StillUntil(now);
}

// Gives the live frame while its hold lasts, and the engine's otherwise.
DisplayFrame Sign::NextFrame(show::TimePoint now) {
    std::optional<DisplayFrame> live;
    {
        std::lock_guard lock(mutex_);
        // The hold is counted from the first frame after each live frame came.
        if (std::exchange(liveArrived_, false)) liveUntil_ = now + LiveHold;
        if (liveFrame_ && now < liveUntil_) {
            live = liveFrame_;
        } else {
            // Let go once the hold is over, so that the show returns and the old frame cannot come
            // back.
            liveFrame_.reset();
        }
    }
    liveShowing_ = live.has_value();
    // Set before the engine draws, so that it knows already for this frame whether it is seen.
    engine_.SetStandingBy(liveShowing_);

    // Drawn even when a live frame covers it, so that the engine is still called with each frame's
    // time; its picture is then dropped.
    const DisplayFrame shown = engine_.NextFrame(now);
    NoteWaitingAlerts();  // one may have begun, or waited too long
    // Told once the frame is on its way: building and publishing the state must not hold up
    // the frame that a waiting order brings.
    statusToTell_ |= ChangeStatus([&](SignStatus& status) {
        status.live = liveShowing_;
        status.alert = engine_.AlertShowing();
        const auto ends = liveShowing_ ? std::nullopt : engine_.BoardAlertEnds();
        // The engine counts in show time, and readers want the wall clock's: an end at 12:00:30
        // with the clock moved by 10 s in all is given as 12:00:40.
        status.alertEnds = ends ? std::optional(*ends + showClock_.Moved()) : std::nullopt;
        status.alertTurn = engine_.BoardAlertTurn();
        status.nextAlertTurn = engine_.NextWaitingTurn();
        status.item = engine_.CurrentItem();
        // Under a live frame the show's item is not on the board, so no text is given.
        const show::Item* shown = liveShowing_ ? nullptr : engine_.ShownItem();
        status.text = shown && shown->text ? std::optional(Shortened(*shown->text)) : std::nullopt;
        status.paused = engine_.Paused();
        status.cleared = engine_.Cleared();
    });
    return live ? *live : shown;
}

// Gives the time that the show runs by, from the steady and the wall clock together, and keeps the
// wall time in wallNow_, from which the engine takes times of day. A step of the wall clock thus
// changes the time shown, but not the pace of the show.
show::TimePoint Sign::ShowNow() {
    const auto steps = showClock_.Steps();
    wallNow_ = seams_.wall();
    const show::TimePoint now = showClock_.Read(seams_.steady(), wallNow_);
    // Reading may find a step, which raises the count; comparing it with the count from before
    // logs each find once, not at every later call.
    if (showClock_.Steps() != steps) {
        std::fprintf(stderr, "tvkd: the wall clock stepped (%+lld s in all); the show plays on\n",
                     static_cast<long long>(showClock_.Moved().count()));
        statusToTell_ |= ChangeStatus([&](SignStatus& status) {
            status.clockSteps = showClock_.Steps();
            status.clockMoved = showClock_.Moved();
        });
    }
    return now;
}

}  // namespace tvk::agent
