#include "tvkshow/player.h"

namespace tvk::show {

SendStatus Play(ShowEngine& engine, FrameSink& sink, const PlayerHooks& hooks) {
    SendStatus status = SendStatus::Sent;
    while (hooks.goOn()) {
        const DisplayFrame frame = engine.NextFrame(hooks.clock());
        if (engine.Finished()) break;
        status = sink.Send(frame);
        if (status == SendStatus::NoLine) break;
    }
    return status;
}

}  // namespace tvk::show
