#pragma once

// The console announced on the local network by DNS-SD (multicast DNS), through the Avahi
// daemon: a phone's DNS-SD browser finds "Табло ID" as a web site, or opens
// http://HOSTNAME.local:PORT/ directly.

#include <memory>
#include <optional>
#include <string>

#include "tvk/result.h"

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiThreadedPoll;

namespace tvk::agent {

enum class DnsSdError { NoDaemon, Failed };

// The name the Avahi daemon announces this machine by ("shop.local"), or none when no daemon runs.
std::optional<std::string> DnsSdHostName();

class ConsoleAnnouncement {
  public:
    // Announces `_http._tcp` on `port` under `name`, with the TXT records path=/ and
    // board=`board`; withdrawn when the object goes.
    static Result<std::unique_ptr<ConsoleAnnouncement>, DnsSdError> Start(std::string name,
                                                                          int port,
                                                                          std::string board);
    ~ConsoleAnnouncement();
    ConsoleAnnouncement(const ConsoleAnnouncement&) = delete;
    ConsoleAnnouncement& operator=(const ConsoleAnnouncement&) = delete;

  private:
    ConsoleAnnouncement(std::string name, int port, std::string board);
    void ClientChanged(AvahiClient* client, int state);
    void GroupChanged(AvahiEntryGroup* group, int state);
    void Announce(AvahiClient* client);

    std::string name_;
    const int port_;
    const std::string board_;
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
};

}  // namespace tvk::agent
