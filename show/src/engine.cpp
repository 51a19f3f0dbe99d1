#include "tvkshow/engine.h"

#include <algorithm>
#include <utility>

namespace tvk::show {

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

ItemRun::ItemRun(Item item, TimePoint start)
    : item_(std::move(item)), start_(start), cyclesLeft_(item_.repeat) {
    if (item_.invert && !item_.clockFormat) {
        item_.image = ItemImage(item_, {});
        item_.invert = false;
    }
    stepsLeft_ = TransitionSteps(item_.in, item_.inTime, false);
    if (stepsLeft_ == 0) phase_ = Phase::Main;
}

void ItemRun::Suspend(TimePoint now) {
    if (!suspendedAt_) suspendedAt_ = now;
}

void ItemRun::Resume(TimePoint now) {
    if (!suspendedAt_) return;
    start_ += std::max(now - *suspendedAt_, TimePoint::duration::zero());
    suspendedAt_.reset();
}

const ColumnImage& ItemRun::Image(const std::tm& local) {
    if (!item_.clockFormat) return item_.image;
    clockImage_ = ItemImage(item_, local);
    return clockImage_;
}

DisplayFrame ItemRun::PlacedFrame(const ColumnImage& image) const {
    return PlaceImage(image, PlacedColumn(item_.align, image.size()));
}

bool ItemRun::TimeIsUp(TimePoint now) const {
    return now - start_ >= item_.duration;
}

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
            const auto phase = (now - start_) / item_.period;
            until = std::min(until, start_ + (phase + 1) * item_.period);
            break;
        }
        case Effect::Static:
            break;
    }
    if (item_.clockFormat) {
        // A clock changes at the next whole second at the latest.
        const auto intoSecond = now.time_since_epoch() % std::chrono::seconds(1);
        until = std::min(until, now - intoSecond + std::chrono::seconds(1));
    }
    return until;
}

// The running line of the image. A clock's image is loaded again at every frame; while its
// width stays the same the cut stays where it is, a new width starts the line again.
void ItemRun::LoadLine(const ColumnImage& image) {
    if (lineLoaded_ && !item_.clockFormat) return;
    if (lineLoaded_ && line_.PictureColumns() != image.size()) line_.Rewind();
    line_.Load(image);
    lineLoaded_ = true;
}

// One step of the phase's transition a frame: like a scroll's cuts, its pace is the line's.
DisplayFrame ItemRun::TransitionStep(const ColumnImage& image) {
    const bool out = phase_ == Phase::Out;
    const Transition transition = out ? item_.out : item_.in;
    const int steps = TransitionSteps(transition, out ? item_.outTime : item_.inTime, out);
    const int step = steps - --stepsLeft_;
    const Scene scene = SceneOf(image, PlacedColumn(item_.align, image.size()), item_.seed);
    return TransitionFrame(transition, scene, {out ? steps - step : step, steps});
}

std::optional<DisplayFrame> ItemRun::Frame(TimePoint now, const std::tm& local) {
    const ColumnImage& image = Image(local);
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

std::optional<DisplayFrame> ItemRun::MainFrame(TimePoint now, const ColumnImage& image) {
    switch (item_.effect) {
        case Effect::Static:
            if (TimeIsUp(now)) return std::nullopt;
            return PlacedFrame(image);

        case Effect::Blink: {
            if (TimeIsUp(now)) return std::nullopt;
            const auto phase = (now - start_) / item_.period;
            if (phase % 2 == 1) return DisplayFrame{};
            return PlacedFrame(image);
        }

        case Effect::Scroll:
            if (cyclesLeft_ == 0) return std::nullopt;
            LoadLine(image);
            line_.Step(item_.speed);
            if (line_.Position() == 0) --cyclesLeft_;  // the cut wrapped: a cycle is over
            return line_.Frame();

        case Effect::ScrollIn: {
            if (!holding_) {
                LoadLine(image);
                // The cut at which the image's first column reaches its place on the board.
                const int arrival = FrameColumns - PlacedColumn(item_.align, image.size());
                if (std::cmp_less(line_.Position(), arrival)) {
                    line_.Step(item_.speed);
                    return line_.Frame();
                }
                holding_ = true;
                start_ = now;
            }
            if (TimeIsUp(now)) return std::nullopt;
            return PlacedFrame(image);
        }
    }
    return std::nullopt;
}

TimePoint ShowEngine::StillUntil(TimePoint now) const {
    if (hold_ != Hold::None || standingBy_ || finished_) return TimePoint::max();
    if (pendingAlert_) return now;
    if (alert_) return alert_->StillUntil(now);
    if (run_) return run_->StillUntil(now);
    if (show_.items.empty()) return TimePoint::max();
    // No item may show now: schedules open on whole minutes.
    const auto intoMinute = now.time_since_epoch() % std::chrono::minutes(1);
    return now - intoMinute + std::chrono::minutes(1);
}

ShowEngine::ShowEngine(Show show, LocalTimeFunction localTime)
    : show_(std::move(show)), localTime_(std::move(localTime)) {}

void ShowEngine::Replace(Show show) {
    show_ = std::move(show);
    next_ = 0;
    run_.reset();
    finished_ = false;
}

void ShowEngine::SkipItem() {
    if (pendingAlert_ || alert_) {
        pendingAlert_.reset();
        alert_.reset();
    } else {
        run_.reset();
    }
}

void ShowEngine::Pause() {
    hold_ = Hold::Paused;
}

void ShowEngine::Clear() {
    hold_ = Hold::Cleared;
}

void ShowEngine::Resume() {
    hold_ = Hold::None;
}

void ShowEngine::PlayAlert(Item alert) {
    alert_.reset();
    pendingAlert_ = std::move(alert);
}

ItemRun* ShowEngine::ActiveRun() {
    if (alert_) return &*alert_;
    if (run_) return &*run_;
    return nullptr;
}

DisplayFrame ShowEngine::NextFrame(TimePoint now) {
    if (hold_ != Hold::None || standingBy_) {
        if (ItemRun* run = ActiveRun()) run->Suspend(now);
        return hold_ == Hold::Cleared ? DisplayFrame{} : lastFrame_;
    }
    lastFrame_ = PlayingFrame(now, localTime_(now));
    return lastFrame_;
}

DisplayFrame ShowEngine::PlayingFrame(TimePoint now, const std::tm& local) {
    if (pendingAlert_) {
        if (run_) run_->Suspend(now);
        alert_.emplace(std::move(*pendingAlert_), now);
        pendingAlert_.reset();
    }
    if (alert_) {
        alert_->Resume(now);
        if (auto frame = alert_->Frame(now, local)) return *frame;
        alert_.reset();
    }
    return ShowFrame(now, local);
}

DisplayFrame ShowEngine::ShowFrame(TimePoint now, const std::tm& local) {
    if (run_) {
        run_->Resume(now);
        if (auto frame = run_->Frame(now, local)) return *frame;
        run_.reset();
    }
    if (finished_) return {};

    // At most one round of the list, then dark until an item is allowed again.
    const std::size_t count = show_.items.size();
    for (std::size_t tried = 0; tried <= count; ++tried) {
        if (next_ >= count) {
            if (!looping_) {
                finished_ = true;
                return {};
            }
            next_ = 0;
            if (count == 0) break;
        }
        const Item& item = show_.items[next_++];
        if (!item.when.Allows(local)) continue;
        run_.emplace(item, now);
        if (auto frame = run_->Frame(now, local)) return *frame;
        run_.reset();
    }
    return {};
}

}  // namespace tvk::show
