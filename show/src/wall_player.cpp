/*
 * Sends one canvas to several boards together, with a thread for each sink, and plays a show
 * engine through them. Send cuts the canvas into slices, posts them under one mutex with a frame
 * number and a common deadline, then waits for the writers that were free. Each thread copies its
 * slice, sleeps until the deadline and writes with the mutex released. PlayWall skips canvases
 * that need no sending and forgets the last one whenever Send reports trouble, which forces
 * another attempt.
 */
#include "tvkshow/wall_player.h"

#include <algorithm>
#include <optional>

namespace tvk::show {

WallWriters::WallWriters(std::vector<std::unique_ptr<FrameSink>> sinks) {
    for (auto& sink : sinks) {
        auto writer = std::make_unique<Writer>();
        writer->sink = std::move(sink);
        writers_.push_back(std::move(writer));
    }
    for (std::size_t board = 0; board < writers_.size(); ++board) {
        Writer& writer = *writers_[board];
        // The thread keeps a reference to the heap object behind the pointer, so it doesn't depend
        // on where the vector stores its elements.
        writer.thread = std::thread([this, &writer, board] { Write(writer, board); });
    }
}

WallWriters::~WallWriters() {
    {
        // Setting the flag under the mutex keeps a writer from missing the wake-up between testing
        // its condition and falling asleep. The joins still wait for a sleep or write in progress.
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (auto& writer : writers_) writer->thread.join();
}

void WallWriters::Write(Writer& writer, std::size_t board) {
    std::unique_lock lock(mutex_);
    while (true) {
        // Frames posted during a write collapse into the newest: if 6 and 7 arrive while 5 is
        // being written, written becomes 5, posted is 7, and 6 is never sent.
        wake_.wait(lock, [&] { return ending_ || writer.posted > writer.written; });
        if (ending_) return;
        // Copies are needed because Send may replace slice, due and posted once the lock is
        // released.
        const DisplayFrame slice = writer.slice;
        const WallClock::time_point due = writer.due;
        const std::uint64_t number = writer.posted;
        writer.busy = true;
        lock.unlock();
        std::this_thread::sleep_until(due);
        if (started_) started_(board, due);
        const SendStatus status = writer.sink->Send(slice);
        lock.lock();
        writer.busy = false;
        writer.written = number;
        writer.status = status;
        done_.notify_all();
    }
}

SendStatus WallWriters::Send(const CanvasFrame& canvas, WallClock::time_point deadline,
                             std::chrono::nanoseconds patience) {
    std::unique_lock lock(mutex_);
    const std::uint64_t number = ++frames_;
    std::vector<Writer*> taking;  // the writers free to write this frame now
    bool someBusy = false;
    for (std::size_t board = 0; board < writers_.size(); ++board) {
        Writer& writer = *writers_[board];
        writer.slice = BoardSlice(canvas, board);
        writer.due = deadline;
        writer.posted = number;  // a busy writer takes the newest once free
        if (writer.busy) {
            someBusy = true;
        } else {
            taking.push_back(&writer);
        }
    }
    wake_.notify_all();
    if (taking.empty()) {
        // Every port is stalled: wait for one to come free rather than make frames for none.
        done_.wait_until(lock, deadline + patience);
        return SendStatus::Stalled;
    }
    done_.wait_until(lock, deadline + patience, [&] {
        return std::ranges::all_of(taking, [&](const Writer* w) { return w->written >= number; });
    });
    // One busy board rules out Sent, even if the free boards all took the frame.
    SendStatus status = someBusy ? SendStatus::Stalled : SendStatus::Sent;
    for (const Writer* writer : taking) {
        if (writer->written < number) {
            status = std::max(status, SendStatus::Stalled);
        } else if (writer->status == SendStatus::NoLine) {
            status = SendStatus::NoLine;
        } else if (writer->status == SendStatus::Stalled && status == SendStatus::Sent) {
            status = SendStatus::Stalled;
        }
    }
    return status;
}

void PlayWall(ShowEngine& engine, WallWriters& wall, const PlayerHooks& hooks) {
    std::optional<CanvasFrame> lastSent;
    TimePoint lastSentAt{};
    while (hooks.goOn()) {
        hooks.betweenFrames();
        const TimePoint now = hooks.clock();
        const CanvasFrame canvas = engine.NextCanvas(now);
        if (engine.Finished()) break;
        const bool due = !lastSent || canvas != *lastSent ||
                         (hooks.refresh.count() > 0 && now - lastSentAt >= hooks.refresh);
        if (!due) {
            TimePoint until = now + RestAfter(engine, now);
            // Rest no longer than the next refresh: last sent at 1000 ms with a refresh of 500 ms,
            // the loop wakes by 1500 ms.
            if (hooks.refresh.count() > 0) until = std::min(until, lastSentAt + hooks.refresh);
            hooks.rest(until);
            continue;
        }
        const WallClock::time_point start = WallClock::now();
        const SendStatus status = wall.Send(canvas, start + WallLead, 2 * LineFrameTime);
        if (status == SendStatus::Sent) {
            lastSent = canvas;
            lastSentAt = now;
            continue;
        }
        // A board that missed the frame gets the picture again with the next one; a line that
        // took nothing is tried again a frame's time later.
        lastSent.reset();
        const auto took = WallClock::now() - start;
        // Only the unused part of the frame time is rested, so an immediate failure can't spin the
        // loop.
        if (took < LineFrameTime) hooks.rest(now + (LineFrameTime - took));
    }
}

}  // namespace tvk::show
