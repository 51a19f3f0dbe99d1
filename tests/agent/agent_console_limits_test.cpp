// tvkd's HTTP console at its limits: bodies of any type and encoding held to one limit, counted
// unpacked; a head that refuses the body before the client is told to send it; the Origin
// compared as a whole site; previews as late as the clock can count; and crowds of slow clients,
// from the owner's address or from many, that leave the owner's requests answered. Every load
// stays on the loopback, bounded in connections and time.

#include <brotli/encode.h>
#include <httplib.h>
#include <zlib.h>

#include <csignal>
#include <map>
#include <memory>
#include <vector>

#include "tvkagent/http_console.h"
#include "tvkagent/preview.h"
#include "tvktest/agent_rig.h"
#include "tvktest/raw_client.h"

namespace agenttest {
namespace {

using tvktest::RawClient;

constexpr std::size_t Limit = tvk::net::MaxOrderBytes;

// `text` packed as a client sends it with Content-Encoding `encoding`: gzip, deflate (zlib's
// format) or br; as it is for none.
std::string Packed(std::string_view encoding, const std::string& text) {
    if (encoding.empty()) return text;
    if (encoding == "br") {
        std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
        std::size_t size = out.size();
        EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                          BROTLI_MODE_GENERIC, text.size(),
                                          reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                          reinterpret_cast<std::uint8_t*>(out.data())));
        out.resize(size);
        return out;
    }
    z_stream stream{};
    const int windowBits = encoding == "gzip" ? 15 + 16 : 15;
    EXPECT_EQ(
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY),
        Z_OK);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A show of one text item, padded with spaces to exactly `size` bytes of JSON.
std::string ShowOfSize(std::size_t size, const std::string& text = "BIG") {
    std::string show = Json{{"items", {{{"text", text}, {"seconds", 60}}}}}.dump();
    show.insert(show.size() - 1, size - show.size(), ' ');
    return show;
}

class ConsoleLimits : public ::testing::Test {
  protected:
    // The console refuses a body by its head and closes while the client still sends it: the
    // client's write then fails, which must not end the test program.
    ConsoleLimits() { signal(SIGPIPE, SIG_IGN); }

    void StartBoard(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> options = {"--http", "127.0.0.1:" + std::to_string(httpPort)};
        options.insert(options.end(), extra.begin(), extra.end());
        board.emplace(dir, "b1", broker.Port(), options);
        ASSERT_TRUE(Eventually([&] { return Listening(httpPort); })) << board->agent->Errors();
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(httpPort); }

    // The agent still runs and its console answers at once.
    void ExpectAnswering() {
        ASSERT_TRUE(board->agent->Running()) << board->agent->Errors();
        const auto state = client.Get("/api/state");
        EXPECT_TRUE(state && state->status == 200);
    }

    TempDir dir;
    Broker broker;
    int httpPort = FreePort();
    httplib::Client client{"127.0.0.1", httpPort};
    std::optional<Board> board;
};

struct BodyCase {
    const char* name;
    const char* path;
    const char* type;
    const char* encoding;  // the Content-Encoding; "": none
    std::string body;      // before packing
    int status;
    const char* says = nullptr;  // in the answer's "error"
};

TEST_F(ConsoleLimits, EveryBodyIsHeldToOneLimitWhateverItsTypeCountedUnpacked) {
    StartBoard();
    const std::string big = ShowOfSize(20 * 1024);  // beyond the library's own form limit
    const std::string bomb(64 * 1024 * 1024, ' ');  // a few tens of KiB packed
    const BodyCase cases[] = {
        {"curl's default form type", "/api/show", "application/x-www-form-urlencoded", "", big,
         200},
        {"plain text type", "/api/show", "text/plain", "", big, 200},
        {"no type", "/api/show", "", "", big, 200},
        {"form type, preview", "/api/preview?frames=1", "application/x-www-form-urlencoded", "",
         big, 200},
        {"gzip", "/api/show", "application/json", "gzip", big, 200},
        {"deflate", "/api/show", "application/json", "deflate", big, 200},
        // br's decoder may hold a window of 16 MiB for each body.
        {"br", "/api/show", "application/json", "br", big, 415, "gzip and deflate only"},
        {"an encoding nobody unpacks", "/api/show", "application/json", "compress", big, 415,
         "Content-Encoding"},
        {"exactly the limit, unpacked", "/api/show", "application/json", "gzip", ShowOfSize(Limit),
         200},
        {"a byte beyond, unpacked", "/api/show", "application/json", "gzip", ShowOfSize(Limit + 1),
         413, "too large"},
        {"a byte beyond, plain", "/api/show", "application/x-www-form-urlencoded", "",
         ShowOfSize(Limit + 1), 413, "2097152"},
        {"gzip bomb", "/api/show", "application/json", "gzip", bomb, 413, "too large"},
        {"deflate bomb", "/api/text", "text/plain", "deflate", bomb, 413, "too large"},
        {"gzip bomb, preview", "/api/preview", "application/json", "gzip", bomb, 413, "2097152"},
        {"gzip bomb, no such route", "/api/nothing", "application/json", "gzip", bomb, 404},
        {"a form of parts", "/api/show", "multipart/form-data; boundary=x", "",
         "--x\r\nContent-Disposition: form-data; name=\"show\"\r\n\r\n" + big + "\r\n--x--\r\n",
         415, "form"},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers headers;
        if (*c.encoding) headers.emplace("Content-Encoding", c.encoding);
        const auto answer = client.Post(c.path, headers, Packed(c.encoding, c.body), c.type);
        ASSERT_TRUE(answer) << httplib::to_string(answer.error());
        EXPECT_EQ(answer->status, c.status) << answer->body.substr(0, 300);
        if (c.says) {
            EXPECT_NE(answer->body.find(c.says), std::string::npos) << answer->body;
        }
    }
    // A packed body that does not unpack.
    const auto broken =
        client.Post("/api/show", {{"Content-Encoding", "gzip"}},
                    Packed("gzip", big).substr(0, 100) + "garbage", "application/json");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 400) << broken->body;
    ExpectAnswering();
}

