#include "tvkagent/guarded_server.h"

#include <array>
#include <functional>

#include "platform.h"

namespace tvk {

namespace {

using Clock = std::chrono::steady_clock;

// Each connection is served on one worker thread from start to end.
thread_local bool closeAfterRequest = false;

// How often a wait looks whether the server is stopping.
constexpr std::chrono::milliseconds StopCheck{100};

void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

class GuardedStream : public httplib::Stream {
  public:
    GuardedStream(socket_t socket, std::function<bool()> stopping, std::size_t maxRequestBytes)
        : socket_(socket), stopping_(std::move(stopping)), maxRequestBytes_(maxRequestBytes) {}

    // Starts a request, whose head must arrive by `deadline`.
    void BeginRequest(Clock::time_point deadline) {
        readDeadline_ = deadline;
        requestBytes_ = 0;
    }
    void AllowBody(std::chrono::seconds time) { readDeadline_ = Clock::now() + time; }

    // Waits up to `time` for the next request on the connection.
    bool AwaitRequest(std::chrono::seconds time) {
        if (buffered_ < filled_) return true;
        return Await(false, Clock::now() + time);
    }

    // As the library's own stream does, these wait: for a byte until the request's deadline, for
    // room to write up to WriteTime.
    bool is_readable() const override { return buffered_ < filled_ || Await(false, readDeadline_); }
    bool is_writable() const override {
        return Await(true, Clock::now() + GuardedServer::WriteTime);
    }

    // Whether a read was refused (too late, too much, or the server stopping): what is left of
    // the request is unread, so the connection cannot go on.
    bool Broken() const { return broken_; }

    ssize_t read(char* bytes, std::size_t size) override {
        if (buffered_ == filled_) {
            if (!Await(false, readDeadline_)) {
                broken_ = true;
                return -1;
            }
            const auto got = recv(socket_, buffer_.data(), static_cast<int>(buffer_.size()), 0);
            if (got <= 0) return got;
            buffered_ = 0;
            filled_ = static_cast<std::size_t>(got);
        }
        const std::size_t taken = std::min(size, filled_ - buffered_);
        requestBytes_ += taken;
        if (requestBytes_ > maxRequestBytes_) {
            broken_ = true;
            return -1;
        }
        std::copy_n(buffer_.data() + buffered_, taken, bytes);
        buffered_ += taken;
        return static_cast<ssize_t>(taken);
    }

    ssize_t write(const char* bytes, std::size_t size) override {
        std::size_t sent = 0;
        const auto deadline = Clock::now() + GuardedServer::WriteTime;
        while (sent < size) {
            if (!Await(true, deadline)) return -1;
            const long put = platform::SendSome(socket_, bytes + sent, size - sent);
            if (put < 0 && platform::WouldWait()) continue;
            if (put <= 0) return -1;
            sent += static_cast<std::size_t>(put);
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            AddressOf(address, ip, port);
        }
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            AddressOf(address, ip, port);
        }
    }

    socket_t socket() const override { return socket_; }

  private:
    // Waits until `deadline` for the socket to be readable, or writable, looking every StopCheck
    // whether the server stops.
    bool Await(bool write, Clock::time_point deadline) const {
        for (;;) {
            if (stopping_()) return false;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            const int ready = platform::AwaitSocket(
                socket_, write, static_cast<int>(std::min(left, StopCheck).count()));
            if (ready > 0) return true;
            if (ready < 0) return false;
        }
    }

    socket_t socket_;
    std::function<bool()> stopping_;
    std::size_t maxRequestBytes_;
    std::array<char, 4096> buffer_{};
    std::size_t buffered_ = 0;  // read from the buffer so far
    std::size_t filled_ = 0;
    std::size_t requestBytes_ = 0;
    Clock::time_point readDeadline_{};
    bool broken_ = false;
};

}  // namespace

void GuardedServer::CloseAfterThisRequest() {
    closeAfterRequest = true;
}

bool GuardedServer::process_and_close_socket(socket_t socket) {
    GuardedStream stream(
        socket, [this] { return svr_sock_ == INVALID_SOCKET; }, maxRequestBytes_);
    bool served = false;
    for (int left = RequestsPerConnection; left > 0; --left) {
        // The first request's time counts from the connection, a later one's from its first byte.
        const bool first = left == RequestsPerConnection;
        const auto connected = std::chrono::steady_clock::now();
        if (!stream.AwaitRequest(first ? RequestHeadTime : IdleTime)) break;
        stream.BeginRequest((first ? connected : std::chrono::steady_clock::now()) +
                            RequestHeadTime);
        bool closed = false;
        closeAfterRequest = false;
        served = process_request(stream, left == 1, closed, [&stream](httplib::Request&) {
            stream.AllowBody(RequestBodyTime);
        });
        if (!served || closed || closeAfterRequest || stream.Broken()) break;
    }
    platform::CloseSocket(socket);
    return served;
}

}  // namespace tvk
