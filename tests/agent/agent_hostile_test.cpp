// tvkd against what any client of the broker or of the console could send: payloads that once
// ended the agent, states made to eat its memory, clients that hold connections open, bursts of
// orders, and a disk that cannot keep the show. After each the agent still runs and answers.

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "tvkagent/boards.h"
#include "tvkagent/http_console.h"
#include "tvkagent/show_store.h"
#include "tvktest/agent_rig.h"
#include "tvktest/kept_files.h"
#include "tvktest/raw_client.h"
#include "tvktest/special_files.h"

namespace agenttest {
namespace {

// Drives a running agent over MQTT, HTTP and raw sockets with oversized, malformed, unfinished or
// crowded input, then checks that an ordinary order still gets through. The fixture brings up the
// broker, probe and port numbers first and the board only in StartBoard, so a test can place
// retained messages, an environment variable or a small disk before the agent starts. One table of
// payloads serves both the MQTT and the HTTP test. Its nested arrays come from this helper, where
// 3 levels give "[[[]]]": balanced, so depth alone is at fault. The board directory and the show
// store are also tested directly, without an agent.
std::string Deep(int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']');
}

// Payloads that each ended the agent once, and what its refusal says.
struct Poison {
    const char* name;
    // Used twice: as the last part of the MQTT topic and as the route after "/api/".
    const char* kind;  // the order's topic and route
    std::string payload;
    const char* says;
};

std::vector<Poison> Poisons() {
    return {
        {"deep show", "show", R"({"items":)" + Deep(50000) + "}", "nested deeper"},
        {"deep alert", "alert", R"({"text":)" + Deep(50000) + "}", "nested deeper"},
        {"show not UTF-8", "show", "{\"items\":[{\"text\":\"\xff\"}]}", "not valid JSON"},
        {"number beyond a double", "show", R"({"items":[{"data":"AQ==","speed":1e309}]})",
         "number overflow"},
        {"blink period near zero", "show",
         R"({"items":[{"data":"AQ==","effect":"blink","period":1e-10}]})", "\"period\""},
        {"seconds near zero", "show", R"({"items":[{"data":"AQ==","seconds":1e-300}]})",
         "\"seconds\""},
        {"deep days", "show", R"({"items":[{"data":"AQ==","days":)" + Deep(100000) + "}]}",
         "nested deeper"},
        {"clock format of a megabyte", "show",
         R"({"items":[{"clock":")" + std::string(1 << 20, 'H') + "\"}]}", "\"clock\""},
        {"empty text", "text", "", "empty"},
        {"blank text", "text", " \n", "empty"},
        {"misspelt timed message", "text", R"({"txt":"hi","for":60})", "\"txt\": unknown field"},
        {"time beyond a double", "text", R"({"text":"a","for":1e309})", "\"for\": not valid JSON"},
        {"time without a text", "text", R"({"for":5})", "\"text\": missing"},
    };
}

class HostileClients : public ::testing::Test {
  protected:
    // Subscribes before any agent exists, so its first state is not missed. The "+" stands for one
    // topic level, which covers the states of all board names.
    void SetUp() override {
        ASSERT_TRUE(probe.Connected());
        ASSERT_TRUE(probe.Subscribe("tarvik/+/state"));
    }

    // Waits for two separate things: the state that reports the port open arrives through the
    // broker and says nothing of the HTTP listener, so that is polled afterwards. Extra options
    // follow the HTTP ones.
    void StartBoard(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> options = {"--http", "127.0.0.1:" + std::to_string(httpPort)};
        options.insert(options.end(), extra.begin(), extra.end());
        board.emplace(dir, "b1", broker.Port(), options);
        // Generous: under the sanitizers beside other tests an agent starts slowly.
        ASSERT_TRUE(AwaitState(
            probe, "b1", [](const Json& s) { return s.value("port", "") == "open"; }, 30s))
            << board->agent->Errors();
        ASSERT_TRUE(Eventually([&] { return Listening(httpPort); }));
    }

    // The board still plays and answers: a text order over MQTT reaches it.
    void ExpectAlive(const std::string& text) {
        ASSERT_TRUE(board->agent->Running()) << board->agent->Errors();
        ASSERT_TRUE(probe.Publish(board->Topic("text"), text));
        EXPECT_TRUE(board->sim.AwaitFrame(TextFrame(text))) << board->agent->Errors();
    }

