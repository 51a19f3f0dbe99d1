#pragma once

// Keeps time with the serial wire: when the bytes handed to the driver so far will have left the
// line at a given baud rate. Each byte takes 10 bit times (start bit, 8 data bits, stop bit).

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tvk {

class LineClock {
  public:
    using Clock = std::chrono::steady_clock;

    LineClock() = default;  // a line with no rate: it is always free
    explicit LineClock(int baudRate) : baudRate_(baudRate) {}

    // A byte handed over this soon after the line went free still follows straight on: the
    // sender's own wake-up delay is not counted as the wire standing idle, so a steady sender
    // keeps the full line rate on a busy machine.
    static constexpr std::chrono::milliseconds FollowOnWindow{10};

    // Notes one byte handed to the driver at `now`. A byte that finds the line idle for longer
    // than FollowOnWindow starts a new run at `now`, so a pause never leaves a backlog behind it.
    void ByteSent(Clock::time_point now) { BytesSent(1, now); }
    void BytesSent(std::int64_t count, Clock::time_point now);

    // When every byte noted so far will have gone out on the wire.
    Clock::time_point FreeAt() const;

    // How long the wire takes to carry `bytes` bytes; zero for a line with no rate.
    Clock::duration WireTime(std::int64_t bytes) const;

  private:
    int baudRate_ = 0;
    Clock::time_point runStart_{};
    std::int64_t runBytes_ = 0;
};

}  // namespace tvk
