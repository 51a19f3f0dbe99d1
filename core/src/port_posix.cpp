// The serial link on POSIX systems, through termios.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "port_backend.h"
#include "tvk/detail/file_descriptor.h"
#include "tvk/detail/port_posix.h"
#include "tvk/port.h"
#include "tvk/whole_number.h"

namespace tvk {

struct detail::SavedLine {
    termios settings{};
};

void detail::SavedLineDeleter::operator()(SavedLine* saved) const {
    delete saved;
}

namespace {

using Clock = LineClock::Clock;
using detail::ByteWrite;
using detail::FileDescriptor;

// What a failed write means for the frame being sent. Every errno of a write is sorted here.
ByteWrite ClassifyWriteError(int error) {
    if (error == EAGAIN || error == EWOULDBLOCK) return ByteWrite::TimedOut;  // no room yet
    return ByteWrite::Gone;  // EIO on unplug, a hangup: the device refuses for good
}

// Why an open failed. Every errno of an open is sorted here.
PortError ClassifyOpenError(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
            return PortError::NotFound;
        case EBUSY:
        case EWOULDBLOCK:
            return PortError::Busy;
        case EACCES:
        case EPERM:
        case EROFS:
            return PortError::NoPermission;
        case ENOTTY:
        case EISDIR:
            return PortError::NotSerial;
        default:
            return PortError::Other;
    }
}

detail::NativeOpen FailureFromErrno(int error) {
    return detail::OpenFailure(ClassifyOpenError(error), std::strerror(error));
}

// The name the system's `lookup` (getpwuid_r, getgrgid_r) gives `id`, else its number.
template <typename Entry, typename Id>
std::string NameOf(Id id, int (*lookup)(Id, Entry*, char*, std::size_t, Entry**),
                   char* Entry::*name) {
    std::vector<char> buffer(16384);
    Entry entry{};
    Entry* found = nullptr;
    if (lookup(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        return found->*name;
    }
    return std::to_string(id);
}

std::string UserName(uid_t uid) {
    return NameOf(uid, getpwuid_r, &passwd::pw_name);
}

std::string GroupName(gid_t gid) {
    return NameOf(gid, getgrgid_r, &group::gr_name);
}

// The groups this process acts with: its own first, then the supplementary ones.
std::vector<gid_t> OwnGroups() {
    std::vector<gid_t> groups{getegid()};
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> more(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0 && getgroups(count, more.data()) == count) {
        for (const gid_t gid : more) {
            if (std::find(groups.begin(), groups.end(), gid) == groups.end()) groups.push_back(gid);
        }
    }
    return groups;
}

// "0620 (rw--w----)"
std::string ModeText(mode_t mode) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
    std::string letters;
    for (const mode_t shift : {6, 3, 0}) {
        letters += (mode >> shift) & 4 ? 'r' : '-';
        letters += (mode >> shift) & 2 ? 'w' : '-';
        letters += (mode >> shift) & 1 ? 'x' : '-';
    }
    return std::string(octal) + " (" + letters + ")";
}

// Why this process may not open the device at `path`, from the device's owner, group and mode
// against the process's user and groups: the sentence a user needs to mend it, where "the
// dialout group" would be a guess.
std::string AccessRefusal(const std::string& path, int error) {
    if (error == EROFS) return path + " is on a read-only file system";
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::strerror(error);
    // The device itself, which is what to hand over, when `path` is a link to it.
    std::string device = path;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        device = resolved;
        std::free(resolved);
    }
    const uid_t user = geteuid();
    const std::vector<gid_t> groups = OwnGroups();
    const bool inGroup = std::find(groups.begin(), groups.end(), status.st_gid) != groups.end();
    const std::string owner = UserName(status.st_uid);
    const std::string group = GroupName(status.st_gid);
    std::string memberOf;
    for (const gid_t gid : groups) memberOf += (memberOf.empty() ? "" : ", ") + GroupName(gid);

    constexpr mode_t ReadWrite = 6;
    const auto allows = [&](int shift) {
        return ((status.st_mode >> shift) & ReadWrite) == ReadWrite;
    };
    std::string why;
    if (user == status.st_uid) {
        why = allows(6) ? "its mode lets the owner read and write it, so the system refuses for "
                          "another reason (" +
                              std::string(std::strerror(error)) + ")"
                        : "its owner may not read and write it";
    } else if (inGroup) {
        why = allows(3) ? "its mode lets the group read and write it, so the system refuses for "
                          "another reason (" +
                              std::string(std::strerror(error)) + ")"
                        : "its group " + group + " may not read and write it";
    } else if (allows(0)) {
        why =
            "its mode lets everyone read and write it, so the system refuses for another "
            "reason (" +
            std::string(std::strerror(error)) + ")";
    } else if (allows(3)) {
        why = "only " + owner + " and the group " + group + " may read and write it";
    } else {
        why = "only " + owner + " may read and write it";
    }
    return device + " belongs to " + owner + ", group " + group + ", mode " +
           ModeText(status.st_mode) + "; this program runs as " + UserName(user) +
           ", in the groups " + memberOf + ": " + why;
}

std::optional<unsigned> ComPortNumber(std::string_view name) {
    constexpr std::string_view prefix = "com";
    if (name.size() <= prefix.size()) return std::nullopt;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i]) return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix.size());
    const auto number = ParseWhole(digits, 1, std::numeric_limits<unsigned>::max());
    if (!number) return std::nullopt;
    return static_cast<unsigned>(*number);
}

