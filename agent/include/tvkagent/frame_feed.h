#pragma once

// The frames the board shows, handed from the frame loop to any number of watchers (the HTTP
// console's event streams). Watchers that fall behind skip to the newest frame.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "tvk/display.h"

namespace tvk::agent {

class FrameFeed {
  public:
    void Publish(const DisplayFrame& frame) {
        {
            std::lock_guard lock(mutex_);
            frame_ = frame;
            ++number_;
        }
        changed_.notify_all();
    }

    // Waits up to `patience` for a frame after number `seen`; true with `frame` and `seen` set
    // when one came. False at once once the feed is closed.
    bool Next(std::uint64_t& seen, DisplayFrame& frame, std::chrono::milliseconds patience) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, patience, [&] { return closed_ || number_ > seen; });
        if (closed_ || number_ <= seen) return false;
        seen = number_;
        frame = frame_;
        return true;
    }

    std::uint64_t Latest() const {
        std::lock_guard lock(mutex_);
        return number_;
    }

    void Close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }

    bool Closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    DisplayFrame frame_{};
    std::uint64_t number_ = 0;
    bool closed_ = false;
};

}  // namespace tvk::agent
