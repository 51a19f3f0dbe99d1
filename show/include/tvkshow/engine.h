#pragma once

// The show engine: turns a show into display frames, one frame per call, for whoever sends them
// (the player, the network agent, a test). It keeps no clock and no thread of its own: each call
// is told the time, so a test can play an hour of show in a moment with a clock it moves itself.
//
// Timed effects keep absolute deadlines (an item's start plus its seconds); a scroll moves one
// cut per frame and a transition one step per frame, so their pace is the line's.

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tvkshow/show.h"

namespace tvk::show {

using LocalTimeFunction = std::function<std::tm(TimePoint)>;

// One frame's time on the line: 180 bytes of 10 bits at 14400 baud.
inline constexpr std::chrono::milliseconds LineFrameTime{FrameColumns * 10 * 1000 / PortBaudRate};

// The local calendar time of the system's time zone.
std::tm LocalTimeOf(TimePoint time);

class ZonePlayer;  // the engine's own, in show/src

// How an alert (or a timed message) takes its turn on the whole board: a higher priority
// interrupts a lower one, which then goes on where it was; an equal or lower one waits its turn.
// One not yet shown `lifetime` after it was given is dropped.
struct AlertTurn {
    int priority = 2;  // 1 low, 2 normal, 3 urgent
    std::optional<std::chrono::nanoseconds> lifetime{};
    bool message = false;  // a text shown for a while rather than an alert, for who reports it

    bool operator==(const AlertTurn&) const = default;
};

inline constexpr int LowPriority = 1;
inline constexpr int UrgentPriority = 3;

// What alerts waiting their turn hold: how many, and the bytes of their images and texts.
struct AlertsWaiting {
    std::size_t count = 0;
    std::size_t bytes = 0;
};

inline std::size_t HeldBytes(const Item& item) {
    return item.image.size() + (item.text ? item.text->size() : 0);
}

// What a frame loop plays: frames one at a time, each asked for at its time, and how long the
// picture then stands still. The show engine is one; a sender that covers the show at times (the
// agent's live frames) is another.
class FrameSource {
  public:
    virtual ~FrameSource() = default;

    // The frame to send at `now`. Called once per frame sent.
    virtual DisplayFrame NextFrame(TimePoint now) = 0;
    // After NextFrame(now): the first moment the frame may change, orders, commands and values
    // aside; `now` while it moves every frame. A player may rest its line until then.
    virtual TimePoint StillUntil(TimePoint now) const = 0;
    // Whether there is nothing more to play; the frame of that moment is not sent.
    virtual bool Finished() const { return false; }
};

class ShowEngine : public FrameSource {
  public:
    explicit ShowEngine(Show show = {}, LocalTimeFunction localTime = LocalTimeOf);
    ~ShowEngine() override;
    ShowEngine(ShowEngine&&) noexcept;
    ShowEngine& operator=(ShowEngine&&) noexcept;

    // The frame to send at `now`: the canvas's first board. Call it (or NextCanvas) once per
    // frame sent.
    DisplayFrame NextFrame(TimePoint now) override;
    // The frame over the whole canvas at `now`, as wide as Columns(); board k shows its columns
    // 180·k to 180·k + 179 (BoardSlice).
    CanvasFrame NextCanvas(TimePoint now);
    // The canvas's width, from the show played (180 for a show of one board).
    std::size_t Columns() const { return columns_; }

    // Plays `show` from its first item at the next frame. A whole-board alert in progress goes
    // on; values the new show declares alike keep what they had.
    void Replace(Show show);
    // Ends the item showing now (the alert, while one plays), in every zone or in zone `zone`
    // (counted from 0).
    void SkipItem(std::optional<std::size_t> zone = std::nullopt);
    // Holds the frame showing now, or keeps the board dark, until Resume; the item's time stands
    // still meanwhile.
    void Pause();
    void Clear();
    void Resume();
    bool Paused() const { return hold_ == Hold::Paused; }
    bool Cleared() const { return hold_ == Hold::Cleared; }
    // While something else has the board (live frames from a sender) the show's time stands
    // still, whatever Pause, Clear or Resume say meanwhile; they take effect once it is back.
    void SetStandingBy(bool standingBy) { standingBy_ = standingBy; }
    // Shows `alert` on the whole board when its turn comes (see AlertTurn), or at once in zone
    // `zone` (counted from 0); then the show goes on where it was interrupted.
    void PlayAlert(Item alert, std::optional<std::size_t> zone = std::nullopt, AlertTurn turn = {});
    // Ends the alert (or message) on the whole board, if one shows; the next one waiting, or the
    // show, goes on.
    void Dismiss();

    // A value the show's texts put in arrived; false when the show declares no such value.
    bool SetValue(const std::string& name, std::string_view text, TimePoint at);
    // What a payload gave a value (ValueTable::Take).
    bool TakeValue(const std::string& name, const PickedValue& picked, TimePoint at);
    const ValueTable& Values() const { return values_; }

    // With looping off, the show ends once every zone has played its list through: Finished()
    // turns true and the frames are dark from then on (a zone that is through before the others
    // starts again meanwhile). Looping is on by default.
    void SetLooping(bool looping) { looping_ = looping; }
    bool Finished() const override { return finished_; }

    std::size_t ZoneCount() const;
    // The show's item on the board in the first zone (its index in the zone's list), none
    // between items; and whether an alert has the board. For agents that report what they show.
    std::optional<std::size_t> CurrentItem() const;
    bool AlertShowing() const;
    // The whole-board alert on the board, none when none; and when it ends, once it stands
    // (none while it comes on, or for a running line).
    const Item* BoardAlert() const;
    std::optional<TimePoint> BoardAlertEnds() const;
    // The turn of the whole-board alert on the board, and of the one that takes the board next
    // among those waiting (as it stands now, before a lifetime runs out); none when none.
    std::optional<AlertTurn> BoardAlertTurn() const;
    std::optional<AlertTurn> NextWaitingTurn() const;
    // The whole-board alerts not yet begun.
    AlertsWaiting WaitingAlerts() const {
        AlertsWaiting held{waiting_.size(), 0};
        for (const Waiting& alert : waiting_) held.bytes += HeldBytes(alert.item);
        return held;
    }
    TimePoint StillUntil(TimePoint now) const override;

    // The item on the board (the alert while one plays), in the first zone; none between items.
    const Item* ShownItem() const;

  private:
    enum class Hold { None, Paused, Cleared };

    struct Waiting {
        Item item;
        AlertTurn turn;
        std::optional<TimePoint> given{};  // the first frame after it was given
    };
    struct Started;  // an alert begun: its run and its turn
    // The waiting alert that takes its turn first, the first of the highest priority, by its
    // index; waiting_ must not be empty.
    std::size_t NextWaiting() const;

    CanvasFrame PlayingFrame(TimePoint now, const std::tm& local);
    CanvasFrame ZonesFrame(TimePoint now, const std::tm& local);
    void TakeTurns(TimePoint now);
    void SuspendAll(TimePoint now);

    std::vector<ZonePlayer> zones_;
    ValueTable values_;
    LocalTimeFunction localTime_;
    std::vector<Waiting> waiting_;  // in the order given
    std::vector<Started> alerts_;   // the one on the board last, those it interrupted before it
    Hold hold_ = Hold::None;
    bool standingBy_ = false;
    std::size_t columns_ = FrameColumns;
    CanvasFrame lastFrame_ = CanvasFrame(FrameColumns);
    bool looping_ = true;
    bool finished_ = false;
};

}  // namespace tvk::show
