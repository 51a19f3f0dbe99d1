#include "tvk/port.h"

#include <algorithm>
#include <functional>
#include <span>
#include <thread>
#include <utility>

#include "port_backend.h"

// The frame loop every platform shares: pacing by the requested rate, the one-second stall
// bound, and finishing a frame that a stall interrupted. The backends only write bytes and say
// how much is still queued.
namespace tvk {

namespace {

using detail::ByteWrite;
using detail::Clock;

// How long a device that takes no bytes may hold up a call, beyond the bytes' own wire time.
constexpr auto StallLimit = std::chrono::seconds(1);

}  // namespace

// Reaches into a port for the frame loop; a struct so that DisplayPort needs one friend only.
struct FrameLoop {
    DisplayPort& port;

    // Writes the unsent rest of the current frame, up to column `upTo`, until `deadline`: a
    // column a write, or as much of it a write as the driver takes.
    ByteWrite WriteRest(Clock::time_point deadline, std::size_t upTo = FrameColumns) {
        while (port.restFrom_ < upTo) {
            const std::size_t count =
                port.writes_ == PortWrites::Blocks ? upTo - port.restFrom_ : 1;
            const detail::Handed handed = detail::WriteSomeBefore(
                port.handle_, std::span(port.rest_).subspan(port.restFrom_, count), deadline);
            if (handed.result != ByteWrite::Written) return handed.result;
            port.line_.BytesSent(static_cast<std::int64_t>(handed.count), Clock::now());
            port.restFrom_ += handed.count;
        }
        return ByteWrite::Written;
    }

    // Waits, until `deadline` at the latest, for the driver's queue to empty. False when bytes
    // are still queued then. (POSIX tcdrain cannot be used: it waits without limit on a line
    // held by flow control.)
    bool WaitForEmptyQueue(Clock::time_point deadline) {
        for (;;) {
            const std::int64_t queued = detail::QueuedBytes(port.handle_);
            if (queued <= 0) return true;
            const auto now = Clock::now();
            if (now >= deadline) {
                port.queuedAtStall_ = queued;
                return false;
            }
            const auto pause = std::clamp<Clock::duration>(
                port.line_.WireTime(queued), std::chrono::milliseconds(1), deadline - now);
            std::this_thread::sleep_for(pause);
        }
    }

    // One look, without waiting, at a line that stalled: pushes what it takes of the unsent
    // rest. True once the rest is out and the line has been seen to move.
    bool LineMovesAgain() {
        const bool hadRest = port.restFrom_ < FrameColumns;
        const std::size_t restBefore = port.restFrom_;
        if (WriteRest(Clock::now()) != ByteWrite::Written) return false;
        if (hadRest && port.restFrom_ != restBefore) return true;
        const std::int64_t queued = detail::QueuedBytes(port.handle_);
        const bool moved = queued <= 0 || queued < port.queuedAtStall_;
        port.queuedAtStall_ = queued;
        return moved;
    }

