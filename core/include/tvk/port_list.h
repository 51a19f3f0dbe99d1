#pragma once

// The serial ports this machine has, for a port box to offer. Finding them never blocks and
// never needs more rights than the user has: a port the user may not open is still offered.

#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <filesystem>
#endif

namespace tvk {

// The serial ports found, by the names OpenDisplayPort takes, in PortNameLess order within each
// kind.
//
// On POSIX systems: /dev/ttyS<n> whose /sys/class/tty/ttyS<n>/device exists and which has a
// UART behind it (the kernel keeps nodes for absent ones, whose open fails or whose serial type
// is unknown), then every /dev/ttyUSB<n>, /dev/ttyACM<n> and /dev/serial/by-id/ link that leads
// somewhere. On Windows: the COM<n> names the system lists under HARDWARE\DEVICEMAP\SERIALCOMM.
std::vector<std::string> FindSerialPorts();

#ifndef _WIN32
// The same, with `dev` standing for /dev and `ttyClass` for /sys/class/tty.
std::vector<std::string> FindSerialPorts(const std::filesystem::path& dev,
                                         const std::filesystem::path& ttyClass);
#endif

// Orders names as people count: runs of digits by their number, so ttyS2 comes before ttyS10.
bool PortNameLess(std::string_view a, std::string_view b);

}  // namespace tvk
