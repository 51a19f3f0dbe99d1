#pragma once

// What tvkctl prints of what others sent: a board's state or an agent's answer may come from any
// client of the broker, so nothing of it may move the terminal's cursor, colour it or retitle
// it, nor fill the screen.

#include <cstddef>
#include <string>
#include <string_view>

namespace tvkctl {

// At most `most` characters of `text` as valid UTF-8, control characters as "?", and "…" after
// a text that was cut.
std::string Printable(std::string_view text, std::size_t most);

}  // namespace tvkctl
