// tvkd's HTTP console: the MQTT orders' equivalents, the state, the frame stream, the web files
// and the token, by real requests on the loopback.

#include <httplib.h>
#include <zlib.h>

#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

class AgentOverHttp : public ::testing::Test {
  protected:
    void StartBoard(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> options = {"--http", "127.0.0.1:" + std::to_string(httpPort),
                                            "--web", web.path().string()};
        options.insert(options.end(), extra.begin(), extra.end());
        board.emplace(dir, "b1", broker.Port(), options);
        ASSERT_TRUE(Eventually([&] { return Listening(httpPort); })) << board->agent->Errors();
    }

    // Sends every body as application/json, even the plain "AB" and "next", so the agent has to
    // tell the two forms apart by content.
    httplib::Result Post(const std::string& path, const std::string& body,
                         const httplib::Headers& headers = {}) {
        return client.Post(path, headers, body, "application/json");
    }

    Json State() {
        const auto answer = client.Get("/api/state");
        return answer && answer->status == 200 ? Json::parse(answer->body) : Json::object();
    }

    TempDir dir;
    TempDir web;
    Broker broker;
    int httpPort = FreePort();
    httplib::Client client{"127.0.0.1", httpPort};
    std::optional<Board> board;
};

TEST_F(AgentOverHttp, OrdersStateAndFrames) {
    StartBoard();
    const auto text = Post("/api/text", "AB");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->status, 200) << text->body;
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("AB")));

    const auto show = Post("/api/show", PictureShow({"AQ==", "Ag=="}));
    ASSERT_TRUE(show && show->status == 200);
    EXPECT_TRUE(board->sim.AwaitFrame(OneColumn(0x01)));

    const auto next = Post("/api/command", "next");
    ASSERT_TRUE(next && next->status == 200);
    EXPECT_TRUE(board->sim.AwaitFrame(OneColumn(0x02)));
    EXPECT_TRUE(Eventually([&] { return State().value("item", Json()) == 1; }));

    const auto alert = Post("/api/alert", R"({"data": "Aw==", "seconds": 0.5})");
    ASSERT_TRUE(alert && alert->status == 200);
    const auto shown = board->sim.AwaitFrame(OneColumn(0x03));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(board->sim.AwaitFrame(OneColumn(0x02), *shown));

    ASSERT_TRUE(Post("/api/command", R"({"command": "pause"})"));
    EXPECT_TRUE(Eventually([&] { return State().value("paused", Json()) == true; }));

    const Json state = State();
    EXPECT_EQ(state.at("board"), "b1");
    EXPECT_EQ(state.at("port"), "open");
    EXPECT_EQ(state.at("console"), "http://127.0.0.1:" + std::to_string(httpPort) + "/");

    // The frame stream: each event is one frame as 360 hex digits.
    std::string events;
    client.Get("/api/frames", [&](const char* data, std::size_t length) {
        events.append(data, length);
        return events.find("\n\n") == std::string::npos;
    });
    const auto start = events.find("data: ");
    ASSERT_NE(start, std::string::npos) << events;
    const std::string hex = events.substr(start + 6, events.find("\n\n") - start - 6);
    EXPECT_EQ(hex, "02" + std::string(358, '0'));
}

// The frames with each run of equal frames made one.
std::vector<DisplayFrame> Runs(const std::vector<DisplayFrame>& frames) {
    std::vector<DisplayFrame> runs;
    for (const DisplayFrame& frame : frames) {
        // Compares with the last run only, so A A B A becomes A B A: a picture that comes back
        // later counts again.
        if (runs.empty() || runs.back() != frame) runs.push_back(frame);
    }
    return runs;
}

