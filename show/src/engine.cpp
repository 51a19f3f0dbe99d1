/*
 * Turns a show into canvas frames, one for each call, from the time the caller passes in.
 * ShowEngine asks the newest board-wide alert for a frame first, and otherwise joins the frames of
 * its zones; each ZonePlayer puts its own alert before its list, and each ItemRun goes through the
 * phases In, Main and Out. An empty optional from a run means it is over, and the caller moves on
 * within the same call, so no dark gap appears between items. Scrolls and transitions advance by
 * one step a frame, while durations and blinking are measured from a start time that Suspend and
 * Resume shift.
 */
#include "tvkshow/engine.h"

#include "engine_parts.h"

#include <algorithm>
#include <utility>

namespace tvk::show {

// The reentrant calls fill a caller's own struct, so no static buffer is shared between threads;
// the two platforms take the arguments in opposite order.
std::tm LocalTimeOf(TimePoint time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return local;
}

// Draws the cut at the present position, then moves on, so position 0 is a wholly dark window.
// With a window of 180, a picture of 60 and position 150, picture column 0 lands at frame column
// 30. The line wraps to 0 at 240, dropping any overshoot, and a negative speed counts as 0.
void RunningLine::Step(int speed) {
    frame.assign(window, ColumnByte{0});
    for (std::size_t x = 0; x < window; ++x) {
        const std::size_t along = position + x;  // the lead-in's columns come first
        if (along >= window && along - window < picture.size()) frame[x] = picture[along - window];
    }
    const std::size_t next = position + static_cast<std::size_t>(std::max(speed, 0));
    position = next >= window + picture.size() ? 0 : next;
}

ItemRun::ItemRun(Item item, TimePoint start, std::size_t room)
    : item_(std::move(item)),
      room_(std::clamp<std::size_t>(room, 1, MaxCanvasColumns)),
      start_(start),
      cyclesLeft_(item_.repeat) {
    line_.window = room_;
    // A fixed picture is inverted once here and the flag cleared, so it is not inverted again.
    // Clocks and live texts keep the flag because their images are made later.
    if (item_.invert && !item_.clockFormat && !item_.live) {
        item_.image = ItemImage(item_, {});
        item_.invert = false;
    }
    stepsLeft_ = TransitionSteps(item_.in, item_.inTime, false);
    // Without an opening transition the item's time runs from the start given; with one, Frame
    // sets the start again when the transition is over.
    if (stepsLeft_ == 0) phase_ = Phase::Main;
}

// Only the first call counts until Resume, so it may be repeated at each frame of a long hold
// without losing the moment the pause began.
void ItemRun::Suspend(TimePoint now) {
    if (!suspendedAt_) suspendedAt_ = now;
}

// Moves the start by the length of the pause, which leaves the elapsed time as it was: started at
// 10 s, suspended at 14 s and resumed at 20 s, the start becomes 16 s and 4 s have still elapsed.
// A time that went backwards adds nothing.
void ItemRun::Resume(TimePoint now) {
    if (!suspendedAt_) return;
    start_ += std::max(now - *suspendedAt_, TimePoint::duration::zero());
    suspendedAt_.reset();
}

bool ItemRun::Running() const {
    return phase_ == Phase::Main &&
           (item_.effect == Effect::Scroll || (item_.effect == Effect::ScrollIn && !holding_));
}

// A clock is drawn afresh at each frame. A live text is set again when its text changes, but a
// running line takes a new text only at the start of a pass, so that it never jumps.
const ColumnImage& ItemRun::Image(TimePoint now, const std::tm& local, const ValueTable& values) {
    if (item_.clockFormat) {
        clockImage_ = ItemImage(item_, local);
        return clockImage_;
    }
    if (!item_.live) return item_.image;
    // Position 0 is the start of a pass, the one point where a running line can change its text
    // without a jump. Once a scroll-in holds, Running is false and new text is taken at once.
    const bool midLine = Running() && lineLoaded_ && line_.position != 0;
    if (midLine) return item_.image;
    std::string text = RenderLiveText(*item_.live, local, values, now);
    // The check for an empty image makes the first call typeset even when the rendered text equals
    // the initial empty liveText_.
    if (text != liveText_ || item_.image.empty()) {
        liveText_ = std::move(text);
        item_.image = Typeset(*item_.face, liveText_).columns;
        if (item_.invert) Invert(item_.image);
        // Tells LoadLine to copy the new image, which it otherwise does just once for anything but
        // a clock.
        imageChanged_ = true;
    }
    return item_.image;
}

int ItemRun::Placed(const ColumnImage& image) const {
    return PlacedColumn(item_.align, image.size(), room_);
}

CanvasFrame ItemRun::PlacedFrame(const ColumnImage& image) const {
    return PlaceOver(image, Placed(image), room_);
}

// No end is known during a transition or while the line runs, since the start is set anew, or the
// end depends on frames drawn.
std::optional<TimePoint> ItemRun::Ends() const {
    if (phase_ != Phase::Main || Running()) return std::nullopt;
    return start_ + item_.duration;
}

bool ItemRun::TimeIsUp(TimePoint now) const {
    return now - start_ >= item_.duration;
}

// The time until which the present frame stays right, so a caller may skip drawing until then.
// Returning `now` means that the next frame may already differ.
TimePoint ItemRun::StillUntil(TimePoint now) const {
    if (phase_ != Phase::Main || suspendedAt_) return now;
    TimePoint until = start_ + item_.duration;
    switch (item_.effect) {
        case Effect::Scroll:
            return now;
        case Effect::ScrollIn:
            if (!holding_) return now;
            break;
        case Effect::Blink: {
            // The next change is the end of the current blink phase: with a period of 500 ms and
            // 1200 ms elapsed, the phase is 2 and the picture holds until 1500 ms, or the item's
            // end if sooner.
            const auto phase = (now - start_) / item_.period;
            until = std::min(until, start_ + (phase + 1) * item_.period);
            break;
        }
        case Effect::Static:
            break;
    }
    if (item_.clockFormat || item_.live) {
        // A clock or a live text changes at the next whole second at the latest.
        const auto intoSecond = now.time_since_epoch() % std::chrono::seconds(1);
        until = std::min(until, now - intoSecond + std::chrono::seconds(1));
    }
    return until;
}

// The running line of the image. A clock's image is loaded again at every frame; while its
// width stays the same the cut stays where it is, a new width starts the line again.
void ItemRun::LoadLine(const ColumnImage& image) {
    if (lineLoaded_ && !item_.clockFormat && !imageChanged_) return;
    // Must come before the picture is replaced, as it compares the old width with the new one.
    if (lineLoaded_ && line_.picture.size() != image.size()) line_.position = 0;
    line_.picture = image;
    lineLoaded_ = true;
    imageChanged_ = false;
}

// One step of the phase's transition a frame: like a scroll's cuts, its pace is the line's.
CanvasFrame ItemRun::TransitionStep(const ColumnImage& image) {
    const bool out = phase_ == Phase::Out;
    const Transition transition = out ? item_.out : item_.in;
    const int steps = TransitionSteps(transition, out ? item_.outTime : item_.inTime, out);
    // Counts from 1 to `steps`: of 10 steps, the first call gives 1 and the last 10, the exact
    // picture. Going out, the same count gives 9 down to 0, so the full picture is not repeated
    // and the last frame is dark. The caller must make sure that stepsLeft_ is above 0.
    const int step = steps - --stepsLeft_;
    const Scene scene = SceneOf(image, Placed(image), item_.seed, room_);
    return TransitionOver(transition, scene, {out ? steps - step : step, steps});
}

// Falls from one phase into the next within a call, so a phase without frames costs none. Nothing
// is returned once the closing transition has no steps left.
std::optional<CanvasFrame> ItemRun::Frame(TimePoint now, const std::tm& local,
                                          const ValueTable& values) {
    const ColumnImage& image = Image(now, local, values);
    if (phase_ == Phase::In) {
        if (stepsLeft_ > 0) return TransitionStep(image);
        phase_ = Phase::Main;
        start_ = now;  // the item's own time starts once it stands
    }
    if (phase_ == Phase::Main) {
        if (auto frame = MainFrame(now, image)) return frame;
        phase_ = Phase::Out;
        stepsLeft_ = TransitionSteps(item_.out, item_.outTime, true);
    }
    if (stepsLeft_ == 0) return std::nullopt;
    return TransitionStep(image);
}

std::optional<CanvasFrame> ItemRun::MainFrame(TimePoint now, const ColumnImage& image) {
    switch (item_.effect) {
        case Effect::Static:
            if (TimeIsUp(now)) return std::nullopt;
            return PlacedFrame(image);

        case Effect::Blink: {
            if (TimeIsUp(now)) return std::nullopt;
            const auto phase = (now - start_) / item_.period;
            // Even phases show the picture and odd ones are dark, so a blinking item starts lit.
            if (phase % 2 == 1) return CanvasFrame(room_);
            return PlacedFrame(image);
        }

        case Effect::Scroll:
            // Tested before drawing, so the last cut of the final pass is still shown and the
            // following call ends the phase.
            if (cyclesLeft_ == 0) return std::nullopt;
            LoadLine(image);
            line_.Step(item_.speed);
            if (line_.position == 0) --cyclesLeft_;  // the cut wrapped: a cycle is over
            return line_.frame;

        case Effect::ScrollIn: {
            if (!holding_) {
                LoadLine(image);
                // The cut at which the image's first column reaches its place.
                const int arrival = static_cast<int>(room_) - Placed(image);
                // The position is unsigned and the arrival signed; cmp_less compares their true
                // values, where a plain comparison would turn a negative arrival into a huge
                // number.
                if (std::cmp_less(line_.position, arrival)) {
                    line_.Step(item_.speed);
                    return line_.frame;
                }
                holding_ = true;
                // The duration counts from the moment the text stands, not from when it began to
                // run in. The placed frame also hides any overshoot of the last step.
                start_ = now;
            }
            if (TimeIsUp(now)) return std::nullopt;
            return PlacedFrame(image);
        }
    }
    return std::nullopt;
}

ZonePlayer::ZonePlayer(Zone zone) : zone_(std::move(zone)) {}

const Item* ZonePlayer::ShownItem() const {
    if (alert_) return &alert_->ShownItem();
    if (run_) return &run_->ShownItem();
    return nullptr;
}

void ZonePlayer::Suspend(TimePoint now) {
    if (alert_) alert_->Suspend(now);
    if (run_) run_->Suspend(now);
}

// An alert, pending or playing, takes the skip, and the list's item beneath it goes on where it
// stopped. Otherwise dropping the run is enough, because next_ already points past it.
void ZonePlayer::SkipItem() {
    if (pendingAlert_ || alert_) {
        pendingAlert_.reset();
        alert_.reset();
    } else {
        run_.reset();
    }
}

// Replaces both a playing and a pending alert. It is started by the next Frame, which knows the
// time.
void ZonePlayer::PlayAlert(Item alert) {
    alert_.reset();
    pendingAlert_ = std::move(alert);
}

TimePoint ZonePlayer::StillUntil(TimePoint now) const {
    if (pendingAlert_) return now;
    if (alert_) return alert_->StillUntil(now);
    if (run_) return run_->StillUntil(now);
    if (zone_.items.empty()) return TimePoint::max();
    // No item may show now: schedules open on whole minutes.
    const auto intoMinute = now.time_since_epoch() % std::chrono::minutes(1);
    return now - intoMinute + std::chrono::minutes(1);
}

CanvasFrame ZonePlayer::Frame(TimePoint now, const std::tm& local, const ValueTable& values) {
    if (pendingAlert_) {
        // Stops the list item's clock, so that the alert's time is not taken from its duration;
        // ListFrame resumes it.
        if (run_) run_->Suspend(now);
        alert_.emplace(std::move(*pendingAlert_), now, zone_.Width());
        pendingAlert_.reset();
    }
    if (alert_) {
        alert_->Resume(now);
        if (auto frame = alert_->Frame(now, local, values)) return *frame;
        alert_.reset();
    }
    return ListFrame(now, local, values);
}

CanvasFrame ZonePlayer::ListFrame(TimePoint now, const std::tm& local, const ValueTable& values) {
    if (run_) {
        run_->Resume(now);
        if (auto frame = run_->Frame(now, local, values)) return *frame;
        run_.reset();
    }
    // At most one round of the list, then dark until an item is allowed again.
    const std::size_t count = zone_.items.size();
    // The extra try lets an empty list reach the wrap below and count a pass. It also means that a
    // round in which no item gives a frame wraps at least once, so a zone with nothing allowed
    // still counts as having passed.
    for (std::size_t tried = 0; tried <= count; ++tried) {
        if (next_ >= count) {
            ++passes_;
            next_ = 0;
            if (count == 0) break;
        }
        const Item& item = zone_.items[next_++];
        if (!item.when.Allows(local)) continue;
        // The run gets a copy, so the inversion and live images it makes leave the list's item
        // unchanged for the next pass.
        run_.emplace(item, now, zone_.Width());
        if (auto frame = run_->Frame(now, local, values)) return *frame;
        run_.reset();
    }
    return CanvasFrame(zone_.Width());
}

namespace {

std::size_t CanvasWidth(const Show& show) {
    return std::clamp<std::size_t>(show.canvasColumns.value_or(FrameColumns), 1, MaxCanvasColumns);
}

// Takes the items out of `show`. A show without zones becomes one zone over the whole canvas,
// columns 0 to 179 for a width of 180, so there is at least one player and zones_.front() is
// valid.
std::vector<ZonePlayer> PlayersOf(Show& show) {
    std::vector<ZonePlayer> players;
    if (show.zones.empty()) {
        const int last = static_cast<int>(CanvasWidth(show)) - 1;
        players.emplace_back(Zone{0, last, std::move(show.items)});
    }
    for (Zone& zone : show.zones) players.emplace_back(std::move(zone));
    return players;
}

}  // namespace

// An alert on the board with the turn it was given. alerts_ is used as a stack: the last one shows
// and those below are suspended.
struct ShowEngine::Started {
    ItemRun run;
    AlertTurn turn;
};

// Defaulted here, where Started is a complete type, as destroying or moving the alerts needs its
// definition.
ShowEngine::~ShowEngine() = default;
ShowEngine::ShowEngine(ShowEngine&&) noexcept = default;
ShowEngine& ShowEngine::operator=(ShowEngine&&) noexcept = default;

std::size_t ShowEngine::ZoneCount() const {
    return zones_.size();
}

std::optional<std::size_t> ShowEngine::CurrentItem() const {
    return zones_.front().CurrentItem();
}

// Alerts still waiting for the board count too; of the zones, just the first is asked.
bool ShowEngine::AlertShowing() const {
    return !alerts_.empty() || !waiting_.empty() || zones_.front().AlertShowing();
}

const Item* ShowEngine::BoardAlert() const {
    return alerts_.empty() ? nullptr : &alerts_.back().run.ShownItem();
}

const Item* ShowEngine::ShownItem() const {
    if (const Item* alert = BoardAlert()) return alert;
    return zones_.front().ShownItem();
}

ShowEngine::ShowEngine(Show show, LocalTimeFunction localTime) : localTime_(std::move(localTime)) {
    Replace(std::move(show));
}

// Alerts, playing or waiting, and a hold outlive the change of show; only a finished state is
// cleared.
void ShowEngine::Replace(Show show) {
    values_.Declare(show.values);
    columns_ = CanvasWidth(show);
    zones_ = PlayersOf(show);
    finished_ = false;
}

bool ShowEngine::SetValue(const std::string& name, std::string_view text, TimePoint at) {
    return values_.Set(name, text, at);
}

bool ShowEngine::TakeValue(const std::string& name, const PickedValue& picked, TimePoint at) {
    return values_.Take(name, picked, at);
}

// A board alert takes the skip whatever zone is named. Without one, no zone named means every
// zone, and a number past the last does nothing.
void ShowEngine::SkipItem(std::optional<std::size_t> zone) {
    if (!alerts_.empty()) {
        alerts_.pop_back();
        return;
    }
    for (std::size_t i = 0; i < zones_.size(); ++i) {
        if (!zone || *zone == i) zones_[i].SkipItem();
    }
}

void ShowEngine::Dismiss() {
    if (!alerts_.empty()) alerts_.pop_back();
}

void ShowEngine::Pause() {
    hold_ = Hold::Paused;
}

void ShowEngine::Clear() {
    hold_ = Hold::Cleared;
}

// The runs need no call here: each shifts its own start when it is next asked for a frame.
void ShowEngine::Resume() {
    hold_ = Hold::None;
}

// A zone that does not exist sends the alert to the whole board. A zone's alert starts without
// regard to `turn`.
void ShowEngine::PlayAlert(Item alert, std::optional<std::size_t> zone, AlertTurn turn) {
    if (zone && *zone < zones_.size()) {
        zones_[*zone].PlayAlert(std::move(alert));
        return;
    }
    waiting_.push_back({std::move(alert), turn});
}

std::optional<TimePoint> ShowEngine::BoardAlertEnds() const {
    if (alerts_.empty()) return std::nullopt;
    return alerts_.back().run.Ends();
}

void ShowEngine::SuspendAll(TimePoint now) {
    for (Started& alert : alerts_) alert.run.Suspend(now);
    for (ZonePlayer& zone : zones_) zone.Suspend(now);
}

// Drops the alerts that waited too long, then starts the first of the highest priority when it
// outranks the one on the board (or none is).
void ShowEngine::TakeTurns(TimePoint now) {
    // A lifetime counts from the first frame after the alert was given.
    std::erase_if(waiting_, [&](Waiting& waiting) {
        if (!waiting.given) waiting.given = now;
        // A lifetime of zero drops the alert at its first check. The time goes on counting during
        // a hold, so an alert already stamped can expire before the hold ends.
        return waiting.turn.lifetime && now - *waiting.given >= *waiting.turn.lifetime;
    });
    if (waiting_.empty()) return;
    const auto best = waiting_.begin() + static_cast<std::ptrdiff_t>(NextWaiting());
    // An equal priority waits: against a 5 on the board, another 5 stays in line and a 7
    // interrupts. Priorities in alerts_ therefore rise strictly towards the top.
    if (!alerts_.empty() && best->turn.priority <= alerts_.back().turn.priority) return;
    // Comes before the push, so the new alert is not suspended with the others.
    SuspendAll(now);
    alerts_.push_back({ItemRun(std::move(best->item), now, columns_), best->turn});
    waiting_.erase(best);
}

// The strict comparison keeps the earliest among equals: priorities 3, 5, 5 give index 1. The
// queue must not be empty.
std::size_t ShowEngine::NextWaiting() const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < waiting_.size(); ++i) {
        if (waiting_[i].turn.priority > waiting_[best].turn.priority) best = i;
    }
    return best;
}

