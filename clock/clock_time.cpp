/*
 * Formats the time of day and places the clock's ticks on a fixed grid of the steady clock.
 */
#include "clock_time.h"

#include <algorithm>

namespace tvkclock {

QString PadTwoDigits(const QString& number) {
    return number.size() < 2 ? QStringLiteral("0") + number : number;
}

QString TimeText(int hours, int minutes, int seconds) {
    return PadTwoDigits(QString::number(hours)) + QLatin1Char(':') +
           PadTwoDigits(QString::number(minutes)) + QLatin1Char('.') +
           PadTwoDigits(QString::number(seconds));
}

std::chrono::steady_clock::time_point NextTickDeadline(
    std::chrono::steady_clock::time_point previous, std::chrono::steady_clock::time_point now,
    std::chrono::steady_clock::duration period) {
    const auto latest = std::max(previous, now).time_since_epoch();
    // Whole-number division drops the part period, and + 1 makes the result strictly later: 1130
    // ms and 1000 ms both give 1200.
    return std::chrono::steady_clock::time_point((latest / period + 1) * period);
}

}  // namespace tvkclock
