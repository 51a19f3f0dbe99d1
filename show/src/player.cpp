#include "tvkshow/player.h"

#include <algorithm>
#include <optional>

namespace tvk::show {

namespace {

// Looked at again at least this often, so that a signal or a vanished line is not left waiting.
constexpr std::chrono::seconds LongestRest{1};

// Until when the line may rest with the picture it has: the picture may change then, or the
// keep-alive is due.
TimePoint QuietUntil(const ShowEngine& engine, TimePoint now, TimePoint lastSentAt,
                     std::chrono::seconds refresh) {
    const TimePoint still = engine.StillUntil(now);
    if (still <= now) return now + LineFrameTime;
    TimePoint until = now + LongestRest;
    if (still < until) until = still;
    if (refresh.count() > 0) until = std::min(until, lastSentAt + refresh);
    return until;
}

}  // namespace

SendStatus Play(ShowEngine& engine, FrameSink& sink, const PlayerHooks& hooks) {
    SendStatus status = SendStatus::Sent;
    std::optional<DisplayFrame> lastSent;  // none: the board's picture is not known
    TimePoint lastSentAt{};
    while (hooks.goOn()) {
        const TimePoint now = hooks.clock();
        const DisplayFrame frame = engine.NextFrame(now);
        if (engine.Finished()) break;
        const bool due = !lastSent || frame != *lastSent ||
                         (hooks.refresh.count() > 0 && now - lastSentAt >= hooks.refresh);
        if (!due) {
            hooks.rest(QuietUntil(engine, now, lastSentAt, hooks.refresh));
            continue;
        }
        status = sink.Send(frame);
        if (status == SendStatus::NoLine) break;
        if (status == SendStatus::Sent) {
            lastSent = frame;
            lastSentAt = now;
        } else {
            hooks.rest(now + LineFrameTime);  // a stalled line takes nothing just now
        }
    }
    return status;
}

}  // namespace tvk::show
