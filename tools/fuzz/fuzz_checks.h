#pragma once

// What the fuzz targets for JSON from outside check of every answer.

#include <chrono>
#include <string>

#include "tvk/encoding.h"
#include "tvkshow/show.h"

namespace tvkfuzz {

inline void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// A refusal says something, in valid UTF-8, on one line, and quotes little of what it refused.
inline void CheckRefusal(const std::string& message) {
    Check(!message.empty());
    Check(tvk::IsValidUtf8(message));
    Check(message.find('\n') == std::string::npos);
    Check(message.size() <= 600);
}

inline bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Every number an accepted show holds lies in the range the reader promises; an item lasts at
// most `longest` (a day, or a week for a timed message).
inline void CheckShow(const tvk::show::Show& show,
                      std::chrono::nanoseconds longest = std::chrono::hours(24)) {
    using namespace std::chrono_literals;
    for (const tvk::show::Item& item : show.items) {
        Check(item.duration >= 50ms && item.duration <= longest);
        Check(item.period >= 50ms && item.period <= 24h);
        Check(item.speed >= tvk::show::MinSpeed && item.speed <= tvk::show::MaxSpeed);
        Check(item.repeat >= 1 && item.repeat <= 1'000'000);
        // A clock, and a text with values, are set in a face as they play; nothing else is.
        Check(item.clockFormat || item.live ? item.face != nullptr : item.face == nullptr);
        if (!item.clockFormat && !item.image.empty()) Check(item.image.data() != nullptr);
        Check(item.when.days <= 0x7F && item.when.days != 0);
        for (const auto& minute : {item.when.fromMinute, item.when.toMinute}) {
            if (minute) Check(*minute >= 0 && *minute < 24 * 60);
        }
        if (const auto& until = item.when.until) {
            constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            Check(until->month >= 1 && until->month <= 12 && until->day >= 1);
            const int last =
                until->month == 2 && IsLeapYear(until->year) ? 29 : days[until->month - 1];
            Check(until->day <= last);
            Check(until->hour < 24 && until->minute < 60 && until->second < 60);
        }
    }
}

}  // namespace tvkfuzz
