#pragma once

// Where frames go. A serial port is one sink; a recording sink keeps frames in memory for tests
// and benchmarks; programs that make frames (windows, the show player, the agent) write to
// whichever they are given and never know which it is.

#include <chrono>
#include <functional>
#include <vector>

#include "tvk/display.h"

namespace tvk {

// What became of one frame handed to a sink.
enum class SendStatus {
    Sent,     // handed over whole
    Stalled,  // the line takes nothing just now: the frame went only in part (its rest goes
              // first once the line moves) or not at all
    NoLine,   // not sent: nothing to send to (no port open, or the device has gone)
};

class FrameSink {
  public:
    virtual ~FrameSink() = default;

    // Sends one frame and returns once it is gone; a sink that stands for a real line returns
    // only after the frame's wire time, which is what paces everyone who sends.
    virtual SendStatus Send(const DisplayFrame& frame) = 0;

    // Whether a frame sent now would find a line. A sink whose line comes and goes (a port that is
    // opened again after its device was unplugged) looks here; the others always have one.
    virtual bool HasLine() { return true; }
};

// Keeps every frame with the time it arrived; sends nothing and never waits.
class RecordingSink : public FrameSink {
  public:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        DisplayFrame frame;
        Clock::time_point at;
    };

    RecordingSink() = default;
    // Takes arrival times from `clock` instead of the steady clock (tests that fake time).
    explicit RecordingSink(std::function<Clock::time_point()> clock) : clock_(std::move(clock)) {}

    SendStatus Send(const DisplayFrame& frame) override {
        entries_.push_back({frame, clock_ ? clock_() : Clock::now()});
        return SendStatus::Sent;
    }

    const std::vector<Entry>& Entries() const { return entries_; }
    std::vector<DisplayFrame> Frames() const {
        std::vector<DisplayFrame> frames;
        frames.reserve(entries_.size());
        for (const Entry& entry : entries_) frames.push_back(entry.frame);
        return frames;
    }
    void Clear() { entries_.clear(); }

  private:
    std::function<Clock::time_point()> clock_;
    std::vector<Entry> entries_;
};

}  // namespace tvk
