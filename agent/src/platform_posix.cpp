/*
 * Makes the agent's system calls on POSIX: waiting on, sending to and shutting sockets, listing
 * interface addresses, writing and replacing files, and lowering a thread's priority. Most
 * functions are thin wrappers that leave errno to the caller, so WouldWait has to be asked right
 * after a failed SendSome, before another call changes errno. ReplaceFile syncs only the folder;
 * the new file's own contents need SyncToDisk before it.
 */
#include "platform.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

namespace tvk::agent::platform {

void IgnoreClosedConnections() {
    std::signal(SIGPIPE, SIG_IGN);
}

int AwaitSocket(socket_t socket, bool write, int milliseconds) {
    pollfd wanted{socket, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    const int ready = poll(&wanted, 1, milliseconds);
    if (ready < 0 && errno == EINTR) return 0;
    // A hang-up or socket error also counts as ready, 1; the caller's next read or write then
    // meets it.
    return ready;
}

long SendSome(socket_t socket, const char* bytes, std::size_t size) {
    // MSG_DONTWAIT makes this one call return at once even when the socket itself blocks.
    return send(socket, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool WouldWait() {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

void ShutdownSending(socket_t socket) {
    shutdown(socket, SHUT_WR);
}

void ShutdownBothWays(socket_t socket) {
    shutdown(socket, SHUT_RDWR);
}

void CloseSocket(socket_t socket) {
    shutdown(socket, SHUT_RDWR);
    close(socket);
}

std::vector<sockaddr_storage> InterfaceAddresses() {
    ifaddrs* found = nullptr;
    if (getifaddrs(&found) != 0) return {};
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> list(found, freeifaddrs);
    std::vector<sockaddr_storage> addresses;
    for (const ifaddrs* at = list.get(); at; at = at->ifa_next) {
        const sockaddr* address = at->ifa_addr;
        // An interface without an address has a null ifa_addr, and others carry link-layer
        // addresses.
        if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6)) continue;
        sockaddr_storage held{};
        // Copies only the family's own size, as the list's entry may be shorter than a
        // sockaddr_storage; the rest stays zero.
        std::memcpy(&held, address,
                    address->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
        addresses.push_back(held);
    }
    return addresses;
}

void ReuseAddressOnly(socket_t socket) {
    // The library's default also sets SO_REUSEPORT, which would let a second agent listen on
    // the same port and take half the requests.
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

int CreateFileForWriting(const std::filesystem::path& path) {
    // O_NOFOLLOW makes the open fail when the name is a symbolic link. The mode 0600 counts only
    // for a file created here.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
}

long WriteSome(int fd, const char* bytes, std::size_t size) {
    return write(fd, bytes, size);
}

int SyncToDisk(int fd) {
    return fsync(fd);
}

int CloseFile(int fd) {
    return close(fd);
}

int ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                const std::function<int(int fd)>& sync) {
    if (rename(from.c_str(), to.c_str()) != 0) return -1;
    // The rename itself is on the disk only once the folder is.
    const int folder = open(to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened, so from here on -1 means it may not be on the disk yet, not
    // that the old file is still in place.
    if (folder < 0) return -1;
    const int synced = sync(folder);
    // Kept because close may overwrite the errno that sync left for the caller.
    const int reason = errno;
    close(folder);
    errno = reason;
    return synced;
}

void RemoveFile(const std::filesystem::path& path) {
    unlink(path.c_str());
}

std::optional<int> ServiceCommand(const std::vector<std::string_view>&, const AgentMain&) {
    return std::nullopt;
}

void YieldToEveryone() {
#ifdef __linux__
    // On Linux a thread id given to PRIO_PROCESS changes that thread alone; 19 is the weakest nice
    // value.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
#endif
}

}  // namespace tvk::agent::platform