TEST_F(AgentOverHttp, AnAlertAndThePreviewPlayTheirTransitions) {
    StartBoard();
    // The preview: grows up in 4 frames, stands 2, fades out in 2 (the Bayer pattern's half:
    // rows 0, 2, 4 and 6 of column 0), then the show ends.
    const auto preview = Post("/api/preview?start=0", R"({"items": [{"data": "/w==",
        "in": "grow-up", "in-seconds": 0.5, "seconds": 0.25, "out": "fade", "out-seconds": 0.25}]})");
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->status, 200) << preview->body;
    std::vector<std::string> expected;
    for (const char* column : {"03", "0f", "3f", "ff", "ff", "ff", "aa", "00"}) {
        expected.push_back(column + std::string(358, '0'));
    }
    EXPECT_EQ(Json::parse(preview->body).at("frames"), expected);

    // An alert of 8 lit columns wipes in and closes out over the show, which then goes on.
    ASSERT_TRUE(Post("/api/show", PictureShow({"AQ=="})));
    const auto showing = board->sim.AwaitFrame(First);
    ASSERT_TRUE(showing);
    const auto alert = Post("/api/alert", R"({"data": "//////////8=", "in": "wipe",
        "in-seconds": 0.5, "seconds": 0.5, "out": "close", "out-seconds": 0.5})");
    ASSERT_TRUE(alert && alert->status == 200);
    const auto after = board->sim.AwaitFrame(First, *showing + 1);
    ASSERT_TRUE(after);
    const auto frames = board->sim.Frames();
    const auto lit = [](std::initializer_list<int> columns) {
        DisplayFrame frame{};
        for (const int column : columns) frame[static_cast<std::size_t>(column)] = 0xFF;
        return frame;
    };
    EXPECT_EQ(
        Runs({frames.begin() + static_cast<std::ptrdiff_t>(*showing),
              frames.begin() + static_cast<std::ptrdiff_t>(*after) + 1}),
        (std::vector<DisplayFrame>{First, lit({0, 1}), lit({0, 1, 2, 3}), lit({0, 1, 2, 3, 4, 5}),
                                   lit({0, 1, 2, 3, 4, 5, 6, 7}), lit({0, 1, 2, 5, 6, 7}),
                                   lit({0, 1, 6, 7}), lit({0, 7}), DisplayFrame{}, First}));
}

// One request and what its refusal must hold. Items count from 1 here, which leaves 0 free to mean
// that no item is named.
struct BadRequest {
    const char* path;
    std::string body;
    const char* names;  // in the "error" of the answer
    int item;           // the answer's "item"; 0: none given
    const char* field;  // the answer's "field"; null: none given
};

TEST_F(AgentOverHttp, BadInputGets400NamingTheFieldAndChangesNothing) {
    StartBoard();
    ASSERT_TRUE(Post("/api/show", PictureShow({"AQ=="})));
    ASSERT_TRUE(board->sim.AwaitFrame(OneColumn(0x01)));
    const std::string tooWide(1'000'001 / 3 * 4 + 4, 'A');
    const std::string longClock(65, 'H');
    const BadRequest requests[] = {
        {"/api/show", "[1, 2", "not valid JSON", 0, nullptr},
        {"/api/show", "[]", "must be a JSON object", 0, nullptr},
        {"/api/show", R"({"items": [{"data": "AQ==", "speed": 99}]})", "\"speed\"", 1, "speed"},
        {"/api/show", R"({"items": [{"data": "AQ=="}, {"data": "AQ==", "speed": 0}]})",
         "item 2: \"speed\"", 2, "speed"},
        {"/api/show", R"({"items": [{"data": "AQ=="}, {"clock": ")" + longClock + "\"}]}",
         "item 2: \"clock\"", 2, "clock"},
        {"/api/show", R"({"items": [{"data": "AQ=="}, {"data": "AQ==", "colour": 1}]})",
         "\"colour\": unknown field", 2, "colour"},
        {"/api/show", R"({"items": [{"data": "AQ=="}, {"seconds": 1}]})", "item 2: needs", 2,
         nullptr},
        {"/api/show", R"({"items": [{"picture": "../../etc/passwd"}]})", "\"picture\"", 1,
         "picture"},
        {"/api/show", R"({"font": "/etc/passwd", "items": []})", "\"font\"", 0, "font"},
        {"/api/show", R"({"items": [{"data": ")" + tooWide + "\"}]}", "\"data\"", 1, "data"},
        {"/api/preview", R"({"items": [{"data": "AQ=="}, {"data": "AQ==", "days": 1}]})",
         "item 2: \"days\"", 2, "days"},
        {"/api/preview?frames=0", R"({"items": [{"data": "AQ=="}]})", "\"frames\"", 0, nullptr},
        {"/api/show",
         R"({"items": [{"data": "AQ=="}, {"data": "AQ==", "effect": "scroll", "out": "wipe"}]})",
         "item 2: \"out\"", 2, "out"},
        {"/api/preview", R"({"items": [{"data": "AQ==", "in": "wipe", "in-seconds": 20}]})",
         "item 1: \"in-seconds\"", 1, "in-seconds"},
        // An alert or a text is one item: the field only.
        {"/api/alert", R"({"text": "A", "sconds": 3})", "\"sconds\"", 0, "sconds"},
        {"/api/alert", R"({"text": "A", "in": "zoom"})", "\"in\"", 0, "in"},
        {"/api/alert", R"({"text": "A", "effect": "spin"})", "\"effect\"", 0, "effect"},
        {"/api/text", " ", "empty", 0, nullptr},
        {"/api/command", "shutdown", "\"command\"", 0, "command"},
        {"/api/command", R"({"order": "pause"})", "\"command\"", 0, "command"},
    };
    for (const BadRequest& request : requests) {
        SCOPED_TRACE(request.path + std::string(" ") + request.body.substr(0, 60));
        const auto answer = Post(request.path, request.body);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        const Json body = Json::parse(answer->body, nullptr, false);
        ASSERT_TRUE(body.contains("error")) << answer->body;
        EXPECT_NE(body.at("error").get<std::string>().find(request.names), std::string::npos)
            << body.at("error");
        EXPECT_EQ(body.value("item", 0), request.item) << answer->body;
        EXPECT_EQ(body.contains("item"), request.item > 0) << answer->body;
        EXPECT_EQ(body.value("field", ""), request.field ? request.field : "") << answer->body;
        EXPECT_EQ(body.contains("field"), request.field != nullptr) << answer->body;
    }
    EXPECT_EQ(State().at("paused"), false);
    EXPECT_EQ(TempDir::Read(board->state / "show.json"), PictureShow({"AQ=="}));
    EXPECT_TRUE(board->sim.Holds(OneColumn(0x01), board->sim.Count()));
}

