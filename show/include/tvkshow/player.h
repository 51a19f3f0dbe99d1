#pragma once

// The player's loop: the engine's frames sent to a sink back to back. The sink sets the pace (a
// port returns once a frame has left the line), so the loop itself never waits.

#include <functional>

#include "tvk/frame_sink.h"
#include "tvkshow/engine.h"

namespace tvk::show {

struct PlayerHooks {
    // The time for the next frame; asked once per frame.
    std::function<TimePoint()> clock = [] { return std::chrono::system_clock::now(); };
    // Asked before every frame; false ends the loop. The place to look at signals and reloads.
    std::function<bool()> goOn = [] { return true; };
};

// Sends frames until `hooks.goOn` says stop or, with looping off, the show has finished (the
// dark frame that marks the end is not sent). Returns the status of the last frame sent, or
// Sent when none was.
SendStatus Play(ShowEngine& engine, FrameSink& sink, const PlayerHooks& hooks = {});

}  // namespace tvk::show
