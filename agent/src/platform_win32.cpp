#include "platform.h"

// httplib.h has brought <winsock2.h> and <windows.h> in.
#include <fcntl.h>
#include <io.h>
#include <iphlpapi.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace tvk::agent::platform {

namespace {

// errno for the thread's last Windows error, for the callers' messages.
int SetErrnoFromWindows() {
    switch (GetLastError()) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            errno = EACCES;
            break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            errno = ENOENT;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        default:
            errno = EIO;
    }
    return -1;
}

}  // namespace

// Windows has no SIGPIPE: a write to a closed connection only fails.
void IgnoreClosedConnections() {}

int AwaitSocket(socket_t socket, bool write, int milliseconds) {
    WSAPOLLFD wanted{socket, static_cast<short>(write ? POLLWRNORM : POLLRDNORM), 0};
    const int ready = WSAPoll(&wanted, 1, milliseconds);
    return ready == SOCKET_ERROR ? -1 : ready;
}

long SendSome(socket_t socket, const char* bytes, std::size_t size) {
    // The socket blocks, but the caller has just seen it writable: what it takes at once.
    const int put = send(socket, bytes, static_cast<int>(size), 0);
    return put == SOCKET_ERROR ? -1 : put;
}

bool WouldWait() {
    const int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

void ShutdownSending(socket_t socket) {
    shutdown(socket, SD_SEND);
}

void ShutdownBothWays(socket_t socket) {
    shutdown(socket, SD_BOTH);
}

void CloseSocket(socket_t socket) {
    shutdown(socket, SD_BOTH);
    closesocket(socket);
}

std::vector<sockaddr_storage> InterfaceAddresses() {
    // The size GetAdaptersAddresses asks for grows with the adapters; it says how much it needs.
    ULONG size = 16 * 1024;
    std::vector<std::byte> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int tries = 0; tries < 3 && result == ERROR_BUFFER_OVERFLOW; ++tries) {
        buffer.resize(size);
        result = GetAdaptersAddresses(
            AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) return {};
    std::vector<sockaddr_storage> addresses;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp) continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const SOCKET_ADDRESS& address = unicast->Address;
            const int family = address.lpSockaddr->sa_family;
            if (family != AF_INET && family != AF_INET6) continue;
            sockaddr_storage held{};
            std::memcpy(&held, address.lpSockaddr,
                        std::min<std::size_t>(address.iSockaddrLength, sizeof held));
            addresses.push_back(held);
        }
    }
    return addresses;
}

void ReuseAddressOnly(socket_t socket) {
    // SO_REUSEADDR on Windows would let another program take the port from under the agent;
    // Windows frees a closed listener's port at once without it.
    const BOOL yes = TRUE;
    setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

int CreateFileForWriting(const std::filesystem::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

long WriteSome(int fd, const char* bytes, std::size_t size) {
    constexpr std::size_t Most = 1 << 30;
    return _write(fd, bytes, static_cast<unsigned>(size < Most ? size : Most));
}

int SyncToDisk(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    return FlushFileBuffers(handle) ? 0 : SetErrnoFromWindows();
}

int CloseFile(int fd) {
    return _close(fd);
}

int ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                const std::function<int(int fd)>&) {
    // A folder cannot be flushed on Windows: the write-through rename is on the disk when it
    // returns.
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return SetErrnoFromWindows();
    }
    return 0;
}

void RemoveFile(const std::filesystem::path& path) {
    DeleteFileW(path.c_str());
}

void YieldToEveryone() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
}

}  // namespace tvk::agent::platform
