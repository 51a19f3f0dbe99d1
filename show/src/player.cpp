/*
 * Plays a show by asking the engine for the frame of the moment and sending it only when it
 * differs from the last one sent or a refresh is due; otherwise it rests until the picture may
 * change.
 */
#include "tvkshow/player.h"

#include <algorithm>
#include <optional>

namespace tvk::show {

std::chrono::nanoseconds RestAfter(const ShowEngine& engine, TimePoint now) {
    const TimePoint still = engine.StillUntil(now);
    // A picture about to change still gets a rest of one frame's time, so the loop does not spin.
    if (still <= now) return LineFrameTime;
    return std::min<std::chrono::nanoseconds>(still - now, LongestRest);
}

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
            TimePoint until = now + RestAfter(engine, now);
            // Wakes for the refresh even if the picture stands longer.
            if (hooks.refresh.count() > 0) until = std::min(until, lastSentAt + hooks.refresh);
            hooks.rest(until);
            continue;
        }
        status = sink.Send(frame);
        if (status == SendStatus::NoLine) break;
        if (status == SendStatus::Sent) {
            // Only a frame that went out is remembered, so after a stall a changed picture is
            // still due.
            lastSent = frame;
            lastSentAt = now;
        } else {
            hooks.rest(now + LineFrameTime);  // a stalled line takes nothing just now
        }
    }
    return status;
}

}  // namespace tvk::show
