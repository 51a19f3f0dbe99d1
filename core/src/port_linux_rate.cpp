// The kernel's termios2 interface for exact line rates. Its header defines its own `struct
// termios`, which clashes with the C library's <termios.h>, so it lives in a file of its own.

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "tvk/detail/port_posix.h"

namespace tvk::detail {

bool SetExactLineRate(int fd, int baudRate) {
    if (baudRate <= 0) return false;
    termios2 settings{};
    if (ioctl(fd, TCGETS2, &settings) != 0) return false;
    // BOTHER: the output rate is the number in c_ospeed. A zero input-rate field (CIBAUD) makes
    // the input rate follow the output rate.
    settings.c_cflag &= ~(CBAUD | CIBAUD);
    settings.c_cflag |= BOTHER;
    settings.c_ispeed = static_cast<speed_t>(baudRate);
    settings.c_ospeed = static_cast<speed_t>(baudRate);
    return ioctl(fd, TCSETS2, &settings) == 0;
}

int ReadExactLineRate(int fd) {
    termios2 settings{};
    if (ioctl(fd, TCGETS2, &settings) != 0) return -1;
    return static_cast<int>(settings.c_ospeed);
}

}  // namespace tvk::detail
