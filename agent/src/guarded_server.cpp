#include "tvkagent/guarded_server.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "platform.h"
#include "tvkagent/orders.h"

namespace tvk::agent {

namespace {

using Clock = std::chrono::steady_clock;

// Each connection is served on one worker thread from start to end.
thread_local bool closeAfterRequest = false;

// How often a wait looks whether the server stops.
constexpr std::chrono::milliseconds StopCheck{100};

// How long a refused client may go on sending before the connection is closed.
constexpr std::chrono::seconds LingerTime{2};

// Room for a request's line and headers beside its body.
constexpr std::size_t MaxHeadBytes = 64 * 1024;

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

std::string PeerAddress(socket_t socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    std::string ip;
    int port = 0;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        AddressOf(address, ip, port);
    }
    return ip;
}

// The Content-Length a request declares; none when it has none that reads as a number.
std::optional<std::uint64_t> DeclaredLength(const httplib::Request& request) {
    if (!request.has_header("Content-Length")) return std::nullopt;
    const std::string text = request.get_header_value("Content-Length");
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return length;
}

// Methods whose body the library would read into the request itself, where no limit of ours
// applies; no route of this server takes them.
bool ReadsBodyUnguarded(const std::string& method) {
    return method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

// Admits each new connection on the accepting thread itself, so that it never waits in a queue
// behind the connections it could take the place of; `Workers` serve the admitted ones.
class AdmittingQueue : public httplib::TaskQueue {
  public:
    explicit AdmittingQueue(std::size_t workers) : workers_(workers) {}
    httplib::ThreadPool& Workers() { return workers_; }
    void enqueue(std::function<void()> admit) override { admit(); }
    void shutdown() override { workers_.shutdown(); }

  private:
    httplib::ThreadPool workers_;
};

class GuardedStream : public httplib::Stream {
  public:
    GuardedStream(socket_t socket, std::atomic<Clock::rep>& waitingSince,
                  std::function<bool()> stopping, std::size_t maxRequestBytes)
        : socket_(socket),
          waitingSince_(waitingSince),
          stopping_(std::move(stopping)),
          maxRequestBytes_(maxRequestBytes) {}

    // Waits until `deadline` for the next request, the wait having begun at `since`.
    bool AwaitRequest(Clock::time_point since, Clock::time_point deadline) {
        if (buffered_ < filled_) return true;
        requestStart_ = since;
        return AwaitInput(deadline);
    }

    // Starts a request, begun at `since`, whose head must arrive by `deadline`.
    void BeginRequest(Clock::time_point since, Clock::time_point deadline) {
        requestStart_ = since;
        readDeadline_ = deadline;
        requestBytes_ = 0;
    }
    void AllowBody(std::chrono::seconds time) { readDeadline_ = Clock::now() + time; }

    // After an answer that refused what the client is still sending: reads and drops what comes
    // (for LingerTime and a request's bytes at most) until the client ends, for a connection
    // closed with bytes unread is reset, which could destroy the answer before it is read. A
    // lingering connection is the first to make room for a newcomer.
    void Linger() {
        platform::ShutdownSending(socket_);
        requestStart_ = Clock::time_point{};
        const auto deadline = Clock::now() + LingerTime;
        std::size_t dropped = filled_ - buffered_;
        while (dropped < maxRequestBytes_ && AwaitInput(deadline)) {
            const auto got = recv(socket_, buffer_.data(), static_cast<int>(buffer_.size()), 0);
            if (got <= 0) break;
            dropped += static_cast<std::size_t>(got);
        }
    }

    // As the library's own stream does, these wait: for a byte until the request's deadline, for
    // room to write up to WriteTime.
    bool is_readable() const override { return buffered_ < filled_ || AwaitInput(readDeadline_); }
    bool is_writable() const override {
        return Await(true, Clock::now() + GuardedServer::WriteTime);
    }

    // Whether a read was refused (too late, too much, or the server stopping): what is left of
    // the request is unread, so the connection cannot go on.
    bool Broken() const { return broken_; }

    ssize_t read(char* bytes, std::size_t size) override {
        if (buffered_ == filled_) {
            if (!AwaitInput(readDeadline_)) {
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
    // Waits for the client to send, said to the admission for as long as it lasts.
    bool AwaitInput(Clock::time_point deadline) const {
        waitingSince_ = std::max<Clock::rep>(requestStart_.time_since_epoch().count(), 1);
        const bool ready = Await(false, deadline);
        waitingSince_ = 0;
        return ready;
    }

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
    std::atomic<Clock::rep>& waitingSince_;
    std::function<bool()> stopping_;
    std::size_t maxRequestBytes_;
    std::array<char, 4096> buffer_{};
    std::size_t buffered_ = 0;  // read from the buffer so far
    std::size_t filled_ = 0;
    std::size_t requestBytes_ = 0;
    Clock::time_point requestStart_{};
    Clock::time_point readDeadline_{};
    bool broken_ = false;
};

// Answers a connection that cannot be admitted, without waiting for it, and ends it.
void TurnAway(socket_t socket) {
    const std::string body =
        RefusalJson("too many connections at once; try again shortly", net::RefusalCode::Busy);
    const std::string answer =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\nRetry-After: 1\r\n\r\n" + body;
    platform::SendSome(socket, answer.data(), answer.size());
    platform::CloseSocket(socket);
}

}  // namespace

GuardedServer::GuardedServer(std::size_t maxBodyBytes, std::size_t connections,
                             std::size_t connectionsPerPeer)
    : maxBodyBytes_(maxBodyBytes),
      bodyBudget_(BodyBudgetBodies * maxBodyBytes),
      connections_(connections),
      connectionsPerPeer_(connectionsPerPeer) {
    new_task_queue = [this] {
        auto* queue = new AdmittingQueue(connections_);
        workers_ = &queue->Workers();
        return queue;
    };
    set_payload_max_length(maxBodyBytes_);
    set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return CheckHead(request, response);
    });
    set_expect_100_continue_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            return CheckHead(request, response) == HandlerResponse::Handled ? response.status : 100;
        });
}

