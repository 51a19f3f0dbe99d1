#include "tvkshow/show_clock.h"

namespace tvk::show {

TimePoint ShowClock::Read(SteadyPoint steady, TimePoint wall) {
    if (!started_) {
        started_ = true;
        steadyStart_ = steady;
        showStart_ = wall;
    }
    TimePoint show =
        showStart_ + std::chrono::duration_cast<TimePoint::duration>(steady - steadyStart_);
    const TimePoint::duration ahead = wall - show;
    const TimePoint::duration change = ahead - lastAhead_;
    if (change > StepTolerance || change < -StepTolerance) {
        ++steps_;
        // Forward by less than a second, onto the wall clock's part of a second (to the
        // millisecond: the two clocks are not read at quite the same instant).
        auto part = TimePoint::duration(std::chrono::round<std::chrono::milliseconds>(ahead) %
                                        std::chrono::seconds(1));
        if (part < TimePoint::duration::zero()) part += std::chrono::seconds(1);
        showStart_ += part;
        show += part;
        moved_ = std::chrono::round<std::chrono::seconds>(wall - show);
    }
    lastAhead_ = wall - show;
    return show;
}

}  // namespace tvk::show
