#pragma once

// The engine's own parts, for engine.cpp alone: one item on its way across the board, and one
// zone's list played in turn.

#include <optional>
#include <string>

#include "tvkshow/engine.h"

namespace tvk::show {

// The running line over a space `window` columns wide, cut as the board's ticker cuts it
// (tvk/scroller.h) but as wide as the canvas: a dark lead-in as wide as the window, then the
// picture, one window's cut a frame, the cut moving on by the speed and back to 0 past the end.
struct RunningLine {
    std::size_t window = FrameColumns;
    ColumnImage picture{};
    std::size_t position = 0;  // where the next cut starts, from the start of the lead-in
    CanvasFrame frame = CanvasFrame(FrameColumns);  // the cut last made

    void Step(int speed);
};

// One item being shown, from its first frame to its last, in a space of `room` columns (the
// whole canvas, or a zone): its frames are `room` columns wide.
class ItemRun {
  public:
    ItemRun(Item item, TimePoint start, std::size_t room = FrameColumns);

    // The frame at `now`, or none once the item has had its time. A live text takes its
    // values from `values`.
    std::optional<CanvasFrame> Frame(TimePoint now, const std::tm& local, const ValueTable& values);

    // While suspended (under an alert, or paused) the item's time stands still: on resuming, its
    // deadlines move on by the time it was away.
    void Suspend(TimePoint now);
    void Resume(TimePoint now);

    const Item& ShownItem() const { return item_; }
    // When its timed part ends, once it stands; none while it comes on or runs.
    std::optional<TimePoint> Ends() const;

    // After Frame(now): the first moment its frame may differ, or `now` while it moves every
    // frame (a scroll, a transition).
    TimePoint StillUntil(TimePoint now) const;

  private:
    // Coming onto the board, showing by the item's effect, going off.
    enum class Phase { In, Main, Out };

    std::optional<CanvasFrame> MainFrame(TimePoint now, const ColumnImage& image);
    CanvasFrame TransitionStep(const ColumnImage& image);
    const ColumnImage& Image(TimePoint now, const std::tm& local, const ValueTable& values);
    bool Running() const;
    int Placed(const ColumnImage& image) const;
    CanvasFrame PlacedFrame(const ColumnImage& image) const;
    bool TimeIsUp(TimePoint now) const;
    void LoadLine(const ColumnImage& image);

    Item item_;
    std::size_t room_;
    TimePoint start_;  // of the timed part: once the item stands, or the hold after a scroll-in
    std::optional<TimePoint> suspendedAt_;
    ColumnImage clockImage_;
    std::string liveText_;  // a live text as it was set last
    bool imageChanged_ = true;
    RunningLine line_;
    bool lineLoaded_ = false;
    int cyclesLeft_ = 0;
    bool holding_ = false;  // scroll-in: the image has arrived
    Phase phase_ = Phase::In;
    int stepsLeft_ = 0;  // of the phase's transition
};

// One zone's list, played in turn, with alerts of its own in between. Frames are in the zone's
// own columns, 0 being its first.
class ZonePlayer {
  public:
    explicit ZonePlayer(Zone zone);

    CanvasFrame Frame(TimePoint now, const std::tm& local, const ValueTable& values);
    void Suspend(TimePoint now);
    void SkipItem();
    void PlayAlert(Item alert);
    TimePoint StillUntil(TimePoint now) const;

    // How many times the list has been played through (it starts again after each pass).
    std::size_t Passes() const { return passes_; }
    std::optional<std::size_t> CurrentItem() const {
        return run_ ? std::optional<std::size_t>(next_ - 1) : std::nullopt;
    }
    bool AlertShowing() const { return alert_ || pendingAlert_; }
    const Item* ShownItem() const;
    const Zone& Columns() const { return zone_; }

  private:
    CanvasFrame ListFrame(TimePoint now, const std::tm& local, const ValueTable& values);

    Zone zone_;
    std::size_t next_ = 0;  // the item to try next; the item count means a pass has ended
    std::optional<ItemRun> run_;
    std::optional<Item> pendingAlert_;
    std::optional<ItemRun> alert_;
    std::size_t passes_ = 0;
};

}  // namespace tvk::show
