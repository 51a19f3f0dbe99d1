#include "tvkagent/http_console.h"

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform.h"
#include "tvkagent/guarded_server.h"
#include "tvkagent/preview.h"

namespace tvk {

namespace {

using Json = nlohmann::json;

constexpr std::size_t MaxWebFileBytes = 16 * 1024 * 1024;
// Workers for connections: every event stream, and room for many slow clients besides (each
// held at most a few seconds) with the console's own requests still served. Idle workers cost
// only their stacks' address space.
constexpr std::size_t Workers = HttpConsole::MaxStreams + 64;
// An order's body plus its request line and headers.
constexpr std::size_t MaxRequestBytes = MaxOrderBytes + 64 * 1024;

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

bool IsNumericAddress(const std::string& host) {
    unsigned char bytes[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 ||
           inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

bool ChangesSomething(const httplib::Request& request) {
    return request.method != "GET" && request.method != "HEAD" && request.method != "OPTIONS";
}

void Answer(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace),
                         "application/json");
}

void Refuse(httplib::Response& response, int status, const std::string& reason,
            std::size_t item = 0, const std::string& field = {}, std::size_t zone = 0) {
    response.status = status;
    response.set_content(RefusalJson(reason, item, field, zone), "application/json");
    // The body of a refused request may be left unread.
    response.set_header("Connection", "close");
    GuardedServer::CloseAfterThisRequest();
}

const char* ContentType(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    for (const auto& [known, type] :
         {std::pair{".html", "text/html; charset=utf-8"},
          std::pair{".css", "text/css; charset=utf-8"},
          std::pair{".js", "text/javascript; charset=utf-8"},
          std::pair{".json", "application/json"}, std::pair{".svg", "image/svg+xml"},
          std::pair{".png", "image/png"}, std::pair{".ico", "image/x-icon"},
          std::pair{".txt", "text/plain; charset=utf-8"}, std::pair{".woff2", "font/woff2"}}) {
        if (extension == known) return type;
    }
    return "application/octet-stream";
}

bool IsPlainSegment(std::string_view segment) {
    return !segment.empty() && segment != "." && segment != ".." &&
           segment.find_first_of(std::string_view("\\\0", 2)) == std::string_view::npos;
}

}  // namespace

bool CarriesToken(std::string_view header, std::string_view token) {
    constexpr std::string_view Scheme = "bearer ";
    if (header.size() < Scheme.size() || Lower(header.substr(0, Scheme.size())) != Scheme) {
        return false;
    }
    return SameSecret(header.substr(Scheme.size()), token);
}

bool SameSecret(std::string_view given, std::string_view expected) {
    unsigned difference = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const char other = expected.empty() ? 0 : expected[i % expected.size()];
        difference |= static_cast<unsigned char>(given[i] ^ other);
    }
    return difference == 0 && !expected.empty();
}

std::optional<std::filesystem::path> WebFile(const std::filesystem::path& root,
                                             std::string_view path) {
    if (!path.starts_with("/")) return std::nullopt;
    std::filesystem::path relative;
    std::size_t at = 1;
    while (at <= path.size()) {
        const auto end = std::min(path.find('/', at), path.size());
        const std::string_view segment = path.substr(at, end - at);
        if (!segment.empty()) {
            if (!IsPlainSegment(segment)) return std::nullopt;
            relative /= std::string(segment);
        }
        at = end + 1;
    }
    std::error_code error;
    const auto base = std::filesystem::canonical(root, error);
    if (error) return std::nullopt;
    auto file = std::filesystem::canonical(base / relative, error);
    if (error) return std::nullopt;
    if (std::filesystem::is_directory(file, error)) file /= "index.html";
    file = std::filesystem::canonical(file, error);
    if (error || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
    // A link inside the folder may not lead out of it.
    const auto [rootEnd, fileAt] = std::ranges::mismatch(base, file);
    if (rootEnd != base.end()) return std::nullopt;
    return file;
}

HttpConsole::HttpConsole(HostPort address, std::string token, std::vector<std::string> hostNames,
                         std::filesystem::path webDir, OrderDesk& desk, FrameFeed& feed,
                         std::function<std::string()> stateJson)
    : address_(std::move(address)),
      token_(std::move(token)),
      hostNames_(std::move(hostNames)),
      webDir_(std::move(webDir)),
      desk_(desk),
      feed_(feed),
      stateJson_(std::move(stateJson)),
      server_(std::make_unique<GuardedServer>(MaxRequestBytes)) {
    server_->new_task_queue = [] { return new httplib::ThreadPool(Workers); };
    server_->set_socket_options(platform::ReuseAddressOnly);
}

HttpConsole::~HttpConsole() {
    Stop();
}

Result<void, ConsoleError> HttpConsole::Bind() {
    Route();
    errno = 0;
    bool bound = false;
    if (address_.port == 0) {
        const int port = server_->bind_to_any_port(address_.host);
        bound = port > 0;
        if (bound) address_.port = port;
    } else {
        bound = server_->bind_to_port(address_.host, address_.port);
    }
    if (bound) return {};
    return Failure<ConsoleError>{ConsoleError::CannotListen, errno != 0
                                                                 ? Lower(std::strerror(errno))
                                                                 : "the address cannot be used"};
}

bool HttpConsole::KnownHost(std::string_view host) const {
    // HOST:PORT, [V6]:PORT, or a name alone for port 80.
    std::string name(host);
    std::string port = "80";
    const auto colon = host.rfind(':');
    const auto bracket = host.rfind(']');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
    }
    if (port != std::to_string(address_.port)) return false;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
    }
    name = Lower(name);
    if (name == "localhost" || name == Lower(address_.host) || IsNumericAddress(name)) return true;
    return std::ranges::any_of(hostNames_,
                               [&](const std::string& known) { return Lower(known) == name; });
}

