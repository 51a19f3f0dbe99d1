#pragma once

// One board: the show engine's frames played to the serial port by the player's loop
// (show::Play, which says when a frame is sent and how long the line rests), on a thread of its
// own. While the line rests the loop wakes at once for an order, whose first frame then starts
// without waiting for a tick.
//
// Threads and locks. The loop's thread alone touches the engine, the port, the show's clock and
// the members marked as the loop's own. Other threads (MQTT, HTTP, the agent's timers) call
// Submit, ShowLive and TakeValue, which only queue under `mutex_` and wake the loop; it takes
// what is queued between frames (PlayerHooks::betweenFrames), live frames with the next frame.
// SetError changes the status under `mutex_` and tells statusChanged on the caller's thread.
// `mutex_` is held only to copy in or out, never while sending or calling an output, and no
// other lock is taken under it; the outputs are called with no lock of the sign's held. The
// loop's only clock is the show's time (the steady clock started at the wall clock, see
// show::ShowClock); the wall clock itself gives times of day alone, and the status's alert end,
// which is given by the wall clock.
//
// Values the show's texts put in arrive as MQTT messages on the topics the show names; the sign
// says which topics those are whenever the show changes.
//
// A port that cannot be opened, or that goes away (the device is unplugged), is tried again
// every 2 seconds, and the show goes on when it is back. Frames that arrive as a live source
// take the board until 5 seconds after the frame that first showed the last one; then the show
// goes on where it was.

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
#include <utility>
#include <vector>

#include "tvk/display.h"
#include "tvk/reconnecting_port.h"
#include "tvkagent/orders.h"
#include "tvknet/answer.h"
#include "tvkshow/engine.h"
#include "tvkshow/show_clock.h"

namespace tvk::agent {

// The most characters of the text on the board that the state gives (Home Assistant's text
// entities hold 255).
inline constexpr std::size_t MaxStateTextCharacters = 255;

// What the board is doing, as the agent reports it: any change of it is told at once.
struct SignState {
    std::string port;                 // "open", or why it is not
    std::optional<std::size_t> item;  // the show's item on the board
    std::optional<std::string> text;  // the text of the text item (or alert) on the board, its
                                      // first MaxStateTextCharacters characters
    bool alert = false;               // an alert has the board
    std::optional<show::TimePoint> alertEnds;      // when the whole board's alert or message ends,
                                                   // by the wall clock
    std::optional<show::AlertTurn> alertTurn;      // the turn of the whole board's alert or message
    std::optional<show::AlertTurn> nextAlertTurn;  // that of the one waiting to come next
    bool live = false;                             // live frames have the board
    bool paused = false;
    bool cleared = false;
    std::string error;        // the last refusal or failure; empty when the last order was fine
    net::Refusal refusal;     // the same with its code and numbers (code other for a failure)
    show::ValueTable values;  // the show's values as they stand
    // Steps of the wall clock seen since the agent started, and how far it moved in all (forward
    // positive). The show plays on unmoved: `values` came at times of the show's clock, which is
    // the wall clock less `clockMoved`.
    std::int64_t clockSteps = 0;
    std::chrono::seconds clockMoved{};

    bool operator==(const SignState&) const = default;
};

// The state with the figures that move with every frame sent: those are no change to tell (a
// running line would publish the state at the line's pace), and go out with the next change or
// the state's heartbeat.
struct SignStatus : SignState {
    std::uint64_t frames = 0;  // sent since the agent started
    double lineBusy = 0;       // the share of the last minute the line spent sending
};

// What covers the board where an order would show, for the answer to its sender: the alert or
// message on the whole board that a show plays behind, or the one an alert waits behind.
struct BoardCover {
    bool waits = false;  // the order waits behind it (an alert); else it plays behind it (a show)
    show::AlertTurn turn;
    std::optional<show::TimePoint> until;  // when it ends, where that is known
};

// The cover of `order` about to be given to a board whose status is `status`; none when the
// order shows at once (an alert in a zone always does).
std::optional<BoardCover> CoverFor(const Order& order, const SignStatus& status);

// Puts the cover in an order's answer: "behind" for a show, "waits" for an alert.
void PutCover(net::OrderAnswer& answer, const std::optional<BoardCover>& cover);

// "2026-12-16T14:05:00", local time.
std::string LocalTimeText(show::TimePoint time);

class Sign : private show::FrameSource {
  public:
    static constexpr std::chrono::milliseconds PortRetry{2000};
    static constexpr std::chrono::milliseconds LiveHold{5000};
    // While the port is away, orders still apply, and the loop looks again this often.
    static constexpr std::chrono::milliseconds AwayLook{100};

    struct Outputs {
        std::function<void(const DisplayFrame&)> frameSent;  // on the loop's thread
        std::function<void()> statusChanged;                 // on whichever thread changed it
        std::function<void()> valueTopicsChanged;            // on the loop's thread
    };

    // The wall clock: a test may set it back or forward.
    using WallClock = std::function<show::TimePoint()>;
    using SteadyClock = std::chrono::steady_clock;