    // Members are built in this order and destroyed in reverse. The probe needs the broker's port
    // and the client needs httpPort, so those come first. The board comes last, so that it is gone
    // before the broker and the folder it uses.
    TempDir dir;
    // Mosquitto keeps at most 1000 messages queued for a client and drops the newer ones: a
    // burst of 3000 while the machine is busy would lose its newest order at the broker, before
    // the agent could see it.
    Broker broker{false, FreePort(), "max_queued_messages 10000\n"};
    Probe probe{broker.Port()};
    int httpPort = FreePort();
    httplib::Client client{"127.0.0.1", httpPort};
    std::optional<Board> board;
};

TEST_F(HostileClients, PoisonedOrdersOverMqttAreRefusedAndTheAgentPlaysOn) {
    StartBoard();
    for (const Poison& poison : Poisons()) {
        SCOPED_TRACE(poison.name);
        // Over MQTT an empty payload clears a retained order and is no order at all: the tests
        // of retained orders show it is let be.
        if (poison.payload.empty()) continue;
        ASSERT_TRUE(probe.Publish(board->Topic(poison.kind), poison.payload));
        EXPECT_TRUE(AwaitState(probe, "b1", [&](const Json& s) {
            return s.value("error", Json()).is_string() &&
                   s.value("error", Json()).get<std::string>().find(poison.says) !=
                       std::string::npos;
        })) << LatestState(probe, "b1").dump();
        ExpectAlive("OK");
        ASSERT_TRUE(AwaitState(probe, "b1", [](const Json& s) {
            return s.contains("error") && s.value("error", Json()).is_null();
        }));
    }
}

TEST_F(HostileClients, PoisonedOrdersOverHttpGet400AndTheConsoleAnswers) {
    StartBoard();
    for (const Poison& poison : Poisons()) {
        SCOPED_TRACE(poison.name);
        for (const std::string& route :
             {std::string("/api/") + poison.kind, std::string("/api/preview")}) {
            // The preview takes shows, so only payloads of that kind go to both routes; alerts and
            // texts go to their own.
            if (route == "/api/preview" && std::string(poison.kind) != "show") continue;
            const auto answer = client.Post(route, poison.payload, "application/json");
            ASSERT_TRUE(answer) << route;
            EXPECT_EQ(answer->status, 400) << route << ": " << answer->body;
            // With exceptions off, a broken answer gives a discarded value, which fails the
            // is_object check below instead of throwing out of the test.
            const Json refusal = Json::parse(answer->body, nullptr, false);
            ASSERT_TRUE(refusal.is_object()) << answer->body;
            EXPECT_NE(refusal.value("error", "").find(poison.says), std::string::npos)
                << refusal.dump();
            const auto state = client.Get("/api/state");
            ASSERT_TRUE(state && state->status == 200);
        }
    }
    // A preview that would start beyond what a clock can count.
    const auto preview = client.Post("/api/preview?start=9300000000000000", PictureShow({"AQ=="}),
                                     "application/json");
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->status, 400) << preview->body;
    ExpectAlive("OK");
}

TEST_F(HostileClients, PoisonedRetainedStateOfAnotherBoardIsSurvivedAtEveryStart) {
    // Retained, so the broker hands it to the agent at every connection.
    ASSERT_TRUE(
        probe.Publish("tarvik/evil/state", R"({"online":true,"item":)" + Deep(50000) + "}", true));
    // The byte 0xFF can occur nowhere in UTF-8, so this state is broken in its encoding, while the
    // one before is broken only in its depth.
    ASSERT_TRUE(probe.Publish("tarvik/evil2/state", "{\"online\":true,\"item\":\"\xff\"}", true));
    StartBoard();
    ExpectAlive("A1");
    const auto boards = client.Get("/api/boards");
    ASSERT_TRUE(boards && boards->status == 200);
    EXPECT_TRUE(Json::parse(boards->body, nullptr, false).is_array()) << boards->body;

    board->agent->Stop(SIGTERM);
    // Replaces the agent alone. Simulator, broker, state folder and HTTP port stay the same, so
    // the new agent connects to a broker that still holds both retained states.
    board->agent.emplace(
        "b1", board->sim.Port(), broker.Port(), board->state,
        std::vector<std::string>{"--http", "127.0.0.1:" + std::to_string(httpPort)});
    // A text other than "A1", because the simulator outlives the restart and already holds the
    // frame of the first one.
    ExpectAlive("A2");
}

