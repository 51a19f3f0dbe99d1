#pragma once

// How long a picture that stands still waits before it is sent again, for a board switched off
// and on: tvkplay's --refresh and tvkd's refresh setting read it by the same rule.

#include <chrono>
#include <optional>
#include <string_view>

#include "tvk/whole_number.h"

namespace tvk::show {

inline constexpr std::chrono::seconds DefaultRefresh{30};
inline constexpr std::chrono::seconds LongestRefresh{86400};
// What a refresh must be, for a refusal's message.
inline constexpr const char* RefreshRule = "a whole number of seconds from 0 (never) to 86400";

// The refresh `text` gives by the rule (0: never); none for any other text.
inline std::optional<std::chrono::seconds> ReadRefresh(std::string_view text) {
    const auto seconds = ParseWhole(text, 0, LongestRefresh.count());
    if (!seconds) return std::nullopt;
    return std::chrono::seconds(*seconds);
}

}  // namespace tvk::show
