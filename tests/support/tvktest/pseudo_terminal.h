#pragma once

// A pseudo-terminal standing in for the display's serial port: a program opens `PortName()` as
// its port, and the test collects what arrives on the other side.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

#include "tvktest/pty_master.h"

namespace tvktest {

class PseudoTerminal {
  public:
    PseudoTerminal() {
        PtyMaster pty = OpenPtyMaster();
        master_ = pty.fd;
        portName_ = pty.portPath;
        // Held open so that the collecting side never sees a hang-up while the program under test
        // closes and reopens its port. It takes no lock, so the port can still be opened.
        portSide_ = open(portName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (portSide_ < 0) std::abort();
    }
    ~PseudoTerminal() {
        close(portSide_);
        close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& PortName() const { return portName_; }

    // Adds what has arrived to Received(), waiting at most `patience` for the first byte.
    void Collect(std::chrono::milliseconds patience = std::chrono::milliseconds(0)) {
        pollfd watch{master_, POLLIN, 0};
        if (poll(&watch, 1, static_cast<int>(patience.count())) <= 0) return;
        char chunk[4096];
        for (;;) {
            const ssize_t got = read(master_, chunk, sizeof(chunk));
            if (got <= 0) return;
            received_.append(chunk, static_cast<std::size_t>(got));
            watch.revents = 0;
            if (poll(&watch, 1, 0) <= 0) return;
        }
    }

    const std::string& Received() const { return received_; }

  private:
    int master_ = -1;
    int portSide_ = -1;
    std::string portName_;
    std::string received_;
};

}  // namespace tvktest