// Value payloads that once ended the agent or would swell it, each on a topic of its own, and
// what the state says of each value.
struct PoisonedValue {
    const char* name;
    const char* pointer;
    std::string payload;
    const char* says;
};

std::vector<PoisonedValue> PoisonedValues() {
    return {
        {"deep", "/0", Deep(100000), "larger than 65536 bytes"},
        {"deep-but-short", "/0", Deep(30000), "nested deeper than 32"},
        {"megabyte", "/t", R"({"t": ")" + std::string(1 << 20, 'x') + "\"}",
         "larger than 65536 bytes"},
        {"beyond-a-double", "/t", R"({"t": 1e309})", "number overflow"},
        {"not-utf8", "/t", "{\"t\": \"\xff\"}", "not JSON"},
        {"nothing-there", "/t", R"({"u": 1})", "nothing at the pointer /t"},
    };
}

TEST_F(HostileClients, PoisonedRetainedValuePayloadsAreRefusedInTheStateAtEveryStart) {
    // Retained, so the broker hands each to the agent at every start.
    Json values = Json::object();
    for (const PoisonedValue& poison : PoisonedValues()) {
        ASSERT_TRUE(probe.Publish(std::string("x/") + poison.name, poison.payload, true));
        values[poison.name] = {{"mqtt", std::string("x/") + poison.name},
                               {"pointer", poison.pointer}};
    }
    std::string text;
    for (const PoisonedValue& poison : PoisonedValues())
        text += "{" + std::string(poison.name) + "}";
    const std::string show = Json{{"values", values}, {"items", {{{"text", text}}}}}.dump();
    const auto refusedAsSaid = [](const Json& s) {
        for (const PoisonedValue& poison : PoisonedValues()) {
            const Json error = s.value("values", Json::object())
                                   .value(poison.name, Json::object())
                                   .value("error", Json());
            if (!error.is_string() ||
                error.get<std::string>().find(poison.says) == std::string::npos) {
                return false;
            }
        }
        return true;
    };

    StartBoard();
    ASSERT_TRUE(probe.Publish(board->Topic("show"), show));
    EXPECT_TRUE(AwaitState(probe, "b1", refusedAsSaid))
        << LatestState(probe, "b1")["values"].dump();
    ASSERT_TRUE(board->agent->Running()) << board->agent->Errors();

    board->agent->Stop(SIGTERM);
    board->agent.emplace(
        "b1", board->sim.Port(), broker.Port(), board->state,
        std::vector<std::string>{"--http", "127.0.0.1:" + std::to_string(httpPort)});
    EXPECT_TRUE(AwaitState(probe, "b1", [&](const Json& s) {
        return s.value("port", "") == "open" && refusedAsSaid(s);
    })) << board->agent->Errors();
    ExpectAlive("OK");
}

// Megabyte messages on a value's topic, faster than a board can show them: only the newest text
// waits for the board, which ends on the last one and still takes orders.
TEST_F(HostileClients, AFloodOfMegabyteValueMessagesEndsOnTheNewest) {
    StartBoard();
    ASSERT_TRUE(probe.Publish(board->Topic("show"), R"({"values": {"v": {"mqtt": "x/flood"}},
                                                       "items": [{"text": "{v}"}]})"));
    ASSERT_TRUE(AwaitState(probe, "b1", [](const Json& s) {
        return s.value("values", Json::object()).contains("v");
    }));
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(
            probe.PublishNoWait("x/flood", std::string(1 << 20, static_cast<char>('a' + i % 26))));
    }
    ASSERT_TRUE(probe.Publish("x/flood", "END"));
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("END"))) << board->agent->Errors();
    ExpectAlive("OK");
}

