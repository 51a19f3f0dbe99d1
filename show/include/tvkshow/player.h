#pragma once

// The frame loop of every program that plays to a board (the player, the agent): frames from a
// source sent to a sink. The board keeps the last frame it was sent, so a frame goes out only
// when it differs from the last one sent, or when `refresh` has passed since (for a board
// switched off and on); a running line thus goes back to back, paced by the sink (a port returns
// once a frame has left the line), a clock once a second, a still picture once. In between the
// loop rests until the picture may change (the source says when), looking again at least once a
// second; a stalled line is tried again a frame's time later.
//
// The loop runs on the caller's thread, and the source is touched only from it: whatever else
// changes the source (orders, values, a reloaded show) does so in `betweenFrames`.

#include <chrono>
#include <functional>
#include <thread>

#include "tvk/frame_sink.h"
#include "tvkshow/engine.h"

namespace tvk::show {

struct PlayerHooks {
    // The time for the next frame; asked once per frame. The loop knows no other clock: `rest`
    // is told times of this one.
    std::function<TimePoint()> clock = [] { return std::chrono::system_clock::now(); };
    // Asked before every frame; false ends the loop. The place to look at signals.
    std::function<bool()> goOn = [] { return true; };
    // Called before every frame once `goOn` has said go on: the place to change the source.
    std::function<void()> betweenFrames = [] {};
    // Waits while the picture stands still, until the given time (or until something comes for
    // `betweenFrames`, if the caller wishes).
    std::function<void(TimePoint)> rest = [](TimePoint until) {
        std::this_thread::sleep_until(until);
    };
    // Told of each frame that went whole to the sink, and the time it was made for.
    std::function<void(const DisplayFrame&, TimePoint)> sent = [](const DisplayFrame&, TimePoint) {
    };
    // A picture that stands still is sent again after this long; zero: never.
    std::chrono::seconds refresh{30};
    // While the sink has no line: zero ends the loop; else the loop rests this long and asks again
    // (the source is asked for no frames meanwhile). A line that comes back gets its frame anew.
    std::chrono::milliseconds lineLook{0};
};

// A resting line is looked at again at least this often, so that a signal or a vanished line is
// not left waiting.
inline constexpr std::chrono::seconds LongestRest{1};

// How long a line may rest after the source's frame at `now`: until the picture may change, a
// line frame time while it moves, at most LongestRest.
std::chrono::nanoseconds RestAfter(const FrameSource& source, TimePoint now);

// Sends frames until `hooks.goOn` says stop, the source has finished (the frame of that moment,
// the engine's dark end of a show played once, is not sent), or the sink has no line and
// `hooks.lineLook` is zero. Returns the status of the last frame sent (NoLine when the line was
// found gone), or Sent when none was.
SendStatus Play(FrameSource& source, FrameSink& sink, const PlayerHooks& hooks = {});

}  // namespace tvk::show
