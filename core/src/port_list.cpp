/*
 * Orders port names so that the numbers inside them compare by value, walking both names at once
 * and taking each digit run whole.
 */
#include "tvk/port_list.h"

#include <cstddef>

namespace tvk {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The run of digits from `at` without its leading zeros; `at` moves past the run.
std::string_view DigitRun(std::string_view text, std::size_t& at) {
    while (at < text.size() && text[at] == '0') ++at;
    const std::size_t first = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return text.substr(first, at - first);
}

}  // namespace

bool PortNameLess(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::string_view x = DigitRun(a, i);
            const std::string_view y = DigitRun(b, j);
            // With leading zeros gone, the longer run is the larger number: ttyS9 comes before
            // ttyS10, and no run is too long to compare.
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name has run out; the one with less left goes first.
    return a.size() - i < b.size() - j;
}

}  // namespace tvk