int GuardedServer::Bind(const std::string& host, int port) {
    if (port == 0) {
        port = bind_to_any_port(host);
    } else if (!bind_to_port(host, port)) {
        port = 0;
    }
    // The library listens with a queue of 5; listening again only lengthens it.
    if (port > 0 && ::listen(svr_sock_, SOMAXCONN) != 0) return 0;
    return std::max(port, 0);
}

void GuardedServer::CloseAfterThisRequest() {
    closeAfterRequest = true;
}

void GuardedServer::Refuse(httplib::Response& response, int status, const std::string& refusal) {
    response.status = status;
    response.set_content(refusal, "application/json");
    response.set_header("Connection", "close");
    CloseAfterThisRequest();
}

std::string GuardedServer::TooLargeMessage() const {
    return "the body is too large: a request may carry at most " + std::to_string(maxBodyBytes_) +
           " bytes (" + std::to_string(maxBodyBytes_ / 1024) + " KiB), counted unpacked";
}

httplib::Server::HandlerResponse GuardedServer::CheckHead(const httplib::Request& request,
                                                          httplib::Response& response) {
    if (headCheck_ && headCheck_(request, response) == HandlerResponse::Handled) {
        return HandlerResponse::Handled;
    }
    if (ReadsBodyUnguarded(request.method)) {
        response.set_header("Allow", "GET, HEAD, POST");
        Refuse(response, 405,
               RefusalJson("\"" + request.method + "\": not a method of this server"));
        return HandlerResponse::Handled;
    }
    // The library unpacks gzip and deflate with zlib, whose state is small; it would also take
    // br, whose decoder may hold a window of 16 MiB for each body.
    const std::string encoding = request.get_header_value("Content-Encoding");
    if (!encoding.empty() && encoding != "identity" && encoding != "gzip" &&
        encoding != "deflate") {
        Refuse(response, 415,
               RefusalJson("\"Content-Encoding\": the console unpacks gzip and deflate only"));
        return HandlerResponse::Handled;
    }
    const auto length = DeclaredLength(request);
    if (length && *length > maxBodyBytes_) {
        Refuse(response, 413, RefusalJson(TooLargeMessage(), net::RefusalCode::Size));
        return HandlerResponse::Handled;
    }
    return HandlerResponse::Unhandled;
}

// What one request's body holds beyond SmallBodyBytes, drawn on the shared body budget.
class GuardedServer::BodyLease {
  public:
    explicit BodyLease(GuardedServer& server) : server_(server) {}
    ~BodyLease() {
        std::lock_guard lock(server_.mutex_);
        server_.bodyBytesHeld_ -= held_;
    }
    BodyLease(const BodyLease&) = delete;
    BodyLease& operator=(const BodyLease&) = delete;

    // Whether the budget covers a body now holding `bytes`.
    bool Cover(std::size_t bytes) {
        const std::size_t wanted = bytes > SmallBodyBytes ? bytes - SmallBodyBytes : 0;
        if (wanted <= held_) return true;
        std::lock_guard lock(server_.mutex_);
        if (server_.bodyBytesHeld_ - held_ + wanted > server_.bodyBudget_) return false;
        server_.bodyBytesHeld_ += wanted - held_;
        held_ = wanted;
        return true;
    }

