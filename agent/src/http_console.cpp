/*
 * Serves a sign board's web console over HTTP: JSON reads and orders under /api/, an event stream
 * of frames and state, and static pages from a folder. The owner calls Bind, which sets up the
 * routes and takes the port, then Serve, which listens on a thread of its own, and at the end
 * Stop. A request first passes the head check (Host, then Origin, then token) and then reaches the
 * first route that matches. Orders go to the OrderDesk and previews to AnswerPreview; frames come
 * from the FrameFeed, whose closing ends the streams.
 */
#include "tvkagent/http_console.h"

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform.h"
#include "tvkagent/console_addresses.h"
#include "tvkagent/console_font.h"
#include "tvkagent/console_limits.h"
#include "tvkagent/guarded_server.h"
#include "tvkagent/packed_answer.h"
#include "tvkagent/preview.h"

namespace tvk::agent {

namespace {

using Json = nlohmann::json;

// A web file is read whole into memory to answer a request, so a larger one gets a 404; one of
// exactly this size is still served.
constexpr std::size_t MaxWebFileBytes = 16 * 1024 * 1024;

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // non-ASCII bytes are where char is signed.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// A Host header's or an origin's HOST[:PORT] or [V6][:PORT]: the name, lowercase and without
// brackets, and the port, 80 when none is given.
struct Authority {
    std::string name;
    int port = 80;
};

// Splits at the last colon only when it stands after the closing bracket. "[::1]:8080" has its
// last colon at 5 and the bracket at 4, so the port is 8080; in "[::1]" the last colon is at 2,
// inside the brackets, so the whole text is the name and the port stays 80. An IPv6 address
// without brackets is cut at its last colon.
std::optional<Authority> ReadAuthority(std::string_view text) {
    Authority authority;
    std::string_view name = text;
    const auto colon = text.rfind(':');
    const auto bracket = text.rfind(']');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        name = text.substr(0, colon);
        const std::string_view digits = text.substr(colon + 1);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), authority.port);
        // The digits must be used up entirely: "host:", "host:80x", "host:0" and "host:70000" all
        // give nullopt, and so does a number too large for an int, which from_chars reports as an
        // error.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            authority.port < 1 || authority.port > 65535) {
            return std::nullopt;
        }
    }
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
    }
    if (name.empty()) return std::nullopt;
    authority.name = Lower(name);
    return authority;
}

bool IsNumericAddress(const std::string& host) {
    // Sized for the longer IPv6 form, so the buffer serves both calls; the bytes are thrown away
    // and only the return value counts.
    unsigned char bytes[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 ||
           inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

// Tells by the method alone. The head check asks such requests for a matching Origin and for the
// token on any path, not just under /api/.
bool ChangesSomething(const httplib::Request& request) {
    return request.method != "GET" && request.method != "HEAD" && request.method != "OPTIONS";
}

void Answer(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    // The replace handler puts U+FFFD in place of invalid UTF-8; with the default handler dump
    // would throw on such a string.
    response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace),
                         "application/json");
}

void Refuse(httplib::Response& response, int status, const std::string& reason,
            net::RefusalCode code = net::RefusalCode::Other) {
    GuardedServer::Refuse(response, status, RefusalJson(reason, code));
}

void Refuse(httplib::Response& response, int status, const net::Refusal& refusal) {
    GuardedServer::Refuse(response, status, RefusalJson(refusal));
}

// The extension is compared as it is written, so "app.min.js" is JavaScript but "PAGE.HTML" falls
// through to application/octet-stream.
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

// A strong validator of a web file's bytes as they are on disk: its size and time of change.
std::string FileTag(const std::filesystem::path& file, std::uintmax_t size) {
    std::error_code error;
    const auto changed = std::filesystem::last_write_time(file, error);
    // When the time cannot be read the tag rests on the size alone. A file of 1000 bytes gives a
    // tag that begins with "3e8-, as both parts are written in hexadecimal.
    const auto ticks = error ? 0 : changed.time_since_epoch().count();
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%jx-%llx\"", size, static_cast<unsigned long long>(ticks));
    return tag;
}