std::optional<AlertTurn> ShowEngine::BoardAlertTurn() const {
    if (alerts_.empty()) return std::nullopt;
    return alerts_.back().turn;
}

std::optional<AlertTurn> ShowEngine::NextWaitingTurn() const {
    if (waiting_.empty()) return std::nullopt;
    return waiting_[NextWaiting()].turn;
}

TimePoint ShowEngine::StillUntil(TimePoint now) const {
    // The largest time means that nothing changes by itself; a call from outside must end this
    // state.
    if (hold_ != Hold::None || standingBy_ || finished_) return TimePoint::max();
    if (!alerts_.empty()) return alerts_.back().run.StillUntil(now);
    if (!waiting_.empty()) return now;
    TimePoint until = TimePoint::max();
    for (const ZonePlayer& zone : zones_) until = std::min(until, zone.StillUntil(now));
    if (const auto stale = values_.NextStaleness(now)) until = std::min(until, *stale);
    return until;
}

DisplayFrame ShowEngine::NextFrame(TimePoint now) {
    return BoardSlice(NextCanvas(now), 0);
}

CanvasFrame ShowEngine::NextCanvas(TimePoint now) {
    if (hold_ != Hold::None || standingBy_) {
        SuspendAll(now);
        // Leaves lastFrame_ alone, so a Pause after a Clear brings the last picture back.
        if (hold_ == Hold::Cleared) return CanvasFrame(columns_);
        // A show replaced meanwhile may have a canvas of another width.
        lastFrame_.resize(columns_);
        return lastFrame_;
    }
    lastFrame_ = PlayingFrame(now, localTime_(now));
    // An alert begun before Replace still draws at the old canvas's width.
    lastFrame_.resize(columns_);
    return lastFrame_;
}

