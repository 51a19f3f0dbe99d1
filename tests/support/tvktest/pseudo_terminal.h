#pragma once

// A pseudo-terminal standing in for the display's serial line: a program opens `PortName()` as
// its port, and the test reads what arrives on the other side (the master) and may write back.
//
// The test holds the port side open too, so that the master never sees a hang-up while the
// program under test closes and reopens its port; it takes no lock, so the port can still be
// opened exclusively.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace tvktest {

class PseudoTerminal {
  public:
    // Aborts the test program when the system has no pseudo-terminal to give.
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
        char name[128] = {};
        if (ptsname_r(master_, name, sizeof(name)) != 0) std::abort();
        portName_ = name;
        portSide_ = open(portName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (portSide_ < 0) std::abort();
    }
    ~PseudoTerminal() {
        ClosePortSide();
        CloseMaster();
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The name to type into a program's port box.
    const std::string& PortName() const { return portName_; }
    int Master() const { return master_; }
    // The test's own descriptor of the port side, for its line settings.
    int PortSide() const { return portSide_; }

    // Reads until `count` bytes have come, or none has come for `patience`; returns what came.
    std::string Read(std::size_t count,
                     std::chrono::milliseconds patience = std::chrono::seconds(2)) const {
        std::string bytes;
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd watch{master_, POLLIN, 0};
            if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) break;
            char chunk[4096];
            const ssize_t got = read(master_, chunk, std::min(sizeof(chunk), count - bytes.size()));
            if (got > 0) {
                bytes.append(chunk, static_cast<std::size_t>(got));
                deadline = std::chrono::steady_clock::now() + patience;
            } else if (got < 0 && errno == EIO) {
                // No port side is open: poll reports the hang-up at once, so wait, not spin.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            } else if (got == 0 || errno != EAGAIN) {
                break;
            }
        }
        return bytes;
    }

    // Throws away whatever arrives until the line has been quiet for `quiet`.
    void Drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(50)) const {
        while (!Read(4096, quiet).empty()) {
        }
    }

    // Writes `bytes` towards the port; false unless all of them went.
    bool Write(std::string_view bytes) const {
        return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Adds what has arrived to Received(), waiting at most `patience` for the first byte.
    void Collect(std::chrono::milliseconds patience = std::chrono::milliseconds(0)) {
        pollfd watch{master_, POLLIN, 0};
        if (poll(&watch, 1, static_cast<int>(patience.count())) <= 0) return;
        char chunk[4096];
        ssize_t got;
        while ((got = read(master_, chunk, sizeof(chunk))) > 0) {
            received_.append(chunk, static_cast<std::size_t>(got));
        }
    }
    const std::string& Received() const { return received_; }
    void ClearReceived() { received_.clear(); }

    // Collects until `done` holds for Received(); false if it still does not after `patience`.
    template <typename Done>
    bool CollectUntil(Done done, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!done(received_)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Collect(std::chrono::milliseconds(100));
        }
        return true;
    }

    // The size the terminal reports to the program on the port side.
    void Resize(unsigned short rows, unsigned short columns) const {
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        ioctl(master_, TIOCSWINSZ, &size);
    }

    // Leaves the port side to the program alone, or takes the reader away.
    void ClosePortSide() {
        if (portSide_ >= 0) close(std::exchange(portSide_, -1));
    }
    void CloseMaster() {
        if (master_ >= 0) close(std::exchange(master_, -1));
    }

  private:
    int master_ = -1;
    int portSide_ = -1;
    std::string portName_;
    std::string received_;
};

}  // namespace tvktest