// Whether an If-None-Match header names `tag` (compared weakly, as GET asks) or is `*`.
bool NamesTag(std::string_view header, std::string_view tag) {
    // Takes one candidate per round. Without a further comma min() gives the rest of the header,
    // and the second min() then empties it, which ends the loop. For W/"a-1", "b-2" the candidates
    // are "a-1" and "b-2".
    while (!header.empty()) {
        const auto comma = std::min(header.find(','), header.size());
        std::string_view candidate = header.substr(0, comma);
        header.remove_prefix(std::min(comma + 1, header.size()));
        while (candidate.starts_with(' ')) candidate.remove_prefix(1);
        while (candidate.ends_with(' ')) candidate.remove_suffix(1);
        if (candidate.starts_with("W/")) candidate.remove_prefix(2);
        if (candidate == "*" || candidate == tag) return true;
    }
    return false;
}

// What of the state a watcher is told again when it changes: all but the counts that move with
// every frame (the frames sent, the line's load), which would make every look a change.
std::string NotableState(const std::string& stateJson) {
    // Parsing with exceptions off gives a discarded value on bad JSON; the text is then compared
    // whole, so a change in it is still noticed.
    Json state = Json::parse(stateJson, nullptr, false);
    if (state.is_discarded() || !state.is_object()) return stateJson;
    state.erase("frames");
    state.erase("line");
    return state.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool IsPlainSegment(std::string_view segment) {
    // The set is given with its length, 2, because a plain literal would end at the NUL and leave
    // only the backslash, which separates folders on Windows.
    return !segment.empty() && segment != "." && segment != ".." &&
           segment.find_first_of(std::string_view("\\\0", 2)) == std::string_view::npos;
}

}  // namespace

bool SameOrigin(std::string_view origin, std::string_view host) {
    constexpr std::string_view Scheme = "http://";
    const std::string site = Lower(origin);
    if (!site.starts_with(Scheme)) return false;
    const std::string_view authority = std::string_view(site).substr(Scheme.size());
    // An origin is a scheme, a host and a port, nothing more.
    if (authority.find_first_of("/?#@\\ ") != std::string_view::npos) return false;
    const auto theirs = ReadAuthority(authority);
    const auto ours = ReadAuthority(host);
    return theirs && ours && theirs->name == ours->name && theirs->port == ours->port;
}

// The scheme's name is matched in any case, but the token after its single space is compared
// exactly.
bool CarriesToken(std::string_view header, std::string_view token) {
    constexpr std::string_view Scheme = "bearer ";
    if (header.size() < Scheme.size() || Lower(header.substr(0, Scheme.size())) != Scheme) {
        return false;
    }
    return SameSecret(header.substr(Scheme.size()), token);
}

// Goes through all of `given` instead of stopping at the first difference, so the time taken does
// not tell how many leading characters were right. `expected` is repeated to cover a longer
// `given`: "abab" against "ab" differs in no byte, and only the length test at the start refuses
// it. An empty `expected` matches nothing, not even an empty `given`.
bool SameSecret(std::string_view given, std::string_view expected) {
    unsigned difference = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const char other = expected.empty() ? 0 : expected[i % expected.size()];
        difference |= static_cast<unsigned char>(given[i] ^ other);
    }
    return difference == 0 && !expected.empty();
}

// Maps a request path to an existing regular file under `root`, or nullopt. Empty segments are
// skipped, so "/a//b" is "a/b", and "/" leaves `relative` empty, which leads to the root's own
// index.html.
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
    // Resolved a second time because the index.html just added may be missing or may itself be a
    // link.
    file = std::filesystem::canonical(file, error);
    if (error || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
    // A link inside the folder may not lead out of it.
    const auto [rootEnd, fileAt] = std::ranges::mismatch(base, file);
    // The paths are compared by component, not by character: for the base /srv/web the file
    // /srv/web2/a differs at "web2", although its text begins with the same letters. The whole
    // base must be used up for the file to lie inside.
    if (rootEnd != base.end()) return std::nullopt;
    return file;
}

