#pragma once

// The player's loop: the engine's frames sent to a sink. The board keeps the last frame it was
// sent, so a frame goes out only when it differs from the last one sent, or when `refresh` has
// passed since (for a board switched off and on); a running line thus goes back to back, paced by
// the sink (a port returns once a frame has left the line), a clock once a second, a still
// picture once. In between the loop rests until the picture may change (the engine says when),
// looking again at least once a second.

#include <chrono>
#include <functional>
#include <thread>

#include "tvk/frame_sink.h"
#include "tvkshow/engine.h"

namespace tvk::show {

struct PlayerHooks {
    // The time for the next frame; asked once per frame.
    std::function<TimePoint()> clock = [] { return std::chrono::system_clock::now(); };
    // Asked before every frame; false ends the loop. The place to look at signals and reloads.
    std::function<bool()> goOn = [] { return true; };
    // Waits while the picture stands still, until the given time.
    std::function<void(TimePoint)> rest = [](TimePoint until) {
        std::this_thread::sleep_until(until);
    };
    // A picture that stands still is sent again after this long; zero: never.
    std::chrono::seconds refresh{30};
};

// A resting line is looked at again at least this often, so that a signal or a vanished line is
// not left waiting.
inline constexpr std::chrono::seconds LongestRest{1};

// How long a line may rest after the engine's frame at `now`: until the picture may change, a
// line frame time while it moves, at most LongestRest.
std::chrono::nanoseconds RestAfter(const ShowEngine& engine, TimePoint now);

// Sends frames until `hooks.goOn` says stop or, with looping off, the show has finished (the
// dark frame that marks the end is not sent). Returns the status of the last frame sent, or
// Sent when none was.
SendStatus Play(ShowEngine& engine, FrameSink& sink, const PlayerHooks& hooks = {});

}  // namespace tvk::show