struct HeadCase {
    const char* name;
    std::string head;    // up to the blank line, which is added
    const char* answer;  // the start of the first status line
};

TEST_F(ConsoleLimits, AClientWaitingToSendItsBodyIsToldNoBeforeItSendsIt) {
    StartBoard();
    const std::string host = "Host: " + Host() + "\r\n";
    const std::string expect = "Expect: 100-continue\r\n";
    const HeadCase cases[] = {
        {"too large by its length",
         "POST /api/show HTTP/1.1\r\n" + host + expect +
             "Content-Length: " + std::to_string(Limit + 1) + "\r\n",
         "HTTP/1.1 413"},
        {"too large, preview",
         "POST /api/preview HTTP/1.1\r\n" + host + expect + "Content-Length: 3000000000\r\n",
         "HTTP/1.1 413"},
        {"a stranger's Host",
         "POST /api/show HTTP/1.1\r\nHost: evil.example:" + std::to_string(httpPort) + "\r\n" +
             expect + "Content-Length: 10\r\n",
         "HTTP/1.1 421"},
        {"another site's page",
         "POST /api/text HTTP/1.1\r\n" + host + expect +
             "Origin: http://evil.example\r\nContent-Length: 10\r\n",
         "HTTP/1.1 403"},
        {"a method no route takes",
         "PUT /api/show HTTP/1.1\r\n" + host + expect + "Content-Length: 10\r\n", "HTTP/1.1 405"},
        {"within the limit",
         "POST /api/text HTTP/1.1\r\n" + host + expect + "Content-Length: 2\r\n", "HTTP/1.1 100"},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient raw(httpPort);
        ASSERT_TRUE(raw.Connected());
        ASSERT_TRUE(raw.Send(c.head + "\r\n"));
        const std::string first = raw.StatusLine();
        EXPECT_TRUE(first.starts_with(c.answer)) << first;
        if (std::string_view(c.answer).ends_with("100")) {
            raw.StatusLine();  // the blank line after it
            ASSERT_TRUE(raw.Send("OK"));
            EXPECT_TRUE(raw.StatusLine().starts_with("HTTP/1.1 200"));
        } else if (std::string_view(c.answer).ends_with("413")) {
            const std::string rest = raw.ReadAll();
            EXPECT_NE(rest.find("too large"), std::string::npos) << rest;
            EXPECT_NE(rest.find(std::to_string(Limit)), std::string::npos) << rest;
        }
    }
    // Without Expect, a declared length beyond the limit is refused before a byte of the body.
    RawClient raw(httpPort);
    ASSERT_TRUE(raw.Send("POST /api/show HTTP/1.1\r\n" + host +
                         "Content-Length: " + std::to_string(Limit * 4) + "\r\n\r\n"));
    EXPECT_TRUE(raw.StatusLine().starts_with("HTTP/1.1 413"));
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("OK")));
}

