/*
 * Works out the names and addresses a browser can open the console by. When the console listens on
 * every address, that address itself cannot be opened, so the machine's names and its interface
 * addresses stand in for it; otherwise the listening host is the one answer. The order of the list
 * matters: the agent takes the first URL as its main console.
 */
#include "tvkagent/console_addresses.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform.h"

namespace tvk::agent {

namespace {

// Whatever is not AF_INET is read as IPv6 here and in the two functions below, so they must be
// given no other family.
bool IsLinkLocal(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
        return (ntohl(v4.s_addr) & 0xFFFF0000u) == 0xA9FE0000u;  // 169.254.0.0/16
    }
    const auto& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    return IN6_IS_ADDR_LINKLOCAL(&v6);
}

bool IsLoopback(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    const auto& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_V4MAPPED(&v6);
}

std::string NumericAddress(const sockaddr* address) {
    std::array<char, INET6_ADDRSTRLEN> text{};
    const void* bytes =
        address->sa_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    // An address that cannot be written gives an empty text, which MachineAddresses leaves out.
    if (!inet_ntop(address->sa_family, bytes, text.data(), text.size())) return {};
    return text.data();
}

std::string Lower(std::string text) {
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

bool IsEveryAddress(std::string_view host) {
    // inet_pton needs a terminated string, which a view does not promise.
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return v4.s_addr == INADDR_ANY;
    in6_addr v6{};
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_UNSPECIFIED(&v6);
}

// Names come lowercased and without repeats, the DNS-SD one first, since ConsoleAddresses uses
// only the front. A system name "Sign1.lan" adds "sign1.lan" and "sign1.local".
std::vector<std::string> MachineHostNames(const std::optional<std::string>& dnsSdName) {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (!name.empty() && std::ranges::find(names, Lower(name)) == names.end()) {
            names.push_back(Lower(name));
        }
    };
    if (dnsSdName) add(*dnsSdName);
    std::array<char, 256> own{};
    // One byte is held back so that the text stays terminated even if a long name is cut.
    if (gethostname(own.data(), own.size() - 1) == 0 && own[0] != '\0') {
        const std::string name = own.data();
        add(name);
        // The name alone, as multicast DNS gives it, when the system's is a longer one.
        add(name.substr(0, name.find('.')) + ".local");
    }
    return names;
}

std::vector<std::string> MachineAddresses(bool withIpv6) {
    std::vector<std::string> v4;
    std::vector<std::string> v6;
    for (const sockaddr_storage& held : platform::InterfaceAddresses()) {
        const auto* address = reinterpret_cast<const sockaddr*>(&held);
        if (IsLoopback(address) || IsLinkLocal(address)) continue;
        auto& into = address->sa_family == AF_INET ? v4 : v6;
        const std::string text = NumericAddress(address);
        if (!text.empty() && std::ranges::find(into, text) == into.end()) into.push_back(text);
    }
    // IPv4 addresses come before IPv6 ones, whatever order the interfaces were listed in.
    if (withIpv6) v4.insert(v4.end(), v6.begin(), v6.end());
    return v4;
}

std::string ConsoleUrl(std::string_view host, int port) {
    const bool bracket = host.find(':') != std::string_view::npos;
    const std::string shown = bracket ? "[" + std::string(host) + "]" : std::string(host);
    return "http://" + shown + ":" + std::to_string(port) + "/";
}

std::vector<std::string> ConsoleAddresses(const net::HostPort& listening,
                                          const std::vector<std::string>& names,
                                          const std::vector<std::string>& addresses) {
    if (!IsEveryAddress(listening.host)) return {ConsoleUrl(listening.host, listening.port)};
    const bool withIpv6 = listening.host.find(':') != std::string::npos;
    std::vector<std::string> urls;
    if (!names.empty()) urls.push_back(ConsoleUrl(names.front(), listening.port));
    for (const std::string& address : addresses) {
        if (withIpv6 || address.find(':') == std::string::npos) {
            urls.push_back(ConsoleUrl(address, listening.port));
        }
    }
    // A machine with neither a name nor an address beyond the loopback.
    if (urls.empty()) urls.push_back(ConsoleUrl(withIpv6 ? "::1" : "127.0.0.1", listening.port));
    return urls;
}

}  // namespace tvk::agent
