/*
 * Checks and takes apart the addresses and names that reach the suite as text: HOST:PORT pairs,
 * host names, loopback hosts and the ids used as topic levels. The functions keep no state, and
 * text they refuse comes back as none or false, without a message. Address literals are left to
 * inet_pton, while names, ids and ports are checked here.
 */
#include "tvknet/address.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <algorithm>
#include <cstring>

#include "tvk/whole_number.h"

namespace tvk::net {

namespace {

// inet_pton takes only bare addresses, so "::1" passes and "[::1]" does not; callers strip the
// brackets first.
bool IsIpv6Literal(const std::string& text) {
    in6_addr address{};
    return inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

bool IsDnsLabel(std::string_view label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
        return false;
    }
    return std::ranges::all_of(
        label, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

}  // namespace

std::optional<HostPort> ParseHostPort(std::string_view text) {
    // The last colon splits host from port, since an IPv6 host has colons of its own: "[::1]:1883"
    // gives the host "::1" and port 1883.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    HostPort address{std::string(text.substr(0, colon)), 0};
    if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']') {
        address.host = address.host.substr(1, address.host.size() - 2);
    }
    const auto port = ParseWhole(text.substr(colon + 1), 0, 65535);
    if (!port) return std::nullopt;
    address.port = static_cast<int>(*port);
    return address;
}

bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost") return true;
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1 &&
           std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

bool IsValidTopicLevel(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (const char c : id) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) return false;
    }
    return true;
}

bool IsValidBoardId(std::string_view id) {
    // A board called "group" would make "tarvik/group/..." mean both its own topics and those of
    // the groups.
    return IsValidTopicLevel(id) && id != "group";
}

std::optional<std::string> NormalHostName(std::string_view text) {
    std::string name(text);
    // Lowercased first, because IsDnsLabel takes only lower case; "Example.COM" comes back as
    // "example.com".
    std::ranges::transform(name, name.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
        return IsIpv6Literal(name) ? std::optional(name) : std::nullopt;
    }
    if (IsIpv6Literal(name)) return name;
    if (name.empty() || name.size() > 253) return std::nullopt;
    for (std::string_view rest = name;;) {
        const auto dot = rest.find('.');
        // Without a dot left, substr(0, npos) is the whole rest, so the last label is checked
        // before the name is returned. An empty label fails, which refuses "a..b" and "a." alike.
        if (!IsDnsLabel(rest.substr(0, dot))) return std::nullopt;
        if (dot == std::string_view::npos) return name;
        rest = rest.substr(dot + 1);
    }
}

}  // namespace tvk::net
