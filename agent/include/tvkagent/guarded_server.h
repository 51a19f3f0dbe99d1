#pragma once

// cpp-httplib's server with the limits a device on a network needs. The library gives each
// connection a worker for as long as the peer keeps sending something every few seconds, queues
// new connections behind busy workers, reads a chunked body of any size and unpacks a compressed
// one without end, so a few slow or greedy clients could hold every worker. This server
//   - admits each connection as it is accepted: a peer holds at most `connectionsPerPeer` of the
//     `connections` served at once. A newcomer beyond either count takes the place of the
//     connection (of that peer, or of anyone) that has waited longest for its client to send
//     the rest of a request, or the next one; when every connection is being answered, the
//     newcomer is answered 503 at once. So slow clients cannot keep anyone else out;
//   - reads each connection through a stream of its own that gives a request's head
//     RequestHeadTime to arrive and its body RequestBodyTime, reads no more than the body
//     limit and room for a head for one request, chunked or not, gives a peer that stops reading
//     WriteTime to take more, then drops it, and gives up at once when the server stops;
//   - reads the bodies of the routes given by PostWithBody itself: whatever their type, at most
//     `maxBodyBytes`, counted unpacked when they come compressed (gzip or deflate). What the
//     bodies being read at once hold beyond a small part each is bounded too: all together at
//     most BodyBudgetBodies bodies of the limit, so that many clients at once cannot swell the
//     agent; a body that finds the budget spent is answered 503.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>

namespace tvk::agent {

class GuardedServer : public httplib::Server {
  public:
    static constexpr std::chrono::seconds RequestHeadTime{5};
    static constexpr std::chrono::seconds RequestBodyTime{30};
    static constexpr std::chrono::seconds WriteTime{5};
    static constexpr std::chrono::seconds IdleTime{5};  // between requests on one connection
    static constexpr int RequestsPerConnection = 100;
    static constexpr std::size_t SmallBodyBytes = 64 * 1024;  // a body's part off the budget
    static constexpr std::size_t BodyBudgetBodies = 4;

    GuardedServer(std::size_t maxBodyBytes, std::size_t connections,
                  std::size_t connectionsPerPeer);

    // Takes `port` on `host` (a free port when 0): the port taken, or 0 with errno saying why
    // not. Connections not yet accepted may queue as long as the system allows, so that a crowd
    // arriving at once does not leave a newcomer's connection unanswered for the client to try
    // again a second later.
    int Bind(const std::string& host, int port);

    // Called from a handler: the connection ends after the answer to the request it handles, so
    // that a body it refused unread is never taken for the next request.
    static void CloseAfterThisRequest();

    // Sets the checks made on every request's head before anything else: `check` refuses a
    // request by answering it (see Refuse) and returning Handled. They are made before a client
    // that waits to send its body is told to go on (100 Continue), and are followed by the
    // server's own: a method whose body no route reads (405) and a declared length beyond the
    // limit (413).
    void SetHeadCheck(HandlerWithResponse check) { headCheck_ = std::move(check); }

    // Routes POST `pattern` to `handler` with the request's body, read as said above. A body
    // beyond the limit is answered 413 (the reading stops there), a form of several parts 415.
    using BodyHandler =
        std::function<void(const httplib::Request&, std::string_view body, httplib::Response&)>;
    void PostWithBody(const std::string& pattern, BodyHandler handler);

    std::size_t MaxBodyBytes() const { return maxBodyBytes_; }

    // What the 413 answer to a body beyond the limit says: that it is too large, and the limit.
    std::string TooLargeMessage() const;

    // Answers `status` with the JSON `refusal`, and ends the connection after it (the request's
    // body may be left unread).
    static void Refuse(httplib::Response& response, int status, const std::string& refusal);

  private:
    using Clock = std::chrono::steady_clock;

    // A connection being served.
    struct Connection {
        Connection(socket_t socket, std::string peer) : socket(socket), peer(std::move(peer)) {}
        socket_t socket;
        std::string peer;  // its address
        // While the worker waits for the client to send: when the request it waits for began
        // (or the wait for the next one did), as steady-clock ticks; 0 otherwise.
        std::atomic<Clock::rep> waitingSince{0};
        bool evicted = false;  // shut down to make room; no longer counted
    };

    // Called on the accepting thread: admits the connection (see above) and gives it to a worker.
    bool process_and_close_socket(socket_t socket) override;
    HandlerResponse CheckHead(const httplib::Request& request, httplib::Response& response);
    Connection* Admit(socket_t socket);
    bool EvictLongestWaiting(const std::string* peer);
    class BodyLease;
    void Serve(Connection& connection);

    std::size_t maxBodyBytes_;
    std::size_t bodyBudget_;
    std::size_t connections_;
    std::size_t connectionsPerPeer_;
    HandlerWithResponse headCheck_;
    std::mutex mutex_;  // guards open_, each connection's `evicted`, and bodyBytesHeld_
    std::list<Connection> open_;
    std::size_t bodyBytesHeld_ = 0;
    // The pool of the listening server's task queue, used from the accepting thread alone.
    httplib::ThreadPool* workers_ = nullptr;
};

}  // namespace tvk::agent
