#pragma once

// Cuts the byte stream from the serial line into frames, the way the board does: 180 bytes
// counted from the first byte, and a silence longer than the gap abandons an unfinished frame so
// that the next byte starts a new one.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tvk/display.h"

namespace tvksim {

using Clock = std::chrono::steady_clock;

struct StreamStats {
    std::int64_t bytes = 0;
    std::int64_t frames = 0;
    std::int64_t droppedPartials = 0;  // unfinished frames abandoned after a silence
};

class FrameCutter {
  public:
    explicit FrameCutter(Clock::duration gap) : gap_(gap) {}

    // Takes bytes that arrived together at `arrivedAt` and returns the frames they complete.
    std::vector<tvk::DisplayFrame> Take(std::span<const tvk::ColumnByte> bytes,
                                        Clock::time_point arrivedAt);

    // Abandons an unfinished frame once the line has been silent for longer than the gap, so
    // that the stats show it without waiting for the next byte.
    void NoteTime(Clock::time_point now);

    // Tells the cutter that bytes have been waiting on the line until `now`: they were read
    // late, not sent late, so no silence has passed however long the reader was held up.
    void NoteBytesWaiting(Clock::time_point now) { lastByteAt_ = now; }

    const StreamStats& Stats() const { return stats_; }
    std::size_t PendingBytes() const { return filled_; }

  private:
    Clock::duration gap_;
    tvk::DisplayFrame partial_{};
    std::size_t filled_ = 0;
    Clock::time_point lastByteAt_{};
    StreamStats stats_;
};

}  // namespace tvksim
