#include "sim_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace tvksim {

namespace {

using Clock = tvk::LineClock::Clock;

// How many bytes a throttled read waits for before it takes them, as a UART raises its receive
// interrupt only at a trigger level: reading each byte as it lands would wake the simulator a
// thousand times a second while a frame comes in.
constexpr std::int64_t TriggerBytes = 14;

std::int64_t BytesWaiting(int fd) {
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) return 0;
    return waiting;
}

}  // namespace

tvk::Result<SimLine, LineError> SimLine::OpenPseudoTerminal(int baudRate) {
    tvk::detail::FileDescriptor master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    char name[128] = {};
    if (!master.IsOpen() || grantpt(master.Get()) != 0 || unlockpt(master.Get()) != 0 ||
        ptsname_r(master.Get(), name, sizeof(name)) != 0) {
        return tvk::SystemFailure(LineError::CannotOpen, "cannot create a pseudo-terminal", errno);
    }
    tvk::detail::FileDescriptor keeper(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!keeper.IsOpen()) {
        return tvk::SystemFailure(LineError::CannotOpen, std::string("cannot open ") + name, errno);
    }
    // Raw from the start, so that even a sender that sets nothing up gets its bytes through
    // untouched.
    termios settings{};
    if (tcgetattr(keeper.Get(), &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(keeper.Get(), TCSANOW, &settings);
    }
    fcntl(master.Get(), F_SETFL, fcntl(master.Get(), F_GETFL) | O_NONBLOCK);

    SimLine line(name, baudRate);
    line.master_ = std::move(master);
    line.keeper_ = std::move(keeper);
    return line;
}

tvk::Result<SimLine, LineError> SimLine::OpenDevice(const std::string& path, int baudRate) {
    tvk::DisplayPort device = tvk::OpenDisplayPort(path, baudRate);
    if (!device.IsOpen()) {
        return tvk::Failure<LineError>{
            LineError::CannotOpen, "cannot open " + path + ": " + tvk::DescribePortFailure(device),
            device.SystemText()};
    }
    // A receiver must take XON and XOFF as frame bytes, not as flow control.
    termios settings{};
    if (tcgetattr(device.Handle(), &settings) == 0) {
        settings.c_iflag &= ~(IXON | IXOFF | IXANY);
        tcsetattr(device.Handle(), TCSANOW, &settings);
    }
    SimLine line(path, baudRate);
    line.device_ = std::move(device);
    return line;
}

int SimLine::ReadFd() const {
    return device_.IsOpen() ? device_.Handle() : master_.Get();
}

// The wire is modelled from the moment bytes are first seen on an idle line: by then the first
// of them has only started to arrive, and each takes its byte time, so a frame's last byte is
// taken no sooner than 180 byte times after its first was seen. A run lasts as long as bytes
// stay queued; once the queue is empty, the next byte starts a new one.
SimLine::Taken SimLine::Read(std::span<tvk::ColumnByte> buffer) {
    const auto now = Clock::now();
    if (!inRun_) {
        runStart_ = now;
        runTaken_ = 0;
    }
    const std::int64_t carried = (now - runStart_) / line_.WireTime(1);
    const auto allowed =
        std::min<std::int64_t>(carried - runTaken_, static_cast<std::int64_t>(buffer.size()));
    const std::int64_t waiting = BytesWaiting(ReadFd());
    if (allowed <= 0 && waiting > 0) {
        inRun_ = true;
        throttledWaiting_ = waiting;
        return {ReadResult::Throttled};
    }
    // Nothing queued, yet the line woke the reader: only a read tells a hang-up from a byte that
    // landed just now, which then counts as carried.
    const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(allowed, 1));
    const ssize_t got = read(ReadFd(), buffer.data(), wanted);
    if (got > 0) {
        if (!inRun_ && allowed <= 0) runStart_ = now - line_.WireTime(got);
        runTaken_ += got;
        inRun_ = BytesWaiting(ReadFd()) > 0;
        return {ReadResult::Bytes, static_cast<std::size_t>(got), inRun_};
    }
    inRun_ = false;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return {ReadResult::Nothing};
    }
    return {ReadResult::Gone};  // end of file or an error: the device hung up
}

Clock::duration SimLine::UntilNextRead() const {
    const std::int64_t wanted = std::clamp<std::int64_t>(throttledWaiting_, 1, TriggerBytes);
    return runStart_ + line_.WireTime(runTaken_ + wanted) - Clock::now();
}

tvk::Result<LineLink, LineError> LineLink::Create(const std::filesystem::path& link,
                                                  const std::string& target) {
    std::error_code failure;
    const auto status = std::filesystem::symlink_status(link, failure);
    if (std::filesystem::is_symlink(status)) {
        std::filesystem::remove(link, failure);  // left behind by an earlier run
    } else if (std::filesystem::exists(status)) {
        return tvk::Failure<LineError>{
            LineError::CannotLink,
            link.string() + " exists and is not a symbolic link; not replacing it"};
    }
    std::filesystem::create_symlink(target, link, failure);
    if (failure) {
        return tvk::SystemFailure(LineError::CannotLink, "cannot make the link " + link.string(),
                                  failure.value());
    }
    return LineLink(link, target);
}

LineLink::LineLink(LineLink&& other) noexcept
    : link_(std::move(other.link_)), target_(std::move(other.target_)) {
    other.link_.clear();
}

LineLink& LineLink::operator=(LineLink&& other) noexcept {
    if (this != &other) {
        Remove();
        link_ = std::move(other.link_);
        target_ = std::move(other.target_);
        other.link_.clear();
    }
    return *this;
}

LineLink::~LineLink() {
    Remove();
}

void LineLink::Remove() {
    if (link_.empty()) return;
    // Only our own link: another simulator may have taken the name over since.
    std::error_code failure;
    if (std::filesystem::read_symlink(link_, failure) == target_) {
        std::filesystem::remove(link_, failure);
    }
    link_.clear();
}

}  // namespace tvksim
