#pragma once

// The serial link to the display. A port is opened by name with the display's line settings
// (the caller's baud rate, 8 data bits, 1 stop bit, no parity checking, binary), and frames are
// written to it one byte at a time. Nothing is ever read back.
//
// Every call is harmless on a port that is not open: writes go nowhere, closing does nothing.
// Write failures (a device unplugged, a line held by flow control) are not reported: frames are
// simply lost, and no call blocks for longer than about one second beyond the wire time.

#include <cstdint>
#include <string_view>

#include "tvk/display.h"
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

// The handle of an open serial port, or the no-port value. Move-only; closes itself when
// destroyed.
class DisplayPort {
  public:
    DisplayPort() = default;  // the no-port value
    ~DisplayPort();
    DisplayPort(DisplayPort&& other) noexcept;
    DisplayPort& operator=(DisplayPort&& other) noexcept;
    DisplayPort(const DisplayPort&) = delete;
    DisplayPort& operator=(const DisplayPort&) = delete;

    bool IsOpen() const { return handle_ != NoPortHandle(); }
    NativePortHandle Handle() const { return handle_; }

  private:
    friend DisplayPort OpenDisplayPort(std::string_view portName, int baudRate);
    friend void SendByte(DisplayPort& port, ColumnByte value);
    friend void SendFrame(DisplayPort& port, const DisplayFrame& frame);
    friend void CloseDisplayPort(DisplayPort& port);

    NativePortHandle handle_ = NoPortHandle();
    // Paces frames at the rate the caller asked for, whatever rate the port reports.
    LineClock line_;
};

// Opens the port `portName` exactly as typed, without sharing, and applies the line settings.
// Returns the no-port value when the port does not exist, is busy, is not a serial device, or
// the name is empty.
//
// On POSIX systems: "COMn" (any case, n >= 1) names /dev/ttyS(n-1); a name starting with "/" is
// a path used as it stands; any other name is a device under /dev/ and may contain neither "/"
// nor "..".
DisplayPort OpenDisplayPort(std::string_view portName, int baudRate);

// Writes one byte. Failures are ignored.
void SendByte(DisplayPort& port, ColumnByte value);

// Writes the frame's 180 columns in order, one byte per write, and returns once they have left
// the line: the driver's queue is empty and the frame's wire time at the requested baud rate has
// passed since the line was last free. A device that stops taking bytes makes it give up on the
// rest of the frame after about one second.
void SendFrame(DisplayPort& port, const DisplayFrame& frame);

// Closes the port; afterwards `port` holds the no-port value.
void CloseDisplayPort(DisplayPort& port);

}  // namespace tvk
