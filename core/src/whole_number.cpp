/*
 * Reads a whole decimal number within inclusive bounds; from_chars must consume every character,
 * so empty text, spaces, a leading plus, trailing characters and overflow give none.
 */
#include "tvk/whole_number.h"

#include <charconv>

namespace tvk {

std::optional<long long> ParseWhole(std::string_view text, long long min, long long max) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (value < min || value > max) return std::nullopt;
    return value;
}

}  // namespace tvk