TEST(BoardDirectory, KeepsOnlyWhatTheListShowsAndNoMoreBoardsThanItsRoom) {
    tvk::agent::BoardDirectory boards;
    boards.Take("tarvik/huge/state",
                R"({"online":true,"item":")" + std::string(10 * 1024 * 1024, 'x') + "\"}");
    boards.Take("tarvik/long/state", R"({"online":true,"item":")" + std::string(200, 'x') + "\"}");
    boards.Take("tarvik/ok/state",
                R"({"online":true,"item":"alert","console":"http://10.0.0.7:8180/",)"
                R"("port":"no line","alertKind":"message","extra":"x"})");
    Json list = Json::parse(boards.ListJson());
    ASSERT_EQ(list.size(), 2u) << list.dump();  // the 10 MB state is passed over
    EXPECT_EQ(list.at(0), Json({{"id", "long"},
                                {"online", true},
                                {"item", nullptr},
                                {"console", nullptr},
                                {"port", nullptr},
                                {"alertKind", nullptr}}));
    EXPECT_EQ(list.at(1), Json({{"id", "ok"},
                                {"online", true},
                                {"item", "alert"},
                                {"console", "http://10.0.0.7:8180/"},
                                {"port", "no line"},
                                {"alertKind", "message"}}));

    // Many made-up boards: the room stays bounded, offline ones go first.
    boards.Take("tarvik/gone/state", R"({"online":false})");
    for (int i = 0; i < 2000; ++i) {
        boards.Take("tarvik/fake" + std::to_string(i) + "/state", R"({"online":true})");
    }
    list = Json::parse(boards.ListJson());
    EXPECT_EQ(list.size(), tvk::agent::BoardDirectory::MaxBoards);
    for (const Json& listed : list) EXPECT_NE(listed.at("id"), "gone");
}

TEST(BoardDirectory, ConsoleLinksAreOnlyConsoleAddresses) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8180/", true},
        {"http://hall.local:8080/", true},
        {"https://[fe80::1]:8443/", true},
        {"http://10.0.0.7:8180", true},
        {"javascript:alert(1)", false},
        {"http://evil.example/phish?x=1", false},
        {"http://evil.example:80/phish", false},
        {"http://user:pw@10.0.0.1:8080/", false},
        {"http://10.0.0.1:8080/#x", false},
        {"ftp://10.0.0.1:21/", false},
        {"http://:8080/", false},
    };
    for (const auto& [address, good] : cases) {
        EXPECT_EQ(tvk::agent::IsConsoleAddress(address), good) << address;
    }
}

using tvktest::RawClient;

TEST_F(HostileClients, StreamsAndSlowClientsLeaveTheConsoleAnswering) {
    StartBoard();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(httpPort) + "\r\n";
    // Event streams that are never read, more than the console takes at once.
    std::vector<std::unique_ptr<RawClient>> streams;
    for (int i = 0; i < 40; ++i) {
        streams.push_back(std::make_unique<RawClient>(httpPort));
        ASSERT_TRUE(streams.back()->Send("GET /api/frames HTTP/1.1\r\n" + host + "\r\n"));
    }
    // Clients that send their request's head a byte a second.
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 30; ++i) slow.push_back(std::make_unique<RawClient>(httpPort));
    std::atomic<bool> done{false};
    std::thread dribble([&] {
        for (int second = 0; second < 12 && !done; ++second) {
            for (auto& client : slow) client->Send("X");
            std::this_thread::sleep_for(1s);
        }
    });

    // The state still answers while all of them hang on.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(1s);
        const auto state = client.Get("/api/state");
        EXPECT_TRUE(state && state->status == 200) << "round " << i;
    }
    done = true;
    dribble.join();
    int refused = 0;
    for (auto& stream : streams) refused += stream->StatusLine().starts_with("HTTP/1.1 503");
    EXPECT_EQ(refused, 40 - tvk::agent::HttpConsole::MaxStreams);
    ExpectAlive("OK");
}

TEST_F(HostileClients, ABodyBeyondTheLimitIsNotReadChunkedOrNot) {
    StartBoard();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(httpPort) + "\r\n";
    // The size line of a chunk is hexadecimal, so "100000" announces 0x100000 = 1048576 bytes,
    // just what follows it.
    const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";  // 1 MiB
    for (const char* path : {"/api/show", "/index.html"}) {
        SCOPED_TRACE(path);
        RawClient raw(httpPort);
        ASSERT_TRUE(raw.Connected());
        ASSERT_TRUE(raw.Send(std::string("POST ") + path + " HTTP/1.1\r\n" + host +
                             "Transfer-Encoding: chunked\r\n\r\n"));
        // 64 MiB offered: the agent stops reading long before.
        bool cut = false;
        // No closing chunk of size 0 is sent, so the body never ends by itself. Socket buffers
        // swallow some data, so the cut shows a few chunks late; it is either a closed connection
        // or 10 s without any byte taken.
        for (int i = 0; i < 64 && !cut; ++i) cut = !raw.Send(chunk);
        EXPECT_TRUE(cut);
    }
    ExpectAlive("OK");
}