    SendStatus Send(const DisplayFrame& frame, const std::function<void()>& beforeLastByte) {
        if (port.stalled_) {
            // The rest kept from a stall may be this frame's: its last byte waits too.
            if (beforeLastByte) beforeLastByte();
            if (!LineMovesAgain()) return SendStatus::Stalled;
            port.stalled_ = false;
        }
        auto deadline =
            Clock::now() + StallLimit +
            port.line_.WireTime(static_cast<std::int64_t>(FrameColumns - port.restFrom_) +
                                FrameColumns);
        ByteWrite result = WriteRest(deadline);
        if (result == ByteWrite::Written) {
            port.rest_ = frame;
            port.restFrom_ = 0;
            result = WriteRest(deadline, beforeLastByte ? FrameColumns - 1 : FrameColumns);
        }
        if (result == ByteWrite::Written && beforeLastByte) {
            // Held until the wire has all but carried the rest, so that the line stands idle
            // only for as long as `beforeLastByte` takes beyond it.
            std::this_thread::sleep_until(port.line_.FreeAt() - port.line_.WireTime(1));
            beforeLastByte();
            deadline = std::max(deadline, Clock::now() + StallLimit + port.line_.WireTime(1));
            result = WriteRest(deadline);
        }
        if (result == ByteWrite::Gone) {
            port.restFrom_ = FrameColumns;
            return SendStatus::NoLine;
        }
        if (result == ByteWrite::TimedOut) {
            port.stalled_ = true;
            port.queuedAtStall_ = detail::QueuedBytes(port.handle_);
            return SendStatus::Stalled;
        }
        if (!WaitForEmptyQueue(deadline)) {
            port.stalled_ = true;
            return SendStatus::Sent;
        }
        // A pseudo-terminal or a USB adapter takes bytes faster than the wire carries them;
        // waiting out the wire time keeps the frame rate what the real line allows.
        std::this_thread::sleep_until(std::min(port.line_.FreeAt(), deadline));
        return SendStatus::Sent;
    }
};

std::string_view DescribePortError(PortError error) {
    switch (error) {
        case PortError::None:
            return "no error";
        case PortError::NotFound:
            return "no such device";
        case PortError::Busy:
            return "the port is held by another program";
        case PortError::NoPermission:
            return "no permission to open the port";
        case PortError::NotSerial:
            return "not a serial port";
        case PortError::OwnTerminal:
            return "that is the program's own terminal, not a port";
        case PortError::Other:
            break;
    }
    return "the port cannot be opened";
}

std::string DescribePortFailure(const DisplayPort& port) {
    std::string reason(DescribePortError(port.Error()));
    if (port.Error() == PortError::NoPermission && !port.SystemText().empty()) {
        reason += ": " + port.SystemText();
    } else if (port.Error() == PortError::Other && !port.SystemText().empty()) {
        reason += " (" + port.SystemText() + ")";
    }
    return reason;
}

DisplayPort::~DisplayPort() {
    CloseDisplayPort(*this);
}

DisplayPort::DisplayPort(DisplayPort&& other) noexcept
    : handle_(std::exchange(other.handle_, NoPortHandle())),
      saved_(std::move(other.saved_)),
      line_(other.line_),
      rest_(other.rest_),
      restFrom_(std::exchange(other.restFrom_, FrameColumns)),
      writes_(other.writes_),
      stalled_(std::exchange(other.stalled_, false)),
      queuedAtStall_(other.queuedAtStall_),
      error_(other.error_),
      systemText_(std::move(other.systemText_)) {}

DisplayPort& DisplayPort::operator=(DisplayPort&& other) noexcept {
    if (this != &other) {
        CloseDisplayPort(*this);
        handle_ = std::exchange(other.handle_, NoPortHandle());
        saved_ = std::move(other.saved_);
        line_ = other.line_;
        rest_ = other.rest_;
        restFrom_ = std::exchange(other.restFrom_, FrameColumns);
        writes_ = other.writes_;
        stalled_ = std::exchange(other.stalled_, false);
        queuedAtStall_ = other.queuedAtStall_;
        error_ = other.error_;
        systemText_ = std::move(other.systemText_);
    }
    return *this;
}

SendStatus DisplayPort::Send(const DisplayFrame& frame) {
    return SendFrame(*this, frame);
}

DisplayPort OpenDisplayPort(std::string_view portName, int baudRate, PortWrites writes) {
    DisplayPort port;
    detail::NativeOpen opened = detail::OpenNative(portName, baudRate);
    if (opened.handle == NoPortHandle()) {
        port.error_ = opened.error;
        port.systemText_ = std::move(opened.systemText);
        return port;
    }
    port.handle_ = opened.handle;
    port.saved_.reset(opened.saved);
    port.line_ = LineClock(baudRate);
    port.writes_ = writes;
    return port;
}

void SendByte(DisplayPort& port, ColumnByte value) {
    if (!port.IsOpen()) return;
    if (detail::WriteSomeBefore(port.handle_, std::span(&value, 1), Clock::now() + StallLimit)
            .result == ByteWrite::Written) {
        port.line_.ByteSent(Clock::now());
    }
}

SendStatus SendFrame(DisplayPort& port, const DisplayFrame& frame) {
    return SendFrame(port, frame, {});
}

SendStatus SendFrame(DisplayPort& port, const DisplayFrame& frame,
                     const std::function<void()>& beforeLastByte) {
    if (!port.IsOpen()) return SendStatus::NoLine;
    return FrameLoop{port}.Send(frame, beforeLastByte);
}

void CloseDisplayPort(DisplayPort& port) {
    if (!port.IsOpen()) return;
    // Let queued bytes go out, but not forever: closing itself could wait up to half a minute
    // on a line held by flow control, so whatever is still queued then is thrown away.
    if (!port.stalled_) {
        FrameLoop loop{port};
        if (!loop.WaitForEmptyQueue(Clock::now() + StallLimit)) detail::DiscardQueued(port.handle_);
    } else {
        detail::DiscardQueued(port.handle_);
    }
    detail::CloseNative(std::exchange(port.handle_, NoPortHandle()), port.saved_.get());
    port.saved_.reset();
    port.line_ = LineClock();
    port.restFrom_ = FrameColumns;
    port.stalled_ = false;
}

}  // namespace tvk
