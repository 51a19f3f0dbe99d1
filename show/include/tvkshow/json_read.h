#pragma once

// JSON from outside (a show file, an order, another board's state) read without trusting it:
// no exception leaves the reader, nesting deeper than any show needs is refused before the
// document is built (so nothing later recurses through it), numbers beyond a double are refused
// with their place, and every message is valid UTF-8 whatever the text held and quotes at most
// a short piece of it.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tvk/result.h"

namespace tvk {

// A show is a few levels deep; the deepest thing we read is a show inside an order.
inline constexpr int MaxJsonDepth = 32;

enum class JsonError {
    NotJson,  // not well-formed, nested too deeply, or a number beyond a double
};

// The document, or the failure's message: "line L, column C: what is wrong". When the document
// is an object, the failure's `field` is the member being read when reading stopped (at most 40
// characters of its name, on one line).
using JsonRead = Result<nlohmann::json, JsonError>;

JsonRead ReadJson(std::string_view text);

}  // namespace tvk
