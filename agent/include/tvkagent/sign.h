#pragma once

// One board's frame loop: the show engine's frames sent to the serial port, on a thread of its
// own. The board keeps the last frame it was sent, so a frame is sent only when it differs from
// the last one, or when `refresh` has passed since (for a board switched off and on); a running
// line thus goes back to back at the line's pace, a clock once a second, a still picture once.
// While the line rests the loop looks at the show once a frame time, and wakes at once for an
// order, whose first frame then starts without waiting for a tick. Orders come from other
// threads (MQTT, HTTP) through a queue and are applied between frames, so the engine is only
// ever touched by the loop.
//
// Values the show's texts put in arrive as MQTT messages on the topics the show names; the sign
// says which topics those are whenever the show changes.
//
// A port that cannot be opened, or that goes away (the device is unplugged), is tried again
// every 2 seconds, and the show goes on when it is back. Frames that arrive as a live source
// take the board until 5 seconds after the last one; then the show goes on where it was.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tvk/display.h"
#include "tvk/port.h"
#include "tvkagent/orders.h"
#include "tvkshow/engine.h"

namespace tvk {

// What the board is doing, as the agent reports it.
struct SignStatus {
    std::string port;                 // "open", or why it is not
    std::optional<std::size_t> item;  // the show's item on the board
    std::optional<std::string> text;  // the text of the text item (or alert) on the board, its
                                      // first 255 bytes
    bool alert = false;               // an alert has the board
    std::optional<show::TimePoint> alertEnds;  // when the whole board's alert or message ends
    bool live = false;                         // live frames have the board
    bool paused = false;
    bool cleared = false;
    std::uint64_t frames = 0;  // sent since the agent started
    double lineBusy = 0;       // the share of the last minute the line spent sending
    std::string error;         // the last refusal or failure; empty when the last order was fine
    show::ValueTable values;   // the show's values as they stand
    std::uint64_t valuesVersion = 0;  // counts the changes of `values`

    // Equal in everything but the frame count, which changes with every frame.
    bool SameAs(const SignStatus& other) const;
};

class Sign {
  public:
    static constexpr std::chrono::milliseconds PortRetry{2000};
    static constexpr std::chrono::milliseconds LiveHold{5000};

    struct Outputs {
        std::function<void(const DisplayFrame&)> frameSent;  // on the loop's thread
        std::function<void()> statusChanged;                 // on whichever thread changed it
        std::function<void()> valueTopicsChanged;            // on the loop's thread
    };

    // `refresh`: zero for never.
    Sign(std::string portName, show::Show show, Outputs outputs,
         std::chrono::seconds refresh = std::chrono::seconds(30));
    ~Sign();  // stops the loop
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
    void ShowLive(const DisplayFrame& frame);
    void SetError(std::string error);
    // A message on one of the value topics.
    void TakeValue(std::string topic, std::string payload);
    // The topics the show takes values from.
    std::vector<std::string> ValueTopics() const;

    SignStatus Status() const;

  private:
    using SteadyClock = std::chrono::steady_clock;

    void Loop();
    void Rest(SteadyClock::time_point until);
    // Until when the line may rest with the picture it has: the picture may change then, the
    // keep-alive is due, or show::LongestRest has passed (a vanished port is noticed within it).
    SteadyClock::time_point QuietUntil(SteadyClock::time_point now) const;
    void Sent(const DisplayFrame& frame, SteadyClock::time_point at);
    void TryOpen();
    void ApplyOrders();
    // Notes what waits in the engine, for Submit to see.
    void NoteWaitingAlerts();
    void Apply(Order& order);
    // For the next frame sent: a new show's.
    BeforeFirstFrame beforeNextFrame_;
    void ApplyValues();
    void ValuesChanged();
    DisplayFrame NextFrame();
    // Changes the status and tells the outputs when it changed.
    void UpdateStatus(const std::function<void(SignStatus&)>& change);
    // Changes the status; true when it changed.
    bool ChangeStatus(const std::function<void(SignStatus&)>& change);
    // Tells the outputs of a change the loop made since it last told.
    void TellStatus();

    const std::string portName_;
    const Outputs outputs_;
    const std::chrono::seconds refresh_;

    // The loop's own.
    show::ShowEngine engine_;
    show::TimePoint engineNow_{};  // the time the engine's last frame was asked for
    DisplayPort port_;
    bool liveShowing_ = false;
    bool statusToTell_ = false;
    SteadyClock::time_point nextOpenAt_{};
    std::optional<DisplayFrame> lastSent_;  // none: the board's picture is not known
    SteadyClock::time_point lastSentAt_{};
    std::deque<SteadyClock::time_point> sentInLastMinute_;

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable wake_;
    std::deque<std::pair<Order, BeforeFirstFrame>> orders_;
    // The whole-board alerts waiting: those among `orders_`, and those in the engine as the
    // loop last saw them.
    show::AlertsWaiting alertsSubmitted_;
    show::AlertsWaiting alertsInEngine_;
    std::deque<std::pair<std::string, std::string>> values_;  // topic and payload
    std::vector<std::string> valueTopics_;
    std::optional<DisplayFrame> liveFrame_;
    bool liveArrived_ = false;  // a live frame came since the loop last looked
    SteadyClock::time_point liveUntil_{};
    SignStatus status_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tvk