CanvasFrame ShowEngine::PlayingFrame(TimePoint now, const std::tm& local) {
    // An alert that ends gives the board to the one it interrupted, or to one waiting.
    for (TakeTurns(now); !alerts_.empty(); TakeTurns(now)) {
        ItemRun& alert = alerts_.back().run;
        alert.Resume(now);
        if (auto frame = alert.Frame(now, local, values_)) return *frame;
        alerts_.pop_back();
    }
    return ZonesFrame(now, local);
}

// Each zone's frame in its columns; columns in no zone stay dark.
CanvasFrame ShowEngine::ZonesFrame(TimePoint now, const std::tm& local) {
    CanvasFrame frame(columns_);
    if (finished_) return frame;
    bool allFinished = true;
    for (ZonePlayer& zone : zones_) {
        // Asked even when the zone lies beyond the canvas, because its passes decide whether the
        // show is finished. A zone with a short list starts over until the others have had their
        // pass.
        const CanvasFrame own = zone.Frame(now, local, values_);
        allFinished = allFinished && zone.Passes() > 0;
        const Zone& columns = zone.Columns();
        const auto first = static_cast<std::size_t>(columns.first);
        if (first >= frame.size()) continue;
        // A zone over columns 100 to 199 on a canvas of 180 gets 80 columns copied.
        const std::size_t width = std::min({own.size(), columns.Width(), frame.size() - first});
        std::copy_n(own.begin(), width, frame.begin() + static_cast<std::ptrdiff_t>(first));
    }
    if (allFinished && !looping_) {
        finished_ = true;
        // The zone that has just wrapped may already have drawn its first item again; the dark
        // frame takes its place.
        return CanvasFrame(columns_);
    }
    return frame;
}

}  // namespace tvk::show
