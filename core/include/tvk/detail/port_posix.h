#pragma once

// Pieces of the POSIX serial link that tests look at directly.

#include <string>
#include <string_view>

namespace tvk::detail {

// The device path a port name stands for: "COMn" (any case, n >= 1) is /dev/ttyS(n-1), a name
// starting with "/" is used as it stands, any other name is a device under /dev/. Empty when the
// name is empty or is a relative name holding "/" or "..".
std::string DevicePathForPortName(std::string_view portName);

#ifdef __linux__
// Sets the terminal's line rate to exactly `baudRate` bits per second in both directions through
// the kernel's termios2 interface, which takes rates that have no B constant (14400, say).
// False when the driver refuses.
bool SetExactLineRate(int fd, int baudRate);

// The output rate the terminal's driver holds, read back through termios2; -1 on failure.
// Shows what the link asked for even where the C library's termios cannot express the rate.
int ReadExactLineRate(int fd);
#endif

}  // namespace tvk::detail
