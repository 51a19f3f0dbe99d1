// tvkd's HTTP console: the MQTT orders' equivalents, the state, the frame stream, the web files
// and the token, by real requests on the loopback.

#include <httplib.h>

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
    std::filesystem::create_symlink(dir / "secret.txt", web / "leak.txt");
    StartBoard();

    struct Case {
        const char* path;
        int status;
        const char* body;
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
            EXPECT_EQ(type.substr(0, type.find(';')), c.type);
        }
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
        const auto state = client.Get("/api/state", c.headers);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->status, c.status);
        const auto order = Post("/api/text", "XY", c.headers);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->status, c.status);
        if (c.status == 401) {
            const auto frames = board->sim.Frames();
            EXPECT_EQ(std::ranges::find(frames, TextFrame("XY")), frames.end());
        } else {
            EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("XY")));
            EXPECT_EQ(state->body.find("s3cret"), std::string::npos);
        }
    }
    EXPECT_EQ(board->agent->Errors().find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace agenttest
