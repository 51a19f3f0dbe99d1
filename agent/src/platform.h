#pragma once

// The few system calls the agent makes that differ between POSIX and Windows, each with one
// implementation per platform (platform_posix.cpp, platform_win32.cpp).

#include <httplib.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tvk::agent::platform {

// --- Closed connections ----------------------------------------------------------------------

// A write to a closed connection fails as any other, and does not end the program (SIGPIPE).
// Called before any thread starts.
void IgnoreClosedConnections();

// --- Sockets ----------------------------------------------------------------------------------

// Waits up to `milliseconds` for the socket to be readable (`write` false) or writable.
// 1 when it is, 0 when the time passed or a signal came, -1 on an error.
int AwaitSocket(socket_t socket, bool write, int milliseconds);
// Sends what the socket takes now without waiting; -1 with WouldWait() true when it takes none.
long SendSome(socket_t socket, const char* bytes, std::size_t size);
bool WouldWait();
// Ends the sending side: the peer reads the end of the stream once it has what was sent.
void ShutdownSending(socket_t socket);
// Ends both sides, so that a thread waiting on the socket wakes; the socket stays open.
void ShutdownBothWays(socket_t socket);
// Shuts both ways and closes.
void CloseSocket(socket_t socket);
// The IPv4 and IPv6 addresses of the machine's network interfaces, the loopback's included.
std::vector<sockaddr_storage> InterfaceAddresses();
// A listening socket's address may be taken again at once after a restart, but never by a
// second agent while this one listens.
void ReuseAddressOnly(socket_t socket);

// --- The state folder -------------------------------------------------------------------------

// A new file (replacing one of the name) for writing; a descriptor, or -1 with errno set.
int CreateFileForWriting(const std::filesystem::path& path);
// Writes what the file takes of `bytes`: their count, or -1 with errno set.
long WriteSome(int fd, const char* bytes, std::size_t size);
// Flushes an open file to the disk: fsync, FlushFileBuffers. 0, or -1 with errno set.
int SyncToDisk(int fd);
int CloseFile(int fd);
// Puts `from` in the place of `to` in one step, and once a sync (`sync`, as for a file) said the
// rename is on the disk. 0, or -1 with errno set.
int ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                const std::function<int(int fd)>& sync);
void RemoveFile(const std::filesystem::path& path);

// --- A system service ------------------------------------------------------------------------

using AgentMain = std::function<int(const std::vector<std::string_view>& arguments)>;

// On Windows, arguments that begin with --install-service NAME (then --config FILE),
// --remove-service NAME or --service NAME (as the service manager starts it) are done here, and
// their exit status returned; the service runs `agent` with the arguments after NAME until the
// service manager stops it. None for any other arguments, and always on POSIX, where systemd
// runs the agent as it is.
std::optional<int> ServiceCommand(const std::vector<std::string_view>& arguments,
                                  const AgentMain& agent);

// --- Threads ----------------------------------------------------------------------------------

// The calling thread gives way to every other: the lowest priority an unprivileged thread can
// take.
void YieldToEveryone();

}  // namespace tvk::agent::platform
