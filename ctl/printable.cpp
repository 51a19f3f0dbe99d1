/*
 * Makes the text valid UTF-8 first, so that leaving out continuation bytes counts whole
 * characters.
 */
#include "printable.h"

#include "tvk/encoding.h"

namespace tvkctl {

std::string Printable(std::string_view text, std::size_t most) {
    const std::string valid = tvk::ValidUtf8(text);
    std::string shown;
    std::size_t characters = 0;
    for (const char c : valid) {
        const auto byte = static_cast<unsigned char>(c);
        // With `most` 3, "abcd" gives "abc…" while "abc" stays whole.
        if ((byte & 0xC0) != 0x80 && characters++ == most) return shown + "\u2026";
        shown += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return shown;
}

}  // namespace tvkctl
