#pragma once

// The serial link to the display. A port is opened by name with the display's line settings
// (the caller's baud rate, 8 data bits, 1 stop bit, no parity checking, binary), and frames are
// written to it one byte at a time. Nothing is ever read back.
//
// Every call is harmless on a port that is not open: writes go nowhere, closing does nothing.
// Write failures (a device unplugged, a line held by flow control) are not reported: frames are
// simply lost, and no call blocks for longer than about one second.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "tvk/display.h"

namespace tvk {

#ifdef _WIN32
using NativePortHandle = void*;  // a Win32 HANDLE
#else
using NativePortHandle = int;  // a file descriptor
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

    bool IsOpen() const;
    NativePortHandle Handle() const { return handle_; }

  private:
    friend DisplayPort OpenDisplayPort(std::string_view portName, int baudRate);
    friend void SendByte(DisplayPort& port, ColumnByte value);
    friend void SendFrame(DisplayPort& port, const DisplayFrame& frame);
    friend void CloseDisplayPort(DisplayPort& port);

#ifdef _WIN32
    NativePortHandle handle_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
#else
    NativePortHandle handle_ = -1;
#endif
    int baudRate_ = 0;
    // When the bytes written so far will have left the wire, at the rate the caller asked for.
    std::chrono::steady_clock::time_point lineFreeAt_{};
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
// the line at the port's baud rate.
void SendFrame(DisplayPort& port, const DisplayFrame& frame);

// Closes the port; afterwards `port` holds the no-port value.
void CloseDisplayPort(DisplayPort& port);

}  // namespace tvk