TEST_F(HostileClients, ATokenIsAskedForBeforeAnyBodyIsRead) {
    const std::string token = "s3cret-token";
    // Set before the start so that the agent inherits it, and removed right after so that agents
    // of later tests do not. StartBoard itself needs no token, as it watches the broker and the
    // port.
    setenv("TVKD_HTTP_TOKEN", token.c_str(), 1);
    StartBoard();
    unsetenv("TVKD_HTTP_TOKEN");
    RawClient raw(httpPort);
    // One chunk of hexadecimal 10 = 16 bytes and no closing chunk: the body stays unfinished, so
    // an agent that waited for its end could not answer 401.
    ASSERT_TRUE(
        raw.Send("POST /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(httpPort) +
                 "\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n"));
    EXPECT_TRUE(raw.ReadAll().starts_with("HTTP/1.1 401"));
    // The scheme's name is taken in any case.
    for (const char* scheme : {"Bearer ", "bearer ", "BEARER "}) {
        const auto state =
            client.Get("/api/state", {{"Authorization", std::string(scheme) + token}});
        ASSERT_TRUE(state);
        EXPECT_EQ(state->status, 200) << scheme;
    }
}

TEST_F(HostileClients, AgentEndsWithinTwoSecondsOfSigtermWhateverItIsDoing) {
    StartBoard();
    std::vector<std::unique_ptr<RawClient>> hanging;
    for (int i = 0; i < 10; ++i) {
        hanging.push_back(std::make_unique<RawClient>(httpPort));
        // Stops in the middle of the request line, which leaves the agent waiting for the rest.
        hanging.back()->Send("GET /api/fr");
    }
    for (int i = 0; i < 5; ++i) {
        hanging.push_back(std::make_unique<RawClient>(httpPort));
        hanging.back()->Send(
            "GET /api/frames HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(httpPort) + "\r\n\r\n");
    }
    // Previews of the longest clock an order may have, as many frames as a preview may take.
    const std::string clock =
        R"({"items":[{"clock":")" + std::string(64, 'H') + R"(","seconds":86400}]})";
    std::vector<std::thread> previews;
    for (int i = 0; i < 4; ++i) {
        // A client for each thread, so that the four requests run side by side instead of queueing
        // on one connection.
        previews.emplace_back([this, clock] {
            httplib::Client own("127.0.0.1", httpPort);
            own.Post("/api/preview?frames=2400", clock, "application/json");
        });
    }
    // Gives the requests time to arrive, so that the signal finds the agent at work.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(board->agent->EndsWithin(SIGTERM, 2s));
    // The results are ignored, since a request cut off by the agent's end is expected to fail.
    for (std::thread& preview : previews) preview.join();
}

TEST_F(HostileClients, ABurstOfOrdersEndsOnTheNewest) {
    StartBoard();
    // Published without waiting, as a script in a loop would.
    std::string last;
    for (int i = 0; i < 3000; ++i) {
        last = "N" + std::to_string(i);
        ASSERT_TRUE(probe.PublishNoWait(board->Topic("text"), last));
    }
    // Only the newest text is required; those in between may be skipped.
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame(last), 0, 30s)) << board->agent->Errors();
    EXPECT_TRUE(Eventually([&] {
        // The quotes make the match a whole JSON string. Polled, because the file may be written
        // later than the frame is shown.
        return TempDir::Read(board->state / "show.json").find("\"" + last + "\"") !=
               std::string::npos;
    }));
    ExpectAlive("OK");
}

