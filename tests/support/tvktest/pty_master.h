#pragma once

// Opening a pseudo-terminal for tests that stand in for the display's serial line.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tvktest {

struct PtyMaster {
    int fd = -1;           // the master side, which the test reads and writes
    std::string portPath;  // the terminal side, which a program opens as its port
};

// A new pseudo-terminal: the master opened close-on-exec, not as a controlling terminal.
// Aborts the test program when the system has none to give.
inline PtyMaster OpenPtyMaster() {
    PtyMaster pty;
    pty.fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.fd < 0 || grantpt(pty.fd) != 0 || unlockpt(pty.fd) != 0) std::abort();
    char name[128] = {};
    if (ptsname_r(pty.fd, name, sizeof(name)) != 0) std::abort();
    pty.portPath = name;
    return pty;
}

}  // namespace tvktest