TEST_F(AgentOverHttp, WebFilesAreServedAndNothingOutsideTheirFolder) {
    web.Write("index.html", "<h1>console</h1>");
    std::filesystem::create_directory(web / "js");
    web.Write("js/app.js", "let x;");
    dir.Write("secret.txt", "secret");
    // The link's own path lies inside the web folder; only following it reveals that it leads into
    // the other one.
    std::filesystem::create_symlink(dir / "secret.txt", web / "leak.txt");
    StartBoard();

    struct Case {
        const char* path;
        int status;
        const char* body;
        // Null when the type is not checked, as in the 404 cases, which leave the body null too.
        const char* type = nullptr;  // the Content-Type's media type
    };
    const Case cases[] = {
        {"/", 200, "<h1>console</h1>", "text/html"},
        {"/index.html", 200, "<h1>console</h1>", "text/html"},
        // A JavaScript type, which module scripts must have.
        {"/js/app.js", 200, "let x;", "text/javascript"},
        {"/../secret.txt", 404, nullptr},
        {"/js/../../secret.txt", 404, nullptr},
        {"/%2e%2e/secret.txt", 404, nullptr},
        {"/leak.txt", 404, nullptr},  // a link that leads out of the folder
        {"/missing.html", 404, nullptr},
        {"/api/nothing", 404, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto answer = client.Get(c.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        if (c.body) {
            EXPECT_EQ(answer->body, c.body);
        }
        if (c.type) {
            const std::string type = answer->get_header_value("Content-Type");
            // Drops parameters such as a charset. Without a ";" find gives npos and the whole
            // value is compared.
            EXPECT_EQ(type.substr(0, type.find(';')), c.type);
        }
        // Holds for the 404 answers as well, so these must not repeat a requested path that
        // contains the word.
        EXPECT_EQ(answer->body.find("secret"), std::string::npos);
    }
}

TEST_F(AgentOverHttp, WithATokenEveryRequestMustCarryIt) {
    // The token comes from the config file, never the command line.
    const auto config =
        dir.Write("tvkd.conf", "# the board's console\nhttp-token = s3cret-token\n");
    StartBoard({"--config", config.string()});
    struct Case {
        const char* name;
        httplib::Headers headers;
        int status;
    };
    // The wrong tokens differ in the last letter, stop early or run on, so a comparison of only
    // part of the token would accept one of them. The accepted case has to stay last: its frame
    // remains in the simulator and would fail any refused case after it.
    const Case cases[] = {
        {"none", {}, 401},
        {"wrong", {{"Authorization", "Bearer s3cret-tokex"}}, 401},
        {"prefix", {{"Authorization", "Bearer s3cret"}}, 401},
        {"longer", {{"Authorization", "Bearer s3cret-token2"}}, 401},
        {"not bearer", {{"Authorization", "Basic s3cret-token"}}, 401},
        {"right", {{"Authorization", "Bearer s3cret-token"}}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reading and ordering are both tried, as the token guards the state no less than the
        // orders.
        const auto state = client.Get("/api/state", c.headers);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->status, c.status);
        const auto order = Post("/api/text", "XY", c.headers);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->status, c.status);
        if (c.status == 401) {
            const auto frames = board->sim.Frames();
            // An answer of 401 is not enough; the text must not have reached the display either.
            EXPECT_EQ(std::ranges::find(frames, TextFrame("XY")), frames.end());
        } else {
            EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("XY")));
            // The state is open to whoever holds the token and must not repeat it, and neither may
            // the agent's error output, checked after the loop.
            EXPECT_EQ(state->body.find("s3cret"), std::string::npos);
        }
    }
    EXPECT_EQ(board->agent->Errors().find("s3cret"), std::string::npos);
}

