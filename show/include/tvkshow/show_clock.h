#pragma once

// The time a show plays by. Durations (an item's seconds, an alert's lifetime, a value going
// stale) must not stretch or vanish when the wall clock is set back or forward, so the show's
// time starts at the wall clock and then moves on with the steady clock only; times of day (a
// clock item, a schedule) still come from the wall clock itself. A step of the wall clock is
// noticed and counted, and the show's time then takes the wall clock's part of a second again,
// so that a clock item keeps changing on the wall clock's whole seconds.

#include <chrono>
#include <cstdint>

#include "tvkshow/live_text.h"

namespace tvk::show {

class ShowClock {
  public:
    using SteadyPoint = std::chrono::steady_clock::time_point;

    // The wall clock may drift from the steady clock by this much between two readings before
    // it counts as a step.
    static constexpr std::chrono::milliseconds StepTolerance{1000};

    // The show's time for the two clocks read together (the first reading sets it to `wall`).
    TimePoint Read(SteadyPoint steady, TimePoint wall);

    // How many steps of the wall clock were seen, and how far it has moved in all against the
    // show's time (forward positive), in whole seconds: the wall clock's time is the show's
    // plus Moved().
    std::int64_t Steps() const { return steps_; }
    std::chrono::seconds Moved() const { return moved_; }

  private:
    bool started_ = false;
    SteadyPoint steadyStart_{};
    TimePoint showStart_{};
    TimePoint::duration lastAhead_{};  // the wall clock less the show's time at the last reading
    std::chrono::seconds moved_{};
    std::int64_t steps_ = 0;
};

}  // namespace tvk::show
