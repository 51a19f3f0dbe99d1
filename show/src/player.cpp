/*
 * Plays a show on one board. Play takes the picture for the present moment from the source, sends
 * it when it differs from the last one the board took or when a refresh is due, and otherwise
 * rests until something can change.
 */
#include "tvkshow/player.h"

#include <algorithm>
#include <optional>

namespace tvk::show {

// A source that may change at once is asked again after one line frame; a long stillness is slept
// in pieces of at most LongestRest, so Play gets back to goOn in between.
std::chrono::nanoseconds RestAfter(const FrameSource& source, TimePoint now) {
    const TimePoint still = source.StillUntil(now);
    if (still <= now) return LineFrameTime;
    return std::min<std::chrono::nanoseconds>(still - now, LongestRest);
}

SendStatus Play(FrameSource& source, FrameSink& sink, const PlayerHooks& hooks) {
    SendStatus status = SendStatus::Sent;
    std::optional<DisplayFrame> lastSent;  // none: the board's picture is not known
    TimePoint lastSentAt{};
    while (hooks.goOn()) {
        hooks.betweenFrames();
        const TimePoint now = hooks.clock();
        if (!sink.HasLine()) {
            status = SendStatus::NoLine;
            // With the picture forgotten, the first frame after the line returns is due even if
            // nothing changed.
            lastSent.reset();
            if (hooks.lineLook.count() == 0) break;
            hooks.rest(now + hooks.lineLook);
            continue;
        }
        const DisplayFrame frame = source.NextFrame(now);
        if (source.Finished()) break;
        const bool due = !lastSent || frame != *lastSent ||
                         (hooks.refresh.count() > 0 && now - lastSentAt >= hooks.refresh);
        if (!due) {
            TimePoint until = now + RestAfter(source, now);
            if (hooks.refresh.count() > 0) until = std::min(until, lastSentAt + hooks.refresh);
            hooks.rest(until);
            continue;
        }
        status = sink.Send(frame);
        if (status == SendStatus::Sent) {
            lastSent = frame;
            lastSentAt = now;
            hooks.sent(frame, now);
        } else if (status == SendStatus::NoLine) {
            lastSent.reset();
            if (hooks.lineLook.count() == 0) break;
        } else {
            hooks.rest(now + LineFrameTime);  // a stalled line takes nothing just now
        }
    }
    return status;
}

}  // namespace tvk::show