    // What a test may put in place of the clocks, the loop's waits and the port.
    struct Seams {
        WallClock wall = [] { return std::chrono::system_clock::now(); };
        std::function<SteadyClock::time_point()> steady = [] { return SteadyClock::now(); };
        // Waits on `wake` (with `lock` of the sign's mutex held) until `woken` says so, at most
        // `time`; empty: the plain condition variable wait.
        std::function<void(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                           std::chrono::nanoseconds time, const std::function<bool()>& woken)>
            wait;
        // Opens the port; empty: the port named `portName`, written in blocks.
        ReconnectingPort::Opener open;
    };

    // `refresh`: zero for never.
    Sign(
        std::string portName, show::Show show, Outputs outputs,
        std::chrono::seconds refresh = std::chrono::seconds(30),
        WallClock wallClock = [] { return std::chrono::system_clock::now(); });
    Sign(std::string portName, show::Show show, Outputs outputs, std::chrono::seconds refresh,
         Seams seams);
    ~Sign() override;  // stops the loop
    Sign(const Sign&) = delete;
    Sign& operator=(const Sign&) = delete;

    void Start();
    void Stop();

    // At most this many alerts for the whole board wait their turn, holding at most this many
    // bytes of pictures and texts; one more is refused (OrderError::Busy). A single alert waits
    // whatever its size.
    static constexpr std::size_t MaxWaitingAlerts = 32;
    static constexpr std::size_t MaxWaitingAlertBytes = 8 * 1024 * 1024;

    // What must be done before a board can have a new show's first whole frame (the show
    // kept in the state folder, so that no crash brings back the old one once the board has
    // the new one): called before that frame's last byte goes out, on the loop's thread.
    using BeforeFirstFrame = std::function<void()>;

    // Applied before the next frame, in the order given.
    Result<void, OrderError> Submit(Order order, BeforeFirstFrame beforeFirstFrame = {});
    // Waits until every order submitted before the call has been applied, so that the status
    // says what they did to the board's alerts; false when `patience` ran out first.
    bool AwaitOrdersApplied(std::chrono::milliseconds patience) const;
    void ShowLive(const DisplayFrame& frame);
    void SetError(std::string error);
    // The refusal becomes the error, its code and numbers kept beside.
    void SetRefusal(net::Refusal refusal);
    // A message on one of the value topics. Only the newest text of each value waits for the
    // loop, never a payload.
    void TakeValue(const std::string& topic, std::string_view payload);
    // The topics the show takes values from.
    std::vector<std::string> ValueTopics() const;

    SignStatus Status() const;

  private:
    void Loop(std::stop_token stop);
    void Rest(show::TimePoint until, const std::stop_token& stop);
    void Sent(const DisplayFrame& frame, show::TimePoint at);
    void PortTried(const std::string& state);
    void PortLost();
    void ApplyOrders();
    // Notes what waits in the engine, for Submit to see.
    void NoteWaitingAlerts();
    void Apply(Order& order);
    void ApplyValues();
    void ValuesChanged();
    // Reads the clocks for the next frame: the show's time, and the wall clock for times of day.
    show::TimePoint ShowNow();
    // What the loop plays: the engine's frames, or live ones while they hold the board.
    DisplayFrame NextFrame(show::TimePoint now) override;
    show::TimePoint StillUntil(show::TimePoint now) const override;
    // Changes the status and tells the outputs when it changed.
    void UpdateStatus(const std::function<void(SignStatus&)>& change);
    // Changes the status; true when it changed.
    bool ChangeStatus(const std::function<void(SignStatus&)>& change);
    // Tells the outputs of a change the loop made since it last told.
    void TellStatus();

    const std::string portName_;
    const Outputs outputs_;
    const std::chrono::seconds refresh_;
    const Seams seams_;

    // The loop's own.
    show::ShowClock showClock_;
    show::TimePoint wallNow_{};  // the wall clock when the clocks were last read
    show::ShowEngine engine_;
    ReconnectingPort port_;
    bool liveShowing_ = false;
    show::TimePoint liveUntil_{};  // the show's time the live frames let the board go
    bool statusToTell_ = false;
    std::deque<show::TimePoint> sentInLastMinute_;

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable wake_;
    std::deque<std::pair<Order, BeforeFirstFrame>> orders_;
    std::uint64_t submitted_ = 0;  // orders submitted since the start
    std::uint64_t applied_ = 0;    // of those, applied
    mutable std::condition_variable appliedChanged_;
    // The whole-board alerts waiting: those among `orders_`, and those in the engine as the
    // loop last saw them.
    show::AlertsWaiting alertsSubmitted_;
    show::AlertsWaiting alertsInEngine_;
    struct PickedFor {
        show::ValueSource source;  // the value's source when it was picked
        show::PickedValue value;
    };
    std::map<std::string, PickedFor> values_;  // by the value's name
    show::ValueSources valueSources_;          // the show's MQTT values
    std::optional<DisplayFrame> liveFrame_;
    bool liveArrived_ = false;  // a live frame came since the loop last looked
    SignStatus status_;
    std::jthread thread_;  // the loop, ended by its stop token
};

}  // namespace tvk::agent