  private:
    GuardedServer& server_;
    std::size_t held_ = 0;
};

void GuardedServer::PostWithBody(const std::string& pattern, BodyHandler handler) {
    Post(pattern, [this, handler = std::move(handler)](const httplib::Request& request,
                                                       httplib::Response& response,
                                                       const httplib::ContentReader& read) {
        if (request.is_multipart_form_data()) {
            Refuse(response, 415,
                   RefusalJson("the body must be the order itself, not a form of several parts"));
            return;
        }
        std::string body;
        BodyLease lease(*this);
        bool tooLarge = false;
        bool spent = false;
        // The library unpacks a compressed body piece by piece: reading stops at the limit.
        const bool whole = read([&](const char* bytes, std::size_t size) {
            tooLarge = size > maxBodyBytes_ - body.size();
            if (tooLarge) return false;
            // The budget is asked before the body grows, since growing copies it whole.
            if (const std::size_t needed = body.size() + size; needed > body.capacity()) {
                const auto grown = std::min(std::max(needed, 2 * body.capacity()), maxBodyBytes_);
                spent = !lease.Cover(grown);
                if (spent) return false;
                body.reserve(grown);
            }
            body.append(bytes, size);
            return true;
        });
        if (tooLarge) {
            Refuse(response, 413, RefusalJson(TooLargeMessage(), net::RefusalCode::Size));
        } else if (spent) {
            response.set_header("Retry-After", "1");
            Refuse(response, 503,
                   RefusalJson("too many large bodies are being read at once; try again shortly",
                               net::RefusalCode::Busy));
        } else if (!whole) {
            Refuse(response, 400,
                   RefusalJson("the body cannot be read: it was cut short, came too slowly or "
                               "cannot be unpacked"));
        } else {
            handler(request, body, response);
        }
    });
}

bool GuardedServer::process_and_close_socket(socket_t socket) {
    Connection* connection = Admit(socket);
    if (!connection) {
        TurnAway(socket);
        return false;
    }
    workers_->enqueue([this, connection] { Serve(*connection); });
    return true;
}

GuardedServer::Connection* GuardedServer::Admit(socket_t socket) {
    std::string peer = PeerAddress(socket);
    std::lock_guard lock(mutex_);
    std::size_t all = 0;
    std::size_t ofPeer = 0;
    for (const Connection& open : open_) {
        if (open.evicted) continue;
        ++all;
        ofPeer += open.peer == peer;
    }
    const bool room = ofPeer >= connectionsPerPeer_
                          ? EvictLongestWaiting(&peer)
                          : all < connections_ || EvictLongestWaiting(nullptr);
    if (!room) return nullptr;
    return &open_.emplace_back(socket, std::move(peer));
}

bool GuardedServer::EvictLongestWaiting(const std::string* peer) {
    Connection* longest = nullptr;
    Clock::rep longestSince = 0;
    for (Connection& open : open_) {
        const Clock::rep since = open.waitingSince;
        if (open.evicted || since == 0 || (peer && open.peer != *peer)) continue;
        if (!longest || since < longestSince) {
            longest = &open;
            longestSince = since;
        }
    }
    if (!longest) return false;
    longest->evicted = true;
    // Its worker, waiting to read, wakes to a connection that has ended.
    platform::ShutdownBothWays(longest->socket);
    return true;
}

void GuardedServer::Serve(Connection& connection) {
    const socket_t socket = connection.socket;
    GuardedStream stream(
        socket, connection.waitingSince, [this] { return svr_sock_ == INVALID_SOCKET; },
        maxBodyBytes_ + MaxHeadBytes);
    for (int left = RequestsPerConnection; left > 0; --left) {
        // The first request's time counts from the connection, a later one's from its first byte.
        const bool first = left == RequestsPerConnection;
        const auto waitFrom = Clock::now();
        if (!stream.AwaitRequest(waitFrom, waitFrom + (first ? RequestHeadTime : IdleTime))) break;
        const auto start = first ? waitFrom : Clock::now();
        stream.BeginRequest(start, start + RequestHeadTime);
        bool closed = false;
        closeAfterRequest = false;
        const bool served =
            process_request(stream, left == 1, closed,
                            [&stream](httplib::Request&) { stream.AllowBody(RequestBodyTime); });
        if (closeAfterRequest) stream.Linger();
        if (!served || closed || closeAfterRequest || stream.Broken()) break;
    }
    platform::ShutdownBothWays(socket);
    {
        std::lock_guard lock(mutex_);
        open_.remove_if([&](const Connection& open) { return &open == &connection; });
    }
    // Closed only once no eviction can name it: the number may be given to a new socket at once.
    platform::CloseSocket(socket);
}

}  // namespace tvk::agent
