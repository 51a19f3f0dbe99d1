/*
 * Announces the console as an HTTP service over DNS-SD through the Avahi daemon, and asks that
 * daemon for the host's name. Start makes the poll, then the client, then runs the poll's thread;
 * from there the daemon's state drives everything, as a running client leads to Announce and a
 * name collision leads to a new name and another Announce. The callbacks share the name and the
 * entry group without a lock: they run in the starting thread until the poll starts, and on the
 * poll's thread afterwards.
 */
#include "tvkagent/dns_sd.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/thread-watch.h>

#include <cstdint>
#include <cstdio>

namespace tvk::agent {

std::optional<std::string> DnsSdHostName() {
    // Declared before the client so that it is destroyed after it: the client uses this poll until
    // it is freed.
    const std::unique_ptr<AvahiSimplePoll, decltype(&avahi_simple_poll_free)> poll(
        avahi_simple_poll_new(), avahi_simple_poll_free);
    if (!poll) return std::nullopt;
    int error = 0;
    const AvahiClientCallback ignored = [](AvahiClient*, AvahiClientState, void*) {};
    const std::unique_ptr<AvahiClient, decltype(&avahi_client_free)> client(
        avahi_client_new(avahi_simple_poll_get(poll.get()), AvahiClientFlags(0), ignored, nullptr,
                         &error),
        avahi_client_free);
    if (!client) return std::nullopt;
    // Asked of the daemon there and then: no poll needs to run for it.
    const char* name = avahi_client_get_host_name_fqdn(client.get());
    if (!name) return std::nullopt;
    // Copied because the text belongs to the client, which is freed on return.
    return std::string(name);
}

ConsoleAnnouncement::ConsoleAnnouncement(std::string name, int port, std::string board)
    : name_(std::move(name)), port_(port), board_(std::move(board)) {}

Result<std::unique_ptr<ConsoleAnnouncement>, DnsSdError> ConsoleAnnouncement::Start(
    std::string name, int port, std::string board) {
    // Owned from here on, so that each early return below runs the destructor, which frees
    // whatever was made so far.
    std::unique_ptr<ConsoleAnnouncement> announcement(
        new ConsoleAnnouncement(std::move(name), port, std::move(board)));
    announcement->poll_ = avahi_threaded_poll_new();
    if (!announcement->poll_) return Failure<DnsSdError>{DnsSdError::Failed, "out of memory"};
    int error = 0;
    // The client calls back at once, in this thread, while the poll does not run yet.
    const AvahiClientCallback changed = [](AvahiClient* client, AvahiClientState state,
                                           void* self) {
        static_cast<ConsoleAnnouncement*>(self)->ClientChanged(client, state);
    };
    // The callback may run before client_ is assigned, which is why ClientChanged works with the
    // client it is handed and not with the member.
    announcement->client_ =
        avahi_client_new(avahi_threaded_poll_get(announcement->poll_), AvahiClientFlags(0), changed,
                         announcement.get(), &error);
    if (!announcement->client_) {
        return Failure<DnsSdError>{
            error == AVAHI_ERR_NO_DAEMON ? DnsSdError::NoDaemon : DnsSdError::Failed,
            avahi_strerror(error)};
    }
    if (avahi_threaded_poll_start(announcement->poll_) < 0) {
        return Failure<DnsSdError>{DnsSdError::Failed, "the DNS-SD thread cannot start"};
    }
    return announcement;
}

ConsoleAnnouncement::~ConsoleAnnouncement() {
    // Stopped first, so that no callback runs on the poll's thread while the client is freed; the
    // poll itself goes last, since the client still uses it.
    if (poll_) avahi_threaded_poll_stop(poll_);
    if (client_) avahi_client_free(client_);  // with the entry group: the service is withdrawn
    if (poll_) avahi_threaded_poll_free(poll_);
}

void ConsoleAnnouncement::ClientChanged(AvahiClient* client, int state) {
    switch (static_cast<AvahiClientState>(state)) {
        case AVAHI_CLIENT_S_RUNNING:
            Announce(client);
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The host's own name is being settled; announce again once it runs.
            if (group_) avahi_entry_group_reset(group_);
            break;
        case AVAHI_CLIENT_FAILURE:
            std::fprintf(stderr, "tvkd: DNS-SD: %s\n", avahi_strerror(avahi_client_errno(client)));
            break;
        case AVAHI_CLIENT_CONNECTING:
            break;
    }
}

void ConsoleAnnouncement::GroupChanged(AvahiEntryGroup* group, int state) {
    if (static_cast<AvahiEntryGroupState>(state) == AVAHI_ENTRY_GROUP_COLLISION) {
        // Another service has the name: take "NAME #2" and so on, as DNS-SD does.
        char* other = avahi_alternative_service_name(name_.c_str());
        // Kept as the new name, so that a further collision counts on from it: "NAME #2" becomes
        // "NAME #3".
        name_ = other;
        avahi_free(other);
        // Empties the group, without which Announce would find the old entry in it and return at
        // once.
        avahi_entry_group_reset(group);
        Announce(avahi_entry_group_get_client(group));
    }
}

void ConsoleAnnouncement::Announce(AvahiClient* client) {
    // The group is made once and then reused: a collision or a new registration only resets it.
    if (!group_) {
        const AvahiEntryGroupCallback changed = [](AvahiEntryGroup* group,
                                                   AvahiEntryGroupState state, void* self) {
            static_cast<ConsoleAnnouncement*>(self)->GroupChanged(group, state);
        };
        group_ = avahi_entry_group_new(client, changed, this);
        if (!group_) return;
    }
    // A group that already holds the service is left as it is, so running again without a reset in
    // between does not add it twice.
    if (!avahi_entry_group_is_empty(group_)) return;
    const std::string boardRecord = "board=" + board_;
    const int added = avahi_entry_group_add_service(
        group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name_.c_str(),
        "_http._tcp", nullptr, nullptr, static_cast<std::uint16_t>(port_), "path=/",
        boardRecord.c_str(), nullptr);
    // Adding only fills the group; the commit is what publishes it, and it is not tried when
    // adding failed.
    if (added < 0 || avahi_entry_group_commit(group_) < 0) {
        std::fprintf(stderr, "tvkd: DNS-SD: %s\n", avahi_strerror(avahi_client_errno(client)));
    }
}

}  // namespace tvk::agent
