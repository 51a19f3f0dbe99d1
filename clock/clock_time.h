#pragma once

// The clock's time text and the timing of its ticks.

#include <QString>
#include <chrono>

namespace tvkclock {

// The clock ticks five times a second.
inline constexpr std::chrono::milliseconds TickPeriod{200};

// Puts a "0" in front of a text shorter than two characters: "7" -> "07", "12" -> "12".
QString PadTwoDigits(const QString& number);

// The time of day as the clock shows it, HH:MM.SS: 9:05:03 -> "09:05.03".
QString TimeText(int hours, int minutes, int seconds);

// When the tick after one due at `previous` should run, given that it is `now`: the first
// multiple of `period` on the steady clock that lies after both. Ticks keep to that grid however
// late one of them ran, and a timer that fires a little early cannot run the same tick twice.
std::chrono::steady_clock::time_point NextTickDeadline(
    std::chrono::steady_clock::time_point previous, std::chrono::steady_clock::time_point now,
    std::chrono::steady_clock::duration period = TickPeriod);

}  // namespace tvkclock
