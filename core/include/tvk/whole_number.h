#pragma once

// A whole number typed by a person or read from a file: decimal digits with an optional '-',
// nothing before or after them (no '+', no spaces), within a range the caller gives.

#include <optional>
#include <string_view>

namespace tvk {

// The number `text` writes, when it is from `min` to `max`; none for any other text, and for a
// number beyond the range or beyond a long long.
std::optional<long long> ParseWhole(std::string_view text, long long min, long long max);

}  // namespace tvk
