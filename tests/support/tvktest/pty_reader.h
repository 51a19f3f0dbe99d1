#pragma once

// The far end of a serial line for tests: a pseudo-terminal whose slave path a program opens as
// its port, while the test reads what arrives on the master side.
//
// Only the master is held open, so the program under test is the slave's only user and may
// open, close and reopen it as it pleases. While no one holds the slave, the master reports a
// hang-up; bytes already written stay readable.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tvktest/pty_master.h"

namespace tvktest {

class PtyReader {
  public:
    PtyReader() {
        PtyMaster pty = OpenPtyMaster();
        master_ = pty.fd;
        slavePath_ = pty.portPath;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyReader() { close(master_); }
    PtyReader(const PtyReader&) = delete;
    PtyReader& operator=(const PtyReader&) = delete;

    // The name to type into a program's port box.
    const std::string& SlavePath() const { return slavePath_; }

    // Reads until `count` bytes have arrived or `timeout` has passed; returns what arrived,
    // never more than `count` bytes.
    std::vector<std::uint8_t> Read(std::size_t count, std::chrono::milliseconds timeout) {
        std::vector<std::uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            ReadSome(bytes, count, left);
        }
        return bytes;
    }

    // Throws away whatever arrives until the line has been quiet for `quiet`.
    void Drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(50)) {
        while (!Read(4096, quiet).empty()) {
        }
    }

  private:
    // Waits up to `wait` for bytes and appends those that came, up to `count` in all.
    void ReadSome(std::vector<std::uint8_t>& bytes, std::size_t count,
                  std::chrono::milliseconds wait) {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return;
        std::uint8_t chunk[4096];
        const std::size_t wanted = std::min(sizeof chunk, count - bytes.size());
        const ssize_t got = read(master_, chunk, wanted);
        if (got > 0) {
            bytes.insert(bytes.end(), chunk, chunk + got);
        } else if (got < 0 && errno == EIO) {
            // No slave is open (between a close and a reopen): poll reports the hang-up at once,
            // so wait a little rather than spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int master_ = -1;
    std::string slavePath_;
};

}  // namespace tvktest