// The Origin must name the very site the Host does: a prefix or a look-alike is another site.
TEST(SameOrigin, TheSchemeTheHostAndThePortMustAllBeTheHosts) {
    struct Case {
        const char* origin;
        const char* host;
        bool same;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
        {"HTTP://LocalHost:8080", "localhost:8080", true},
        {"http://127.0.0.1:80809", "127.0.0.1:8080", false},
        {"http://127.0.0.1:808", "127.0.0.1:8080", false},
        {"http://127.0.0.1:8080.evil.example", "127.0.0.1:8080", false},
        {"http://127.0.0.1:8080@evil.example", "127.0.0.1:8080", false},
        {"http://127.0.0.1:8080/", "127.0.0.1:8080", false},
        {"https://127.0.0.1:8080", "127.0.0.1:8080", false},
        {"http://127.0.0.1", "127.0.0.1:8080", false},
        {"http://127.0.0.1:8080", "127.0.0.1", false},
        // Port 80 is the one neither names.
        {"http://localhost", "localhost", true},
        {"http://localhost:80", "localhost", true},
        {"http://localhost", "localhost:80", true},
        {"http://localhost.evil.example", "localhost", false},
        {"http://localhost:8080", "localhost", false},
        {"http://localhost:", "localhost", false},
        {"http://[::1]", "[::1]:80", true},
        {"http://[::1]:8080", "[::1]:8080", true},
        {"http://[::1]:8080", "[::2]:8080", false},
        {"null", "localhost", false},
        {"", "localhost", false},
        {"http://", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tvk::agent::SameOrigin(c.origin, c.host), c.same) << c.origin << " / " << c.host;
    }
}

TEST_F(ConsoleLimits, AnOrderComesOnlyFromAPageOfTheVeryHostAndPortItIsSentTo) {
    StartBoard();
    const std::string port = std::to_string(httpPort);
    struct Case {
        std::string origin;
        std::string host;  // empty: the address the client connects to
        int status;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + port, "", 200},
        {"http://localhost:" + port, "localhost:" + port, 200},
        {"http://[::1]:" + port, "[::1]:" + port, 200},
        {"http://127.0.0.1:" + port + "9", "", 403},
        {"http://127.0.0.1:" + port.substr(0, port.size() - 1), "", 403},
        {"http://127.0.0.1:" + port + ".evil.example", "", 403},
        {"http://127.0.0.1:" + port + "@evil.example", "", 403},
        {"http://127.0.0.1:" + port + "/", "", 403},
        {"https://127.0.0.1:" + port, "", 403},
        {"http://127.0.0.1", "", 403},
        {"http://localhost:" + port, "", 403},  // another of its names is another site
        {"null", "", 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin + " / " + c.host);
        httplib::Headers headers = {{"Origin", c.origin}};
        if (!c.host.empty()) headers.emplace("Host", c.host);
        const auto answer = client.Post("/api/command", headers, "pause", "text/plain");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status) << answer->body;
        if (c.status == 403) {
            EXPECT_NE(answer->body.find("Origin"), std::string::npos) << answer->body;
        }
    }
}

TEST_F(ConsoleLimits, APreviewStartsAsLateAsTheClockCountsAndNoLater) {
    StartBoard();
    const auto shown = [&](const std::string& show, const std::string& start) {
        const auto answer =
            client.Post("/api/preview?frames=1&start=" + start, show, "application/json");
        EXPECT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
        const Json body = answer ? Json::parse(answer->body, nullptr, false) : Json();
        return body.contains("frames") ? body["frames"].at(0).get<std::string>() : "";
    };
    const auto item = [](const char* field, const char* value) {
        return Json{{"items", {{{field, value}, {"align", "left"}, {"seconds", 5}}}}}.dump();
    };
    const std::string year = item("clock", "YYYY");
    const std::string latest = std::to_string(tvk::agent::MaxPreviewStartMs);
    // The last millisecond of 2261 (UTC) is 2261, or the first hours of 2262 east of Greenwich.
    const std::string last = shown(year, latest);
    EXPECT_TRUE(last == shown(item("text", "2261"), "0") ||
                last == shown(item("text", "2262"), "0"))
        << last;
    EXPECT_EQ(shown(year, "9198748800000"), shown(item("text", "2261"), "0"));  // mid-2261

    for (const std::string& start :
         {std::to_string(tvk::agent::MaxPreviewStartMs + 1), std::string("253402300799999"),
          std::string("9223372036855"), std::string("-1"), std::string("1e12")}) {
        SCOPED_TRACE(start);
        const auto answer =
            client.Post("/api/preview?frames=1&start=" + start, year, "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400) << answer->body;
        const std::string error = Json::parse(answer->body, nullptr, false).value("error", "");
        EXPECT_TRUE(error.starts_with("\"start\"")) << answer->body;
        EXPECT_NE(error.find(latest), std::string::npos) << answer->body;
    }
}

TEST_F(ConsoleLimits, LargeBodiesReadAtOnceShareOneBudgetAndSmallOnesStayFree) {
    StartBoard();
    const std::string show = ShowOfSize(Limit);
    const std::string head = "POST /api/show HTTP/1.1\r\nHost: " + Host() +
                             "\r\nContent-Length: " + std::to_string(Limit) + "\r\n\r\n";
    // Bodies of the limit, all but their last byte sent, more than the budget holds.
    std::vector<std::unique_ptr<RawClient>> large;
    for (int i = 0; i < 8; ++i) {
        large.push_back(std::make_unique<RawClient>(httpPort));
        large.back()->Send(head + show.substr(0, show.size() - 1));
    }
    // Meanwhile a small order is taken.
    const auto small = client.Post("/api/text", "SMALL", "text/plain");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 200) << small->body;
    std::map<std::string, int> answers;
    for (auto& body : large) {
        body->Send(show.substr(show.size() - 1));
        ++answers[body->StatusLine().substr(0, 12)];
    }
    EXPECT_GE(answers["HTTP/1.1 200"], 1);
    EXPECT_GE(answers["HTTP/1.1 503"], 1);
    EXPECT_EQ(answers["HTTP/1.1 200"] + answers["HTTP/1.1 503"], 8);
    // Each body gave back its share.
    for (int i = 0; i < 8; ++i) {
        const auto again = client.Post("/api/show", show, "application/json");
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 200) << again->body;
    }
}

