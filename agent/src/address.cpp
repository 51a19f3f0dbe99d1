/*
 * Splits and checks the short texts that name a host, a port or a board; these are plain functions
 * that share no state.
 */
#include "tvkagent/address.h"

#include <charconv>

namespace tvk {

std::optional<HostPort> ParseHostPort(std::string_view text) {
    // The last colon divides host from port, so "[::1]:8080" is cut before 8080 and the brackets
    // then come off, leaving the host "::1".
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    HostPort address{std::string(text.substr(0, colon)), 0};
    if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']') {
        address.host = address.host.substr(1, address.host.size() - 2);
    }
    const std::string_view digits = text.substr(colon + 1);
    // The number must use up all the digits: "80x" stops early and is refused, as is an empty
    // port.
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), address.port);
    if (error != std::errc() || end != digits.data() + digits.size() || address.port < 0 ||
        address.port > 65535) {
        return std::nullopt;
    }
    return address;
}

// Compares the text alone and resolves no name; an IPv6 host must come without brackets, as
// ParseHostPort leaves it.
bool IsLoopbackHost(std::string_view host) {
    return host == "localhost" || host == "::1" || host.starts_with("127.");
}

bool IsValidBoardId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (const char c : id) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) return false;
    }
    return true;
}

}  // namespace tvk
