// The serial ports under /dev, with /sys/class/tty telling which of the ttyS nodes are real.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/serial.h>
#endif

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "tvk/detail/file_descriptor.h"
#include "tvk/port_list.h"

namespace tvk {

namespace {

namespace fs = std::filesystem;

bool IsNumbered(const std::string& name, std::string_view prefix) {
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The entries of `folder` that `keep` accepts, as full paths in PortNameLess order.
template <typename Keep>
std::vector<std::string> Entries(const fs::path& folder, Keep keep) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (keep(it->path())) found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return PortNameLess(a, b); });
    return found;
}

// Whether a UART answers behind a ttyS node. The kernel keeps a node for every port it could
// drive; an absent one fails to open, or opens and reports its type unknown. A node the user
// may not open, or that another program holds, is taken as there.
bool HasUart(const fs::path& node) {
    const detail::FileDescriptor fd(open(node.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY));
    if (!fd.IsOpen()) return errno == EACCES || errno == EPERM || errno == EBUSY;
#ifdef TIOCGSERIAL
    serial_struct serial{};
    if (ioctl(fd.Get(), TIOCGSERIAL, &serial) == 0) return serial.type != PORT_UNKNOWN;
#endif
    return true;  // nothing says otherwise
}

}  // namespace

std::vector<std::string> FindSerialPorts(const fs::path& dev, const fs::path& ttyClass) {
    std::vector<std::string> ports = Entries(dev, [&](const fs::path& node) {
        const std::string name = node.filename().string();
        std::error_code error;
        return IsNumbered(name, "ttyS") && fs::exists(ttyClass / name / "device", error) &&
               HasUart(node);
    });
    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
        const auto more = Entries(dev, [prefix](const fs::path& node) {
            return IsNumbered(node.filename().string(), prefix);
        });
        ports.insert(ports.end(), more.begin(), more.end());
    }
    const auto byId = Entries(dev / "serial" / "by-id", [](const fs::path& link) {
        std::error_code error;
        return fs::exists(link, error);  // a link left behind by a device gone leads nowhere
    });
    ports.insert(ports.end(), byId.begin(), byId.end());
    return ports;
}

std::vector<std::string> FindSerialPorts() {
    return FindSerialPorts("/dev", "/sys/class/tty");
}

}  // namespace tvk
