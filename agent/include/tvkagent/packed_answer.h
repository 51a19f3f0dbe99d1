#pragma once

// How the console's answers are packed. The library packs any text answer by itself, with brotli
// whenever the client takes it (every Chromium does), at its slowest setting: a 200 KB preview
// then costs the agent a third of a second of processor time, where gzip costs a few
// milliseconds. So the console packs its answers itself: gzip for answers of PackFromBytes or
// more when the client takes gzip, nothing for smaller ones, never brotli.

#include <httplib.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tvk::agent {

inline constexpr std::size_t PackFromBytes = 1024;

// Whether the Accept-Encoding header `header` takes gzip (named, or `*`, without q=0).
bool TakesGzip(std::string_view header);

// `bytes` packed as a gzip stream at the default level.
std::string Gzip(std::string_view bytes);

// Answers `body` of media type `type` to `request`, packed as said above; the library adds no
// packing of its own.
void SetPackedContent(const httplib::Request& request, httplib::Response& response,
                      std::string body, const char* type);

}  // namespace tvk::agent