HttpConsole::HttpConsole(net::HostPort address, std::string token,
                         std::vector<std::string> hostNames, std::filesystem::path webDir,
                         OrderDesk& desk, FrameFeed& feed, std::function<std::string()> stateJson,
                         ConsoleSources sources)
    : address_(std::move(address)),
      token_(std::move(token)),
      hostNames_(std::move(hostNames)),
      webDir_(std::move(webDir)),
      desk_(desk),
      feed_(feed),
      stateJson_(std::move(stateJson)),
      sources_(std::move(sources)),
      server_(std::make_unique<GuardedServer>(net::MaxOrderBytes, MaxConnections,
                                              MaxConnectionsPerPeer)) {
    // The state is the first stream event, and the only one added here with a filter; those of
    // AddStreamEvent are compared by their full text.
    events_.push_back({"state", stateJson_, NotableState});
    server_->set_socket_options(platform::ReuseAddressOnly);
}

HttpConsole::~HttpConsole() {
    // A std::thread still joinable when destroyed ends the program, so the destructor stops and
    // joins even if the owner did not.
    Stop();
}

// Routes are set up before the port is taken, so no connection can meet a server without its
// checks. Call it once, before Serve.
Result<void, ConsoleError> HttpConsole::Bind() {
    Route();
    // Cleared so that a failure that sets no errno is not reported with the reason of some earlier
    // call.
    errno = 0;
    if (const int port = server_->Bind(address_.host, address_.port); port > 0) {
        // Keeps the port the server reports, since KnownHost compares the Host header's port with
        // it and Address names it.
        address_.port = port;
        return {};
    }
    return Failure<ConsoleError>{ConsoleError::CannotListen, errno != 0
                                                                 ? Lower(std::strerror(errno))
                                                                 : "the address cannot be used"};
}

// A numeric address is accepted whatever it is, since it is no name that another site could have
// pointed here; other names must be localhost, the address listened on or one of hostNames_. The
// port must match too, so a Host without one fits only port 80.
bool HttpConsole::KnownHost(std::string_view host) const {
    const auto authority = ReadAuthority(host);
    if (!authority || authority->port != address_.port) return false;
    const std::string& name = authority->name;
    if (name == "localhost" || name == Lower(address_.host) || IsNumericAddress(name)) return true;
    return std::ranges::any_of(hostNames_,
                               [&](const std::string& known) { return Lower(known) == name; });
}

// Takes no lock, while the streams walk events_ on the server's threads, so events must be added
// before Serve.
void HttpConsole::AddStreamEvent(std::string name, std::function<std::string()> read) {
    events_.push_back({std::move(name), std::move(read), {}});
}

// `sent` belongs to one watcher and holds, by the index of the event, what it was last told. It
// starts as empty strings, so an event whose text is empty is not sent until it has some. A reader
// must give its data on one line, as a line break would end the data field.
std::string HttpConsole::StreamEvents(std::vector<std::string>& sent) const {
    sent.resize(events_.size());
    std::string text;
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const StreamEvent& event = events_[i];
        std::string data = event.read();
        std::string notable = event.notable ? event.notable(data) : data;
        if (notable == sent[i]) continue;
        // Remembers the filtered text but sends the full one, so the watcher still gets the frame
        // counts whenever something else has changed.
        sent[i] = std::move(notable);
        text += "event: " + event.name + "\ndata: " + data + "\n\n";
    }
    return text;
}

void HttpConsole::Serve() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

