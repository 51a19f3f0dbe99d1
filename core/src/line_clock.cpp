#include "tvk/line_clock.h"

namespace tvk {

void LineClock::BytesSent(std::int64_t count, Clock::time_point now) {
    if (now > FreeAt() + FollowOnWindow) {
        runStart_ = now;
        runBytes_ = 0;
    }
    runBytes_ += count;
}

LineClock::Clock::time_point LineClock::FreeAt() const {
    return runStart_ + WireTime(runBytes_);
}

LineClock::Clock::duration LineClock::WireTime(std::int64_t bytes) const {
    if (baudRate_ <= 0) return Clock::duration::zero();
    // Whole seconds and the nanoseconds left over, so that a long run cannot overflow.
    const std::int64_t bits = bytes * 10;
    const std::chrono::seconds whole(bits / baudRate_);
    const std::chrono::nanoseconds rest(bits % baudRate_ * 1'000'000'000 / baudRate_);
    return std::chrono::duration_cast<Clock::duration>(whole + rest);
}

}  // namespace tvk