#ifdef __linux__
// The B constant for a standard rate; none for a rate only termios2 can set.
std::optional<speed_t> SpeedConstant(int baudRate) {
    static constexpr std::pair<int, speed_t> rates[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto& [rate, constant] : rates) {
        if (rate == baudRate) return constant;
    }
    return std::nullopt;
}
#else
// Elsewhere (the BSDs, macOS) a speed is the rate itself.
std::optional<speed_t> SpeedConstant(int baudRate) {
    if (baudRate <= 0) return std::nullopt;
    return static_cast<speed_t>(baudRate);
}
#endif

// 8 data bits, 1 stop bit, no parity checking, binary (no character processing either way), at
// exactly `baudRate`. The parity mode and flow control stay as the port has them. The results
// are not examined: a driver that refuses a setting leaves the port usable as it was.
void ApplyLineSettings(int fd, int baudRate) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return;
    settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | INPCK);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~(CSIZE | CSTOPB);
    // CLOCAL: writes do not wait on the modem's carrier line, as on a Windows COM port.
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    const std::optional<speed_t> speed = SpeedConstant(baudRate);
    if (speed) {
        cfsetispeed(&settings, *speed);
        cfsetospeed(&settings, *speed);
    }
    tcsetattr(fd, TCSANOW, &settings);
#ifdef __linux__
    if (!speed) detail::SetExactLineRate(fd, baudRate);
#endif
}

// /dev/tty (the program's own controlling terminal) and /dev/ptmx (which makes a new
// pseudo-terminal nobody reads) are terminals, but never a display's line.
std::optional<PortError> RefusedTerminal(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return std::nullopt;
    if (status.st_rdev == makedev(5, 0)) return PortError::OwnTerminal;
    if (status.st_rdev == makedev(5, 2)) return PortError::NotSerial;
    return std::nullopt;
}

// Waits until the driver can take another byte or `deadline` passes. False on time-out or when
// the line has gone.
bool WaitForRoom(int fd, Clock::time_point deadline) {
    for (;;) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        pollfd watch{fd, POLLOUT, 0};
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        const int ready = poll(&watch, 1, static_cast<int>(milliseconds));
        if (ready > 0) return (watch.revents & POLLOUT) != 0;
        if (ready < 0 && errno != EINTR) return false;
    }
}

}  // namespace

namespace detail {

std::string DevicePathForPortName(std::string_view portName) {
    if (portName.empty() || portName.find('\0') != std::string_view::npos) return {};
    if (portName.front() == '/') return std::string(portName);
    if (const auto number = ComPortNumber(portName)) {
        return "/dev/ttyS" + std::to_string(*number - 1);
    }
    if (portName.find('/') != std::string_view::npos ||
        portName.find("..") != std::string_view::npos) {
        return {};
    }
    return "/dev/" + std::string(portName);
}

// Opens a terminal device read-write, without making it our controlling terminal (so its hangup
// sends us no SIGHUP) and without waiting for a modem's carrier. Anything that is not a terminal
// (a mistyped name that leads to a file, a directory, /dev/null) is refused, so that frames can
// never be written into a file. Everyone else is then kept off the port: an advisory lock that
// even root's second open runs into, and the terminal's exclusive mode, which refuses further
// opens by anyone but root.
NativeOpen OpenNative(std::string_view portName, int baudRate) {
    const std::string path = DevicePathForPortName(portName);
    if (path.empty()) return detail::OpenFailure(PortError::NotFound);
    if (const auto refused = RefusedTerminal(path)) return detail::OpenFailure(*refused);

    FileDescriptor fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.IsOpen()) {
        const int error = errno;
        if (ClassifyOpenError(error) == PortError::NoPermission) {
            return detail::OpenFailure(PortError::NoPermission, AccessRefusal(path, error));
        }
        return FailureFromErrno(error);
    }
    struct stat status {};
    if (fstat(fd.Get(), &status) != 0) return FailureFromErrno(errno);
    if (!S_ISCHR(status.st_mode) || !isatty(fd.Get()))
        return detail::OpenFailure(PortError::NotSerial);
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return FailureFromErrno(errno);
    ioctl(fd.Get(), TIOCEXCL);

    auto saved = std::make_unique<SavedLine>();
    if (tcgetattr(fd.Get(), &saved->settings) != 0) return FailureFromErrno(errno);
    ApplyLineSettings(fd.Get(), baudRate);

    NativeOpen opened;
    opened.handle = fd.Release();
    opened.saved = saved.release();
    return opened;
}

Handed WriteSomeBefore(NativePortHandle fd, std::span<const ColumnByte> bytes,
                       Clock::time_point deadline) {
    for (;;) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written > 0) return {ByteWrite::Written, static_cast<std::size_t>(written)};
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = EAGAIN;  // took nothing: as good as no room
        const ByteWrite failure = ClassifyWriteError(errno);
        if (failure == ByteWrite::Gone || !WaitForRoom(fd, deadline)) return {failure};
    }
}

std::int64_t QueuedBytes(NativePortHandle fd) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0) return -1;
    return queued;
}

void DiscardQueued(NativePortHandle fd) {
    tcflush(fd, TCOFLUSH);
}

void CloseNative(NativePortHandle fd, const SavedLine* saved) {
    if (saved != nullptr) tcsetattr(fd, TCSANOW, &saved->settings);
    ioctl(fd, TIOCNXCL);
    close(fd);
}

}  // namespace detail

bool LineIsGone(const DisplayPort& port) {
    if (!port.IsOpen()) return false;
    pollfd line{port.Handle(), POLLOUT, 0};
    return poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace tvk
