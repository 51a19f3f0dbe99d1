#pragma once

// Names the agent and its senders share: HOST:PORT addresses and board ids.

#include <optional>
#include <string>
#include <string_view>

namespace tvk {

struct HostPort {
    std::string host;
    int port = 0;
};

// "HOST:PORT" ("[::1]:PORT" for IPv6), the port 0 to 65535.
std::optional<HostPort> ParseHostPort(std::string_view text);

bool IsLoopbackHost(std::string_view host);

// A board or group id: letters, digits, '-' and '_', at most 64 characters, so that it is one
// plain topic level.
bool IsValidBoardId(std::string_view id);

}  // namespace tvk