TEST_F(HostileClients, AShowThatCannotBeKeptPlaysAndSaysSo) {
    tvktest::SmallTmpfs disk(dir / "b1-state");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    StartBoard();
    disk.Fill();
    const std::string show = PictureShow({"Ag=="});
    const auto answer = client.Post("/api/show", show, "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    const Json said = Json::parse(answer->body, nullptr, false);
    EXPECT_EQ(said.at("ok"), true);
    EXPECT_EQ(said.at("kept"), false) << answer->body;
    EXPECT_NE(said.value("error", "").find("cannot be kept"), std::string::npos) << answer->body;
    EXPECT_TRUE(board->sim.AwaitFrame(OneColumn(0x02)));
    // What plays is what the console gets to edit.
    const auto current = client.Get("/api/show");
    ASSERT_TRUE(current);
    EXPECT_EQ(current->body, show);
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) {
        return s.value("error", Json()).is_string() &&
               s.value("error", Json()).get<std::string>().find("cannot be kept") !=
                   std::string::npos;
    }));
}

// The new show is written beside the old one and renamed over it: the rename fails when a folder
// stands in the old one's place.
TEST_F(HostileClients, AShowThatCannotReplaceTheKeptOneIsAnsweredNotKept) {
    StartBoard();
    ASSERT_TRUE(client.Post("/api/text", "AB", "text/plain"));
    ASSERT_TRUE(std::filesystem::is_regular_file(board->state / "show.json"));
    const std::string says = tvktest::BlockTheKeptShow(board->state);
    const auto answer = client.Post("/api/text", "CD", "text/plain");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(Json::parse(answer->body, nullptr, false),
              (Json{{"ok", true}, {"kept", false}, {"error", says}}));
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("CD")));
    EXPECT_TRUE(
        AwaitState(probe, "b1", [&](const Json& s) { return s.value("error", "") == says; }));
    EXPECT_FALSE(std::filesystem::exists(board->state / "show.json.new"));
}

// Alerts waiting behind an urgent one are bounded in bytes and in number: one more is refused,
// saying why, and taken again once one has had its turn.
TEST_F(HostileClients, WaitingAlertsAreBoundedAndOneMoreIsRefused) {
    StartBoard();
    const auto alert = [this](const std::string& data, int priority = 2) {
        const Json order = {{"data", data}, {"seconds", 1}, {"priority", priority}};
        const auto answer = client.Post("/api/alert", order.dump(), "application/json");
        return answer ? answer->status : 0;
    };
    ASSERT_EQ(alert("Aw==", 3), 200);
    ASSERT_TRUE(board->sim.AwaitFrame(Third));
    // Pictures of a million dark columns less one: eight of them are all the bytes that wait.
    const std::string large(4 * 333'333, 'A');
    const struct {
        const char* name;
        std::string data;
        int taken;
    } cases[] = {{"large", large, 8}, {"small", "AQ==", 24}};
    for (const auto& c : cases) {
        for (int i = 0; i < c.taken; ++i) ASSERT_EQ(alert(c.data), 200) << c.name << " " << i;
        const auto refused =
            client.Post("/api/alert", Json{{"data", c.data}}.dump(), "application/json");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 503) << c.name;
        EXPECT_NE(refused->body.find("too many alerts wait their turn"), std::string::npos)
            << refused->body;
    }
    EXPECT_TRUE(board->sim.Holds(Third, board->sim.Count() - 1, 200ms));
    ASSERT_TRUE(client.Post("/api/command", "dismiss", "text/plain"));
    EXPECT_TRUE(Eventually([&] { return alert("AQ==") == 200; }));
    EXPECT_TRUE(board->agent->Running()) << board->agent->Errors();
}

// Behaves like a sync call on a broken disk: -1 with errno set, whatever the descriptor.
int FailingSync(int) {
    errno = EIO;
    return -1;
}

TEST(ShowStore, AShowNotSyncedToTheDiskIsNotKeptAndTheOldOneStays) {
    TempDir dir;
    tvk::agent::ShowStore good(dir.path());
    ASSERT_TRUE(good.Save("old"));
    tvk::agent::ShowStore failing(dir.path(), FailingSync);
    const tvk::agent::StoreResult saved = failing.Save("new");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.ErrorKind(), tvk::agent::StoreError::CannotWrite);
    EXPECT_EQ(saved.Message(), std::strerror(EIO));
    EXPECT_EQ(tvktest::Kept(good.Load()), "old");
    EXPECT_FALSE(std::filesystem::exists(dir / "show.json.new"));
}

}  // namespace
}  // namespace agenttest
