#pragma once

// Where the console can be opened from. A console on one address is reached there alone; one on
// every address (0.0.0.0, or :: for IPv6 as well) is reached by the machine's names and by each of
// its addresses, which is what the agent prints, publishes in its state and gives Home Assistant,
// never the "every address" it listens on, which no phone can open.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tvknet/address.h"

namespace tvk::agent {

// Whether `host` stands for every address of the machine: 0.0.0.0 or :: (in any spelling).
bool IsEveryAddress(std::string_view host);

// The names this machine is reached by, the one to show first: the name the Avahi daemon
// announces it by (`dnsSdName`, such as "shop.local", when DNS-SD runs), then its own host name
// and that name in .local, which multicast DNS resolves. Each once, in lower case.
std::vector<std::string> MachineHostNames(const std::optional<std::string>& dnsSdName);

// This machine's own addresses, as numbers, that another machine can reach: neither loopback nor
// link-local. IPv4 first; IPv6 too when `withIpv6`.
std::vector<std::string> MachineAddresses(bool withIpv6);

// http://HOST:PORT/ ([V6] in brackets).
std::string ConsoleUrl(std::string_view host, int port);

// The console's addresses, the one to show first: for a console on every address, the first of
// `names` and then each of `addresses` (IPv6 ones only when it listens on ::); otherwise the
// address it listens on.
std::vector<std::string> ConsoleAddresses(const net::HostPort& listening,
                                          const std::vector<std::string>& names,
                                          const std::vector<std::string>& addresses);

}  // namespace tvk::agent