// Clients that open connections and then send too little.
struct Crowd {
    const char* name;
    int clients;
    int addresses;      // spread over 127.0.0.2 and on; 0: the owner's own 127.0.0.1
    const char* sends;  // each, after connecting; the rest of its request never comes
};

TEST_F(ConsoleLimits, CrowdsOfSlowClientsLeaveTheOwnersRequestsAnswered) {
    StartBoard();
    const std::string host = "Host: " + Host() + "\r\n";
    const std::string slowBody =
        "POST /api/text HTTP/1.1\r\n" + host + "Content-Length: 1000\r\n\r\nslow";
    const Crowd crowds[] = {
        {"request lines never finished", 300, 0, "GET /api/state HTT"},
        {"bodies never finished", 150, 0, slowBody.c_str()},
        {"request lines never finished, from 100 addresses", 300, 100, "GET /api/sta"},
        {"nothing sent, from 30 addresses", 200, 30, ""},
    };
    httplib::Client owner("127.0.0.1", httpPort);
    owner.set_connection_timeout(2s);
    owner.set_read_timeout(2s);
    owner.set_write_timeout(2s);
    for (const Crowd& crowd : crowds) {
        SCOPED_TRACE(crowd.name);
        std::vector<std::unique_ptr<RawClient>> slow;
        for (int i = 0; i < crowd.clients; ++i) {
            const std::string from = crowd.addresses == 0
                                         ? "127.0.0.1"
                                         : "127.0.0." + std::to_string(2 + i % crowd.addresses);
            slow.push_back(std::make_unique<RawClient>(httpPort, from.c_str()));
            ASSERT_TRUE(slow.back()->Connected()) << i;
            slow.back()->Send(crowd.sends);
        }
        for (int round = 0; round < 3; ++round) {
            const auto state = owner.Get("/api/state");
            EXPECT_TRUE(state && state->status == 200)
                << "round " << round << ": " << (state ? state->body : to_string(state.error()));
            const std::string text = std::to_string(&crowd - crowds) + "R" + std::to_string(round);
            const auto order = owner.Post("/api/text", text, "text/plain");
            EXPECT_TRUE(order && order->status == 200) << "round " << round;
            EXPECT_TRUE(board->sim.AwaitFrame(TextFrame(text)));
        }
    }
    ExpectAnswering();
}

TEST_F(ConsoleLimits, OneAddressCrowdingInClosesOnlyItsOwnConnections) {
    StartBoard();
    const std::string head =
        "POST /api/text HTTP/1.1\r\nHost: " + Host() + "\r\nContent-Length: 2\r\n\r\n";
    // A neighbour's uploads, slow but under way before the crowd comes.
    std::vector<std::unique_ptr<RawClient>> neighbours;
    for (int i = 0; i < 5; ++i) {
        neighbours.push_back(std::make_unique<RawClient>(httpPort, "127.0.0.3"));
        ASSERT_TRUE(neighbours.back()->Send(head + "N"));
    }
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < 200; ++i) {
        crowd.push_back(std::make_unique<RawClient>(httpPort, "127.0.0.2"));
        ASSERT_TRUE(crowd.back()->Connected());
        crowd.back()->Send("GET / HT");
    }
    // The crowd makes room for itself among its own connections.
    EXPECT_TRUE(Eventually([&] {
        return std::ranges::count_if(crowd, [](auto& client) { return client->EndedByServer(); }) >=
               200 - static_cast<long>(tvk::agent::HttpConsole::MaxConnectionsPerPeer);
    }));
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(neighbours[i]->Send("Q"));
        EXPECT_TRUE(neighbours[i]->StatusLine().starts_with("HTTP/1.1 200"));
    }
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("NQ")));
}

}  // namespace
}  // namespace agenttest
