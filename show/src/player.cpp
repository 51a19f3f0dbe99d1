#include "tvkshow/player.h"

#include <optional>

namespace tvk::show {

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
            hooks.rest(now + LineFrameTime);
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
