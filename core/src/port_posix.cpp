// The serial link on POSIX systems, through termios.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <optional>
#include <thread>
#include <utility>

#include "tvk/detail/file_descriptor.h"
#include "tvk/detail/port_posix.h"
#include "tvk/port.h"

namespace tvk {

namespace {

using Clock = LineClock::Clock;
using detail::FileDescriptor;

// How long a device that takes no bytes may hold up a call, beyond the bytes' own wire time.
constexpr auto StallLimit = std::chrono::seconds(1);

// What a failed write means for the frame being sent. Every errno is sorted here and nowhere else.
enum class WriteFailure {
    Interrupted,  // a signal arrived: write again
    QueueFull,    // the driver has no room (flow control held, reader not reading): wait for room
    LineGone,     // the device went away or refuses (EIO on unplug, a hangup): drop the frame
};

WriteFailure ClassifyWriteError(int error) {
    if (error == EINTR) return WriteFailure::Interrupted;
    if (error == EAGAIN || error == EWOULDBLOCK) return WriteFailure::QueueFull;
    return WriteFailure::LineGone;
}

std::optional<unsigned> ComPortNumber(std::string_view name) {
    constexpr std::string_view prefix = "com";
    if (name.size() <= prefix.size()) return std::nullopt;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i]) return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix.size());
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || number < 1) {
        return std::nullopt;
    }
    return number;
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

// Opens a terminal device read-write, without making it our controlling terminal (so its hangup
// sends us no SIGHUP) and without waiting for a modem's carrier. Anything that is not a terminal
// (a mistyped name that leads to a file, a directory, /dev/null) is refused, so that frames can
// never be written into a file.
int OpenTerminal(const std::string& path) {
    FileDescriptor fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return -1;
    struct stat status {};
    if (fstat(fd.Get(), &status) != 0 || !S_ISCHR(status.st_mode) || !isatty(fd.Get())) return -1;
    return fd.Release();
}

// Keeps everyone else off the port: an advisory lock that even root's second open runs into,
// and the terminal's exclusive mode, which refuses further opens by anyone but root.
bool TakeExclusive(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    ioctl(fd, TIOCEXCL);
    return true;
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

// Hands one byte to the driver, waiting for room until `deadline`. False when the byte could not
// be written; the caller then drops the rest of its frame.
bool WriteByte(int fd, ColumnByte value, Clock::time_point deadline) {
    for (;;) {
        if (write(fd, &value, 1) == 1) return true;
        switch (ClassifyWriteError(errno)) {
            case WriteFailure::Interrupted:
                break;
            case WriteFailure::QueueFull:
                if (!WaitForRoom(fd, deadline)) return false;
                break;
            case WriteFailure::LineGone:
                return false;
        }
    }
}

// Waits, until `deadline` at the latest, for the driver's output queue to empty. tcdrain cannot
// be used: it waits without limit on a line held by flow control. False when bytes are still
// queued at the deadline.
bool WaitForEmptyQueue(int fd, const LineClock& line, Clock::time_point deadline) {
    for (;;) {
        int queued = 0;
        if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        const auto pause = std::clamp<Clock::duration>(
            line.WireTime(queued), std::chrono::milliseconds(1), deadline - now);
        std::this_thread::sleep_for(pause);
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

}  // namespace detail

DisplayPort OpenDisplayPort(std::string_view portName, int baudRate) {
    DisplayPort port;
    const std::string path = detail::DevicePathForPortName(portName);
    if (path.empty()) return port;
    FileDescriptor fd(OpenTerminal(path));
    if (fd.Get() < 0 || !TakeExclusive(fd.Get())) return port;
    ApplyLineSettings(fd.Get(), baudRate);
    port.handle_ = fd.Release();
    port.line_ = LineClock(baudRate);
    return port;
}

void SendByte(DisplayPort& port, ColumnByte value) {
    if (!port.IsOpen()) return;
    if (WriteByte(port.handle_, value, Clock::now() + StallLimit)) {
        port.line_.ByteSent(Clock::now());
    }
}

void SendFrame(DisplayPort& port, const DisplayFrame& frame) {
    if (!port.IsOpen()) return;
    const auto deadline = Clock::now() + StallLimit + port.line_.WireTime(FrameColumns);
    for (const ColumnByte column : frame) {
        if (!WriteByte(port.handle_, column, deadline)) break;
        port.line_.ByteSent(Clock::now());
    }
    WaitForEmptyQueue(port.handle_, port.line_, deadline);
    // A pseudo-terminal or a USB adapter takes bytes faster than the wire carries them; waiting
    // out the wire time keeps the frame rate what the real line allows.
    std::this_thread::sleep_until(std::min(port.line_.FreeAt(), deadline));
}

void CloseDisplayPort(DisplayPort& port) {
    if (!port.IsOpen()) return;
    const int fd = std::exchange(port.handle_, NoPortHandle());
    // Let queued bytes go out, but not forever: close() itself would wait up to half a minute on
    // a line held by flow control, so whatever is still queued then is thrown away.
    if (!WaitForEmptyQueue(fd, port.line_, Clock::now() + StallLimit)) tcflush(fd, TCOFLUSH);
    ioctl(fd, TIOCNXCL);
    close(fd);
    port.line_ = LineClock();
}

}  // namespace tvk