// May be called again, and without Serve: the thread is joined only while it is joinable.
void HttpConsole::Stop() {
    feed_.Close();  // ends the event streams, whose threads the server waits for
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

// Gives the connection to a provider that the server calls again and again, each call writing at
// most one piece. Its captured variables are the watcher's own state. `seen` starts one before the
// latest frame, so that the standing one counts as new: from 5 it is 4, while from 0 it stays 0
// instead of wrapping round.
void HttpConsole::StreamFrames(httplib::Response& response) {
    if (++streams_ > MaxStreams) {
        // This path sets no provider, so the release function below does not run for it and the
        // place must be given back here.
        --streams_;
        Refuse(response, 503, "too many frame streams at once", net::RefusalCode::Busy);
        return;
    }
    response.set_header("Cache-Control", "no-cache");
    response.set_chunked_content_provider(
        "text/event-stream",
        // The frame on the board first: it may stand for a long time before the next. Then
        // the state and the other events, and each again when it changes.
        [this, seen = std::max<std::uint64_t>(feed_.Latest(), 1) - 1, opening = true,
         sent = std::vector<std::string>(), nextLook = SteadyClock::time_point(),
         quietSince = SteadyClock::now()](std::size_t, httplib::DataSink& sink) mutable {
            const auto now = SteadyClock::now();
            // The first call skips the look so that the frame goes out first; nextLook starts at
            // the clock's epoch, so the second call looks at once.
            if (!std::exchange(opening, false) && now >= nextLook) {
                nextLook = now + StreamLookEvery;
                if (const std::string events = StreamEvents(sent); !events.empty()) {
                    quietSince = now;
                    return sink.write(events.data(), events.size());
                }
            }
            DisplayFrame frame;
            // The wait for a frame is bounded by StreamLookEvery, so the events are looked at
            // again even while the picture stands still.
            if (feed_.Next(seen, frame, StreamLookEvery)) {
                quietSince = SteadyClock::now();
                const std::string event = "data: " + FrameHex(frame) + "\n\n";
                return sink.write(event.data(), event.size());
            }
            if (feed_.Closed()) {
                sink.done();
                return true;
            }
            // Returning true without writing keeps the stream open and has the provider called
            // again. A failed write returns false, which ends the stream and, through the release
            // function, frees its place.
            if (SteadyClock::now() - quietSince < KeepAliveEvery) return true;
            // Nothing to show for a while; a comment finds out whether the watcher is gone.
            quietSince = SteadyClock::now();
            constexpr std::string_view KeepAlive = ": waiting\n\n";
            return sink.write(KeepAlive.data(), KeepAlive.size());
        },
        [this](bool) { --streams_; });
}

std::string HttpConsole::Address() const {
    return ConsoleUrl(address_.host, address_.port);
}

void HttpConsole::Route() {
    GuardedServer& server = *server_;

    // Every check is made on the request's head, before any body is read.
    server.SetHeadCheck([this](const httplib::Request& request, httplib::Response& response) {
        using Outcome = httplib::Server::HandlerResponse;
        auto refuse = [&](int status, const std::string& reason) {
            Refuse(response, status, reason);
            return Outcome::Handled;
        };
        const std::string host = request.get_header_value("Host");
        if (!KnownHost(host)) {
            return refuse(421, "\"Host\": not a name of this console (see http-host)");
        }
        // A request without an Origin header, as programs other than browsers send, goes on to the
        // token check.
        if (ChangesSomething(request) && request.has_header("Origin") &&
            !SameOrigin(request.get_header_value("Origin"), host)) {
            return refuse(403, "\"Origin\": orders come only from the console's own pages");
        }
        // The console's files hold no secret; the page asks for the token itself.
        const bool needsToken = request.path.starts_with("/api/") || ChangesSomething(request);
        // An empty token_ turns this check off. Otherwise GET /index.html passes without a token,
        // while GET /api/state and a POST to any path need one. Unhandled lets the request go on
        // to its route.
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

    // From here to the end of Route the name Json is this content type and hides the nlohmann
    // alias.
    constexpr const char* Json = "application/json";
    using Read = httplib::Server::Handler;
    const std::pair<const char*, Read> reads[] = {
        {"/api/state",
         [this](const httplib::Request& request, httplib::Response& response) {
             SetPackedContent(request, response, stateJson_(), Json);
         }},
        // The show that plays; an empty one before any.
        {"/api/show",
         [this](const httplib::Request& request, httplib::Response& response) {
             // currentShow is called without a test and so must be set; `values` and `watchDraft`
             // may be left empty.
             std::string show = sources_.currentShow();
             SetPackedContent(request, response,
                              show.empty() ? R"({"items": []})" : std::move(show), Json);
         }},
        // The same for the agent's whole life: made once.
        {"/api/limits",
         [limits = ConsoleLimitsJson()](const httplib::Request&, httplib::Response& response) {
             response.set_content(limits, Json);
         }},
        {"/api/boards",
         [this](const httplib::Request& request, httplib::Response& response) {
             SetPackedContent(request, response, sources_.boards.ListJson(), Json);
         }},
        {"/api/frames",
         [this](const httplib::Request&, httplib::Response& response) { StreamFrames(response); }},
    };
    // Makes the handler for one kind of order. `kind` is captured by value because the handler
    // outlives this call.
    const auto order = [this](net::OrderKind kind) -> GuardedServer::BodyHandler {
        return [this, kind](const httplib::Request&, std::string_view body,
                            httplib::Response& response) {
            const OrderOutcome outcome = desk_.Take(kind, body);
            if (outcome) {
                Answer(response, 200, net::ToJson(TakenAnswer(*outcome)));
            } else {
                // Busy: the order itself is fine, and may be sent again later.
                Refuse(response, outcome.ErrorKind() == OrderError::Busy ? 503 : 400,
                       RefusalOf(outcome.Error()));
            }
        };
    };
    const std::pair<const char*, GuardedServer::BodyHandler> asks[] = {
        {"/api/show", order(net::OrderKind::Show)},
        {"/api/text", order(net::OrderKind::Text)},
        {"/api/alert", order(net::OrderKind::Alert)},
        {"/api/command", order(net::OrderKind::Command)},
        {"/api/preview",
         [this](const httplib::Request& request, std::string_view body,
                httplib::Response& response) {
             const show::ValueTable values =
                 sources_.values ? sources_.values() : show::ValueTable{};
             // The topics of a draft's values that nothing gave yet are listened to from now
             // on, for the preview the console asks for next.
             std::vector<std::string> unheard;
             // AnswerPreview gets pointers to `values` and `unheard`, so both are locals that last
             // until it returns; the topics it noted are passed on only afterwards.
             const PreviewAnswer answer =
                 AnswerPreview(sources_.reader, body, request.get_param_value("frames"),
                               request.get_param_value("start"), &sources_.stopping,
                               {&values, sources_.draftValue, &unheard});
             if (!unheard.empty() && sources_.watchDraft) sources_.watchDraft(unheard);
             response.status = answer.status;
             SetPackedContent(request, response, answer.body, Json);
         }},
    };
    // The library takes the first pattern that matches, in the order of registration, so the exact
    // paths must come before the ".*" routes.
    for (const auto& [path, read] : reads) server.Get(path, read);
    RouteFontRequest(server, sources_.reader);
    for (const auto& [path, ask] : asks) server.PostWithBody(path, ask);

    // Any other POST, its body unread (the library would read it whole).
    server.Post(".*",
                [](const httplib::Request&, httplib::Response& response,
                   const httplib::ContentReader&) { Refuse(response, 404, "no such request"); });

    server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        // An unknown /api/ path is refused here, before it could be looked up as a file in the web
        // folder.
        if (request.path.starts_with("/api/")) {
            Refuse(response, 404, "no such request");
            return;
        }
        const auto file = WebFile(webDir_, request.path);
        std::error_code error;
        const auto size = file ? std::filesystem::file_size(*file, error) : 0;
        if (!file || error || size > MaxWebFileBytes) {
            Refuse(response, 404, "no such file");
            return;
        }
        // The browser keeps the files and asks each time whether they changed (they do when
        // the agent is upgraded): a reload costs a 304 a file.
        const std::string tag = FileTag(*file, size);
        response.set_header("Cache-Control", "no-cache");
        response.set_header("ETag", tag);
        // Answered before the file is opened, so an unchanged file costs no read.
        if (NamesTag(request.get_header_value("If-None-Match"), tag)) {
            response.status = 304;
            return;
        }
        std::ifstream in(*file, std::ios::binary);
        std::string bytes(size, '\0');
        // Exactly `size` bytes are asked for; a file that has become shorter since its size was
        // taken fails the read and gets a 404, not a body padded with zeros.
        if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
            Refuse(response, 404, "no such file");
            return;
        }
        SetPackedContent(request, response, std::move(bytes), ContentType(*file));
    });

    // The library calls this for error statuses, including those of Refuse. An answer that already
    // has a body or a provider is left alone, so the specific reasons given above are not
    // overwritten.
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty() || response.content_provider_) return;
        Refuse(response, response.status,
               response.status == 404 ? "no such request" : "the request cannot be served");
    });
}

}  // namespace tvk::agent