void HttpConsole::Serve() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

void HttpConsole::Stop() {
    feed_.Close();  // ends the event streams, whose threads the server waits for
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string HttpConsole::Address() const {
    const bool bracket = address_.host.find(':') != std::string::npos;
    const std::string host = bracket ? "[" + address_.host + "]" : address_.host;
    return "http://" + host + ":" + std::to_string(address_.port) + "/";
}

void HttpConsole::Route() {
    httplib::Server& server = *server_;
    server.set_payload_max_length(MaxOrderBytes);

    // Every check is made on the request's head, before any body is read.
    server.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            using Outcome = httplib::Server::HandlerResponse;
            auto refuse = [&](int status, const std::string& reason) {
                Refuse(response, status, reason);
                return Outcome::Handled;
            };
            const std::string host = request.get_header_value("Host");
            if (!KnownHost(host)) {
                return refuse(421, "\"Host\": not a name of this console (see http-host)");
            }
            if (ChangesSomething(request) && request.has_header("Origin") &&
                Lower(request.get_header_value("Origin")) != "http://" + Lower(host)) {
                return refuse(403, "\"Origin\": orders come only from the console's own pages");
            }
            // The console's files hold no secret; the page asks for the token itself.
            const bool needsToken = request.path.starts_with("/api/") || ChangesSomething(request);
            if (token_.empty() || !needsToken ||
                CarriesToken(request.get_header_value("Authorization"), token_)) {
                return Outcome::Unhandled;
            }
            response.set_header("WWW-Authenticate", "Bearer");
            return refuse(401, "\"Authorization\": a valid bearer token is needed");
        });

    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            Refuse(response, 500, "the request cannot be served");
        });

    server.Get("/api/state", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(stateJson_(), "application/json");
    });

    for (const auto& [path, kind] :
         {std::pair{"/api/show", OrderKind::Show}, std::pair{"/api/text", OrderKind::Text},
          std::pair{"/api/alert", OrderKind::Alert},
          std::pair{"/api/command", OrderKind::Command}}) {
        server.Post(path, [this, kind = kind](const httplib::Request& request,
                                              httplib::Response& response) {
            const OrderOutcome outcome = desk_.Take(kind, request.body);
            if (outcome) {
                Json answer = {{"ok", true}, {"kept", outcome->kept}};
                if (!outcome->kept) answer["error"] = outcome->message;
                Answer(response, 200, answer);
            } else {
                Refuse(response, 400, outcome.Message(), outcome.Error().item,
                       outcome.Error().field, outcome.Error().zone);
            }
        });
    }

    server.Get("/api/frames", [this](const httplib::Request&, httplib::Response& response) {
        if (++streams_ > MaxStreams) {
            --streams_;
            Refuse(response, 503, "too many frame streams at once");
            return;
        }
        response.set_header("Cache-Control", "no-cache");
        response.set_chunked_content_provider(
            "text/event-stream",
            // The frame on the board first: it may stand for a long time before the next.
            [this, seen = std::max<std::uint64_t>(feed_.Latest(), 1) - 1](
                std::size_t, httplib::DataSink& sink) mutable {
                DisplayFrame frame;
                if (feed_.Next(seen, frame, std::chrono::seconds(1))) {
                    const std::string event = "data: " + FrameHex(frame) + "\n\n";
                    return sink.write(event.data(), event.size());
                }
                if (feed_.Closed()) {
                    sink.done();
                    return true;
                }
                // Nothing to show just now; a comment finds out whether the watcher is gone.
                constexpr std::string_view KeepAlive = ": waiting\n\n";
                return sink.write(KeepAlive.data(), KeepAlive.size());
            },
            [this](bool) { --streams_; });
    });

    if (moreRoutes_) moreRoutes_(server);

    server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        if (request.path.starts_with("/api/")) {
            Refuse(response, 404, "no such request");
            return;
        }
        const auto file = WebFile(webDir_, request.path);
        std::error_code error;
        const auto size = file ? std::filesystem::file_size(*file, error) : 0;
        std::ifstream in;
        if (file && !error && size <= MaxWebFileBytes) in.open(*file, std::ios::binary);
        std::string bytes(in.is_open() ? size : 0, '\0');
        if (!in.is_open() || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
            Refuse(response, 404, "no such file");
            return;
        }
        response.set_content(bytes, ContentType(*file));
    });

    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) return;
        Refuse(response, response.status,
               response.status == 404 ? "no such request" : "the request cannot be served");
    });
}

}  // namespace tvk
