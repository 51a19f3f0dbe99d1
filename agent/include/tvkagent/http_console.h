#pragma once

// The agent's HTTP console: the same orders as over MQTT, the state, the frames as they are sent
// (Server-Sent Events, with the state and any other stream events beside them), and the web
// console's static files, each with an ETag the browser revalidates. With a token configured every
// request must carry `Authorization: Bearer TOKEN`; without one the console is only served on a
// loopback address (the settings refuse any other).
//
// No other web page may use the console through the owner's browser: a request that changes
// something is refused (403) when its Origin is not the console's own, and any request whose
// Host is not one of the console's names (421), so that a name made to point at the loopback
// address (DNS rebinding) reaches nothing. The names: the address it listens on, localhost,
// any address written as numbers, and the `http-host` names, each with the console's port.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tvkagent/console_routes.h"
#include "tvkagent/frame_feed.h"
#include "tvkagent/order_desk.h"
#include "tvkagent/settings.h"

namespace tvk::agent {

class GuardedServer;
}  // namespace tvk::agent

namespace httplib {
struct Response;
}  // namespace httplib

namespace tvk::agent {

enum class ConsoleError {
    CannotListen,  // the address is taken or cannot be bound
};

class HttpConsole {
  public:
    // At most this many event streams at once; more are answered 503.
    static constexpr int MaxStreams = 32;
    // Connections served at once: every event stream, and room for many slow clients besides
    // (each held at most a few seconds, and making room for a newcomer; see guarded_server.h).
    // One client address holds at most half of them.
    static constexpr std::size_t MaxConnections = MaxStreams + 64;
    static constexpr std::size_t MaxConnectionsPerPeer = MaxConnections / 2;
    // How often an event stream looks whether its events changed, and the longest it stays
    // silent (a comment then finds out whether its watcher is still there).
    static constexpr std::chrono::milliseconds StreamLookEvery{250};
    static constexpr std::chrono::seconds KeepAliveEvery{1};

    HttpConsole(net::HostPort address, std::string token, std::vector<std::string> hostNames,
                std::filesystem::path webDir, OrderDesk& desk, FrameFeed& feed,
                std::function<std::string()> stateJson, ConsoleSources sources);
    ~HttpConsole();
    HttpConsole(const HttpConsole&) = delete;
    HttpConsole& operator=(const HttpConsole&) = delete;

    // Takes the address, alone (a second agent cannot share it); a failure's message says what
    // failed. Then Serve answers requests on threads of its own until Stop.
    Result<void, ConsoleError> Bind();
    void Serve();
    void Stop();

    // The address it serves, as http://HOST:PORT/ (the port it got, when asked for port 0).
    std::string Address() const;
    int Port() const { return address_.port; }

    // Adds an event to the frame stream beside the state (`event: state`): `read`'s JSON (one
    // line) is sent as event `name` when a stream opens and again whenever it changes. Before
    // Bind.
    void AddStreamEvent(std::string name, std::function<std::string()> read);

  private:
    using SteadyClock = std::chrono::steady_clock;

    struct StreamEvent {
        std::string name;
        std::function<std::string()> read;
        // What of the JSON counts as a change; the whole of it when empty.
        std::function<std::string(const std::string&)> notable;
    };

    // The events whose JSON changed since `sent` (what each stood for when last sent), as the
    // stream's text; `sent` takes what they stand for now.
    std::string StreamEvents(std::vector<std::string>& sent) const;
    // Every request the console answers, in one table; then the web files.
    void Route();
    // The frames as they are sent, with the state and the other events (GET /api/frames).
    void StreamFrames(httplib::Response& response);
    bool KnownHost(std::string_view host) const;

    net::HostPort address_;
    std::string token_;
    std::vector<std::string> hostNames_;
    std::atomic<int> streams_{0};
    std::filesystem::path webDir_;
    OrderDesk& desk_;
    FrameFeed& feed_;
    std::function<std::string()> stateJson_;
    std::vector<StreamEvent> events_;
    ConsoleSources sources_;
    std::unique_ptr<GuardedServer> server_;
    std::thread thread_;
};

// Whether the Origin header `origin` names the site that the Host header `host` does: the same
// host, port 80 when none is given, and http (the console's only scheme), compared whole.
bool SameOrigin(std::string_view origin, std::string_view host);

// Whether the Authorization header `header` carries the bearer token `token` (the scheme's name
// in any case).
bool CarriesToken(std::string_view header, std::string_view token);

// Whether `given` equals `expected`, taking the same time whatever the first difference.
bool SameSecret(std::string_view given, std::string_view expected);

// The file under `root` that the URL path `path` names, or none when it names anything outside
// it, a folder without index.html, or no regular file.
std::optional<std::filesystem::path> WebFile(const std::filesystem::path& root,
                                             std::string_view path);

}  // namespace tvk::agent
