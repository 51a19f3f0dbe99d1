#include "tvkagent/http_console.h"
#include "tvkagent/preview.h"

#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

namespace tvk {

namespace {

using Json = nlohmann::json;

constexpr std::size_t MaxWebFileBytes = 16 * 1024 * 1024;

void Answer(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void Refuse(httplib::Response& response, int status, const std::string& reason) {
    Answer(response, status, Json{{"error", reason}});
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

HttpConsole::HttpConsole(HostPort address, std::string token, std::filesystem::path webDir,
                         OrderDesk& desk, FrameFeed& feed, std::function<std::string()> stateJson)
    : address_(std::move(address)),
      token_(std::move(token)),
      webDir_(std::move(webDir)),
      desk_(desk),
      feed_(feed),
      stateJson_(std::move(stateJson)),
      server_(std::make_unique<httplib::Server>()) {}

HttpConsole::~HttpConsole() {
    Stop();
}

ConsoleError HttpConsole::Bind() {
    Route();
    if (address_.port == 0) {
        const int port = server_->bind_to_any_port(address_.host);
        if (port <= 0) return ConsoleError::CannotListen;
        address_.port = port;
    } else if (!server_->bind_to_port(address_.host, address_.port)) {
        return ConsoleError::CannotListen;
    }
    return ConsoleError::None;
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

    server.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            // The console's files hold no secret; the page asks for the token itself.
            if (token_.empty() || !request.path.starts_with("/api/")) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            const std::string header = request.get_header_value("Authorization");
            constexpr std::string_view Scheme = "Bearer ";
            const bool good = header.starts_with(Scheme) &&
                              SameSecret(std::string_view(header).substr(Scheme.size()), token_);
            if (good) return httplib::Server::HandlerResponse::Unhandled;
            response.set_header("WWW-Authenticate", "Bearer");
            Refuse(response, 401, "\"Authorization\": a valid bearer token is needed");
            return httplib::Server::HandlerResponse::Handled;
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
            if (outcome.Accepted()) {
                Answer(response, 200, Json{{"ok", true}});
            } else {
                Refuse(response, 400, outcome.message);
            }
        });
    }

    server.Get("/api/frames", [this](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-cache");
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, seen = feed_.Latest()](std::size_t, httplib::DataSink& sink) mutable {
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
            });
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
