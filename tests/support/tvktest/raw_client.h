#pragma once

// A raw TCP connection to a console on the loopback, for clients no HTTP library would be: ones
// that stop halfway through a request, never read, or come from another loopback address.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "tvktest/loopback.h"

namespace tvktest {

class RawClient {
  public:
    // Connects to 127.0.0.1:`port`, from the loopback address `from` when one is given
    // (any of 127.0.0.0/8).
    explicit RawClient(int port, const char* from = nullptr)
        : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            inet_pton(AF_INET, from, &source.sin_addr);
            if (bind(fd_, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) return;
        }
        const sockaddr_in address = LoopbackAddress(port);
        connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        const timeval patience{10, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    }
    ~RawClient() { close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }

    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // The first line of the answer.
    std::string StatusLine() {
        std::string line;
        char c = 0;
        while (line.size() < 200 && recv(fd_, &c, 1, 0) == 1 && c != '\n') line += c;
        return line;
    }

    // What the server sent until it closed the connection or went quiet for 10 s.
    std::string ReadAll() {
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = recv(fd_, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, n);
        return got;
    }

    // Whether the server has ended the connection without answering anything, as far as can be
    // told without waiting.
    bool EndedByServer() {
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, 0) != 1) return false;
        char byte = 0;
        return recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }

  private:
    int fd_;
    bool connected_ = false;
};

}  // namespace tvktest
