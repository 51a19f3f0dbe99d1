#pragma once

// The serial link to the display. A port is opened by name with the display's line settings
// (the caller's baud rate, 8 data bits, 1 stop bit, no parity checking, binary), and frames are
// written to it one byte at a time, or in blocks when the opener asks. Nothing is ever read back.
//
// What every call promises, on POSIX systems and on Windows alike:
// - Every call is harmless on a port that is not open: writes go nowhere, closing does nothing.
// - No call blocks for longer than about one second beyond the wire time of what it sends.
// - A frame once begun is finished: if the line stalls mid-frame (flow control held, a reader
//   that stopped), the frame's unsent rest is kept and goes out first when the line moves
//   again, so the board, which counts bytes, never falls out of step. The rest is dropped only
//   when the port is closed.
// - After a send has run into a stall, later sends return at once, skipping their frames, for
//   as long as the line takes nothing; pacing resumes as soon as it moves.
// - The line settings the port had before it was opened are put back when it is closed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tvk/display.h"
#include "tvk/frame_sink.h"
#include "tvk/line_clock.h"

namespace tvk {

#ifdef _WIN32
using NativePortHandle = void*;           // a Win32 HANDLE
inline NativePortHandle NoPortHandle() {  // INVALID_HANDLE_VALUE
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
}
#else
using NativePortHandle = int;  // a file descriptor
inline NativePortHandle NoPortHandle() {
    return -1;
}
#endif

// Why a port could not be opened. Each backend maps its system's errors to these in one place.
enum class PortError {
    None,
    NotFound,      // no such device (or the name is empty or not allowed)
    Busy,          // another program holds the port
    NoPermission,  // the user may not open it
    NotSerial,     // the name leads to something that is not a serial device
    OwnTerminal,   // the program's own terminal (/dev/tty), which must not be turned raw
    Other,         // anything else; the system's own text says what
};

// A short English sentence for `error`, for programs that report on standard error.
std::string_view DescribePortError(PortError error);

namespace detail {
struct SavedLine;  // the line settings found at open, kept per backend
struct SavedLineDeleter {
    void operator()(SavedLine* saved) const;  // defined by the backend
};
}  // namespace detail

struct FrameLoop;

// How a frame is handed to the driver: a write of its own for each column, or as much of the
// frame a write as the driver takes, which spares a machine that drives many boards a hundred
// and eighty system calls a frame. The line carries the same bytes at the same pace either way.
enum class PortWrites {
    EachByte,
    Blocks,
};

// The handle of an open serial port, or the no-port value. Move-only; closes itself when
// destroyed. A value returned by a failed open carries the reason.
class DisplayPort : public FrameSink {
  public:
    DisplayPort() = default;  // the no-port value
    ~DisplayPort() override;
    DisplayPort(DisplayPort&& other) noexcept;
    DisplayPort& operator=(DisplayPort&& other) noexcept;
    DisplayPort(const DisplayPort&) = delete;
    DisplayPort& operator=(const DisplayPort&) = delete;

    bool IsOpen() const { return handle_ != NoPortHandle(); }
    NativePortHandle Handle() const { return handle_; }

    // Why the open that made this value failed; None for an open port or the no-port value.
    PortError Error() const { return error_; }
    // The system's own words for the failure, where it gave any.
    const std::string& SystemText() const { return systemText_; }

    // Sends through SendFrame.
    SendStatus Send(const DisplayFrame& frame) override;

  private:
    friend DisplayPort OpenDisplayPort(std::string_view portName, int baudRate, PortWrites writes);
    friend void SendByte(DisplayPort& port, ColumnByte value);
    friend SendStatus SendFrame(DisplayPort& port, const DisplayFrame& frame);
    friend void CloseDisplayPort(DisplayPort& port);
    friend struct FrameLoop;

    NativePortHandle handle_ = NoPortHandle();
    std::unique_ptr<detail::SavedLine, detail::SavedLineDeleter> saved_;
    // Paces frames at the rate the caller asked for, whatever rate the port reports.
    LineClock line_;
    // The frame being sent and how far it got; restFrom_ == FrameColumns when it is all out.
    DisplayFrame rest_{};
    std::size_t restFrom_ = FrameColumns;
    PortWrites writes_ = PortWrites::EachByte;
    // Set when a send ran into a stall; cleared once the line is seen to move.
    bool stalled_ = false;
    std::int64_t queuedAtStall_ = 0;
    PortError error_ = PortError::None;
    std::string systemText_;
};

// Opens the port `portName` exactly as typed, without sharing, and applies the line settings.
// On failure the returned value is not open and its Error() says why.
//
// On POSIX systems: "COMn" (any case, n >= 1) names /dev/ttyS(n-1); a name starting with "/" is
// a path used as it stands; any other name is a device under /dev/ and may contain neither "/"
// nor "..". Only terminal devices open, never a file; /dev/tty and /dev/ptmx are refused.
// On Windows: "COMn" opens \\.\COMn; only character devices open.
DisplayPort OpenDisplayPort(std::string_view portName, int baudRate,
                            PortWrites writes = PortWrites::EachByte);

// Why `port` is not open, in one English sentence: DescribePortError, with the system's own
// words added when the error is none of the known ones; for a device the user may not open, its
// owner, group and mode against the program's user and groups, and which of them stops it.
std::string DescribePortFailure(const DisplayPort& port);

// Writes one byte outside any frame, waiting at most about one second for room. Failures are
// ignored. For tests that need a line out of step on purpose.
void SendByte(DisplayPort& port, ColumnByte value);

// Writes the frame's 180 columns in order and returns once they have left the line: the
// driver's queue is empty and the frame's wire time at the requested baud rate has passed since
// the line was last free. A stalled line makes it return after about one second plus the
// frame's wire time (Stalled), keeping the frame's unsent rest; see the promises above.
SendStatus SendFrame(DisplayPort& port, const DisplayFrame& frame);

// As SendFrame, but the frame's last byte is handed to the driver only once `beforeLastByte`
// has returned; it is called when the wire has all but carried the rest, so the line stands idle
// only as long as it takes beyond that. For a sender that must have something done before the
// board can have the whole frame. Its time is not counted in the bound on the call's blocking.
SendStatus SendFrame(DisplayPort& port, const DisplayFrame& frame,
                     const std::function<void()>& beforeLastByte);

// Closes the port, putting its old line settings back and dropping any unsent rest;
// afterwards `port` holds the no-port value.
void CloseDisplayPort(DisplayPort& port);

// Whether the device behind an open port has gone (unplugged, its far side closed), without
// sending anything: for a program whose line rests, which would otherwise only find out at its
// next send. Where the system cannot tell, false.
bool LineIsGone(const DisplayPort& port);

}  // namespace tvk
