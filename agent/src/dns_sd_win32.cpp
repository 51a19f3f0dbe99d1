#include "tvkagent/dns_sd.h"

// Windows announces services through its own DNS-SD API (DnsServiceRegister) only from
// Windows 10 on, and Wine does not provide it, so that nothing here could be tested: the console
// is not announced there, and --mdns says so.

namespace tvk::agent {

std::optional<std::string> DnsSdHostName() {
    return std::nullopt;
}

Result<std::unique_ptr<ConsoleAnnouncement>, DnsSdError> ConsoleAnnouncement::Start(std::string,
                                                                                    int,
                                                                                    std::string) {
    return Failure<DnsSdError>{DnsSdError::Failed,
                               "announcing the console is not available on Windows (--mdns off "
                               "says nothing of it)"};
}

ConsoleAnnouncement::~ConsoleAnnouncement() = default;

}  // namespace tvk::agent
