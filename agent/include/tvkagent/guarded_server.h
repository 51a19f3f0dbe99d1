#pragma once

// cpp-httplib's server with the limits a device on a network needs. The library gives each
// connection a worker for as long as the peer keeps sending something every few seconds, and
// reads a chunked body of any size, so a few slow or greedy clients could hold every worker. This
// server reads each connection through a stream of its own that
//   - gives a request's head RequestHeadTime to arrive and its body RequestBodyTime;
//   - reads no more than `maxRequestBytes` for one request, chunked or not;
//   - gives a peer that stops reading WriteTime to take more, then drops it;
//   - gives up at once when the server stops.

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace tvk {

class GuardedServer : public httplib::Server {
  public:
    static constexpr std::chrono::seconds RequestHeadTime{5};
    static constexpr std::chrono::seconds RequestBodyTime{30};
    static constexpr std::chrono::seconds WriteTime{5};
    static constexpr std::chrono::seconds IdleTime{5};  // between requests on one connection
    static constexpr int RequestsPerConnection = 100;

    explicit GuardedServer(std::size_t maxRequestBytes) : maxRequestBytes_(maxRequestBytes) {}

    // Called from a handler: the connection ends after the answer to the request it handles, so
    // that a body it refused unread is never taken for the next request.
    static void CloseAfterThisRequest();

  private:
    bool process_and_close_socket(socket_t socket) override;

    std::size_t maxRequestBytes_;
};

}  // namespace tvk
