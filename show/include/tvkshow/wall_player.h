#pragma once

// Playing a show over a wall of boards side by side on one PC: one sink (port) per board, in
// place order, each with a writer on its own thread. Every slice of a canvas frame is handed to
// the writers at once and each starts writing it at the same deadline, so the boards change
// together; a writer still busy with an earlier frame (a stalled port) takes the newest frame
// once it is free and holds nobody up meanwhile.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tvk/frame_sink.h"
#include "tvkshow/engine.h"
#include "tvkshow/player.h"

namespace tvk::show {

// The writers' deadlines are on the steady clock.
using WallClock = std::chrono::steady_clock;

// How long after a frame is made its slices start: time for every writer to be woken.
inline constexpr std::chrono::milliseconds WallLead{3};

class WallWriters {
  public:
    explicit WallWriters(std::vector<std::unique_ptr<FrameSink>> sinks);
    ~WallWriters();
    WallWriters(const WallWriters&) = delete;
    WallWriters& operator=(const WallWriters&) = delete;

    std::size_t Boards() const { return writers_.size(); }

    // Hands each board its slice of `canvas`, to be written at `deadline`. Returns once every
    // writer that was free has written it (or `patience` has passed), with what those writes
    // gave: Stalled when one stalled or a writer was still busy, NoLine when a port has gone.
    SendStatus Send(const CanvasFrame& canvas, WallClock::time_point deadline,
                    std::chrono::nanoseconds patience = std::chrono::seconds(1));

    // Told, on the writer's thread, when board `board` starts writing a slice (before the first
    // byte goes) and the deadline it was due at; for measuring the spread.
    using Started = std::function<void(std::size_t board, WallClock::time_point due)>;
    void OnStart(Started started) { started_ = std::move(started); }

  private:
    struct Writer {
        std::unique_ptr<FrameSink> sink;
        DisplayFrame slice{};
        WallClock::time_point due{};
        std::uint64_t posted = 0;   // the number of the slice waiting, 0: none
        std::uint64_t written = 0;  // the number of the slice written last
        SendStatus status = SendStatus::Sent;
        bool busy = false;
        std::thread thread;
    };

    void Write(Writer& writer, std::size_t board);

    std::mutex mutex_;
    std::condition_variable wake_;  // a slice posted, or the end
    std::condition_variable done_;  // a slice written
    std::vector<std::unique_ptr<Writer>> writers_;
    std::uint64_t frames_ = 0;
    bool ending_ = false;
    Started started_;
};

// Plays `engine` over the wall until `hooks.goOn` says stop or the show has finished, as Play does
// on one board (player.h; `sent` and `lineLook` aside): a canvas frame goes out when it differs
// from the last one sent or `refresh` has passed, paced by the slowest free port; a stalled port
// is waited for no longer than two frames' time.
void PlayWall(ShowEngine& engine, WallWriters& wall, const PlayerHooks& hooks = {});

}  // namespace tvk::show
