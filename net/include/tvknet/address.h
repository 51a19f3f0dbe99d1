#pragma once

// Names the agent and its senders share: HOST:PORT addresses, board and group ids, and the host
// names the HTTP console answers to.

#include <optional>
#include <string>
#include <string_view>

namespace tvk::net {

struct HostPort {
    std::string host;
    int port = 0;
};

// "HOST:PORT" ("[::1]:PORT" for IPv6), the port 0 to 65535.
std::optional<HostPort> ParseHostPort(std::string_view text);

// Only an address that can be nothing but this machine: an IPv4 literal in 127.0.0.0/8, the IPv6
// loopback ::1, or the name "localhost". Any other name could resolve anywhere.
bool IsLoopbackHost(std::string_view host);

// One plain topic level: letters, digits, '-' and '_', at most 64 characters. A group id is one.
bool IsValidTopicLevel(std::string_view id);

// A board id is a topic level other than "group", whose topics tarvik/group/... are the groups'.
bool IsValidBoardId(std::string_view id);

// A host name as a browser sends it in the Host header without the port: a DNS name (labels of
// letters, digits and '-', joined by dots) or an IP address (IPv6 bare or in brackets). In lower
// case, IPv6 without its brackets; none when `text` is no such name.
std::optional<std::string> NormalHostName(std::string_view text);

}  // namespace tvk::net