// What the web console costs the agent: the answers it packs (gzip for large ones, never
// brotli), the web files the browser keeps and revalidates (ETag, 304), and the state and the
// board list sent over the frame stream when they change, so that no page needs to poll them.

// `packed` unpacked from gzip; empty when it is not a whole gzip stream.
std::string Gunzip(const std::string& packed) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
    std::string plain;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        plain.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? plain : std::string();
}

// A running text long enough for a preview of many frames (some 200 KB of JSON at 600).
std::string RunningShow() {
    return Json{
        {"items",
         Json::array({{{"text", std::string(60, 'W')}, {"effect", "scroll"}, {"seconds", 60}}})}}
        .dump();
}

// The web folder of the tests below: a small page and a large script.
void WriteWebFiles(TempDir& web) {
    web.Write("index.html", "<h1>console</h1>");
    web.Write("app.js", "// " + std::string(20000, 'x') + "\n");
}

TEST_F(AgentOverHttp, LargeAnswersAreGzippedNeverBrotliSmallOnesNotPacked) {
    WriteWebFiles(web);
    StartBoard();
    client.set_decompress(false);  // the answers as they travel
    const auto plain = client.Post("/api/preview?frames=600&start=0", {{"Accept-Encoding", ""}},
                                   RunningShow(), "application/json");
    ASSERT_TRUE(plain && plain->status == 200) << (plain ? plain->body : "no answer");
    ASSERT_GT(plain->body.size(), 100'000u);
    ASSERT_FALSE(plain->has_header("Content-Encoding"));

    struct Case {
        const char* what;
        const char* method;
        const char* path;
        const char* accept;
        const char* encoding;  // the answer's Content-Encoding; "" for none
    };
    const Case cases[] = {
        {"preview, Chromium's list", "POST", "/api/preview?frames=600&start=0",
         "gzip, deflate, br, zstd", "gzip"},
        {"preview, brotli alone", "POST", "/api/preview?frames=600&start=0", "br", ""},
        {"preview, gzip refused", "POST", "/api/preview?frames=600&start=0", "br, gzip;q=0", ""},
        {"preview, any", "POST", "/api/preview?frames=600&start=0", "br;q=1, *;q=0.5", "gzip"},
        {"a large web file", "GET", "/app.js", "br, gzip", "gzip"},
        {"a small web file", "GET", "/index.html", "br, gzip", ""},
        {"the state, small", "GET", "/api/state", "gzip, deflate, br", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const httplib::Headers headers = {{"Accept-Encoding", c.accept}};
        const auto answer = std::string(c.method) == "POST"
                                ? client.Post(c.path, headers, RunningShow(), "application/json")
                                : client.Get(c.path, headers);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->get_header_value("Content-Encoding"), c.encoding);
        EXPECT_EQ(answer->get_header_value("Vary"), "Accept-Encoding");
        const std::string body =
            std::string(c.encoding) == "gzip" ? Gunzip(answer->body) : answer->body;
        if (std::string(c.path).starts_with("/api/preview")) {
            EXPECT_TRUE(body == plain->body) << body.size() << " bytes unpacked";
        } else if (std::string(c.path) == "/app.js") {
            EXPECT_EQ(body.size(), 20004u);
        } else {
            EXPECT_FALSE(body.empty());
        }
    }
}

TEST_F(AgentOverHttp, WebFilesCarryAnETagAndAreAnswered304WhileUnchanged) {
    WriteWebFiles(web);
    StartBoard();
    const auto first = client.Get("/index.html");
    ASSERT_TRUE(first && first->status == 200);
    const std::string tag = first->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());
    EXPECT_EQ(tag.front(), '"');
    EXPECT_EQ(first->get_header_value("Cache-Control"), "no-cache");
    EXPECT_EQ(client.Get("/")->get_header_value("ETag"), tag);  // the same file

    struct Case {
        std::string ifNoneMatch;
        int status;
    };
    const Case cases[] = {
        {tag, 304}, {"W/" + tag, 304},  {"\"other\", " + tag, 304},
        {"*", 304}, {"\"other\"", 200}, {tag.substr(0, tag.size() - 1) + "0\"", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ifNoneMatch);
        const auto answer = client.Get("/index.html", {{"If-None-Match", c.ifNoneMatch}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->get_header_value("ETag"), tag);
        EXPECT_EQ(answer->body.empty(), c.status == 304);
    }

    // A changed file is a new one, even of the same size.
    web.Write("index.html", "<h1>CONSOLE</h1>");
    const auto later =
        std::filesystem::last_write_time(web / "index.html") + std::chrono::seconds(2);
    std::filesystem::last_write_time(web / "index.html", later);
    const auto changed = client.Get("/index.html", {{"If-None-Match", tag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, "<h1>CONSOLE</h1>");
    EXPECT_NE(changed->get_header_value("ETag"), tag);

    // The answers of the agent's requests are never kept by a tag.
    const auto state = client.Get("/api/state");
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->has_header("ETag"));
}

// Reads the frame stream until `enough` says so of what came (or 10 s pass).
std::string ReadStream(httplib::Client& client,
                       const std::function<bool(const std::string&)>& enough,
                       const std::function<void()>& meanwhile = {}) {
    std::string events;
    bool done = false;
    client.set_read_timeout(10, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    client.Get("/api/frames", [&](const char* data, std::size_t length) {
        events.append(data, length);
        if (meanwhile && !done) meanwhile();
        done = enough(events);
        return !done && std::chrono::steady_clock::now() < deadline;
    });
    return events;
}

// How many frames (unnamed events) `events` holds.
std::size_t Frames(std::string_view events) {
    std::size_t data = 0;
    std::size_t named = 0;
    for (auto at = events.find("data: "); at != std::string_view::npos;
         at = events.find("data: ", at + 1))
        ++data;
    for (auto at = events.find("event: "); at != std::string_view::npos;
         at = events.find("event: ", at + 1))
        ++named;
    return data - named;
}

// The JSON of each `event: NAME` in `events`, in order.
std::vector<Json> Events(const std::string& events, const std::string& name) {
    std::vector<Json> found;
    const std::string head = "event: " + name + "\ndata: ";
    for (auto at = events.find(head); at != std::string::npos; at = events.find(head, at + 1)) {
        const auto start = at + head.size();
        found.push_back(Json::parse(events.substr(start, events.find('\n', start) - start)));
    }
    return found;
}

TEST_F(AgentOverHttp, TheStreamCarriesTheStateAndTheBoardsWhenTheyChange) {
    StartBoard();
    // A running text: frames go on all the while, and the counts of them with them.
    const auto show = Post("/api/show", RunningShow());
    ASSERT_TRUE(show && show->status == 200);
    // The answer comes once the show is taken; the board plays it a moment later, and a stream
    // opened before then rightly begins with the state before it.
    ASSERT_TRUE(Eventually([&] { return State().value("item", Json()) == 0; }));
    // At once: the frame on the board, then the state and the board list; while the text runs
    // (12 frames, a second and a half), the state is not sent again: only its counts moved.
    const std::string opening = ReadStream(client, [](const std::string& events) {
        return events.starts_with("data: ") && Frames(events) >= 12;
    });
    const auto states = Events(opening, "state");
    ASSERT_EQ(states.size(), 1u) << opening;
    EXPECT_EQ(states[0]["board"], "b1");
    EXPECT_EQ(states[0]["paused"], false);
    // The list names this board too, whose item the show just changed.
    ASSERT_FALSE(Events(opening, "boards").empty());
    EXPECT_TRUE(Events(opening, "boards").back().is_array());

    // A change is sent once, while the frames go on without repeating the state beside them.
    httplib::Client orders{"127.0.0.1", httpPort};
    bool asked = false;
    const std::string later = ReadStream(
        client,
        [](const std::string& events) {
            const auto sent = Events(events, "state");
            return !sent.empty() && sent.back()["paused"] == true;
        },
        [&] {
            if (asked) return;
            asked = true;
            const auto taken = orders.Post("/api/command", "pause", "text/plain");
            EXPECT_TRUE(taken && taken->status == 200);
        });
    auto sent = Events(later, "state");
    ASSERT_GE(sent.size(), 2u) << later;
    EXPECT_EQ(sent.front()["paused"], false);
    EXPECT_EQ(sent.back()["paused"], true);
    // Each one sent says something new: the counts that move with every frame are no change.
    for (Json& state : sent) {
        state.erase("frames");
        state.erase("line");
    }
    for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_NE(sent[i], sent[i - 1]) << i;
}

}  // namespace
}  // namespace agenttest
