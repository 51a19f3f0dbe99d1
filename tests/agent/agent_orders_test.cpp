// Which order the board obeys when orders come several ways and the broker hands some of them
// out again: the newest accepted order wins over a restart of the agent or of the broker, and
// retained alerts and commands are never obeyed again. Also: one agent per HTTP port and per
// board id.

#include <httplib.h>

#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

class NewestOrderWins : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(probe.Connected());
        ASSERT_TRUE(probe.Subscribe("tarvik/b1/state"));
        ASSERT_TRUE(probe.Subscribe("tarvik/b1/show/current"));
    }

    std::vector<std::string> Options() const {
        return {"--http", "127.0.0.1:" + std::to_string(httpPort)};
    }

    void StartBoard() {
        board.emplace(dir, "b1", broker.Port(), Options());
        AwaitOpen();
    }

    void AwaitOpen() {
        ASSERT_TRUE(AwaitState(
            probe, "b1",
            [](const Json& s) { return s.value("port", "") == "open" && s.value("online", false); },
            30s))
            << board->agent->Errors();
        ASSERT_TRUE(Eventually([&] { return Listening(httpPort); }));
    }

    void RestartAgent() {
        board->agent->Stop(SIGTERM);
        ASSERT_TRUE(
            AwaitState(probe, "b1", [](const Json& s) { return !s.value("online", true); }));
        board->agent.emplace("b1", board->sim.Port(), broker.Port(), board->state, Options());
        AwaitOpen();
    }

    // The probe connects again by itself, but its session was not kept: it subscribes again.
    void RestartBroker() {
        broker.Stop();
        broker.Start({broker.Port()});
        ASSERT_TRUE(Eventually([&] { return probe.Subscribe("tarvik/b1/state"); }, 20s));
        ASSERT_TRUE(probe.Subscribe("tarvik/b1/show/current"));
        ASSERT_TRUE(AwaitState(
            probe, "b1",
            [](const Json& s) { return s.value("port", "") == "open" && s.value("online", false); },
            45s));
    }

    std::size_t StatesSoFar() { return probe.Messages("tarvik/b1/state").size(); }

    // Sends an order the agent refuses, whose refusal marks the end of what it said before,
    // and gives every other error the board's states said from state number `from` on.
    std::vector<std::string> ErrorsSaidSince(std::size_t from) {
        const auto isMark = [](const Json& error) {
            return error.is_string() && error.get<std::string>().starts_with("alert: ");
        };
        EXPECT_TRUE(probe.Publish("tarvik/b1/alert", R"({"text": "AB", "seconds": -1})"));
        EXPECT_TRUE(AwaitState(probe, "b1", [&](const Json& s) {
            return isMark(s.value("error", Json()));
        })) << LatestState(probe, "b1").dump();
        std::vector<std::string> said;
        const auto states = probe.Messages("tarvik/b1/state");
        for (std::size_t i = from; i < states.size(); ++i) {
            const Json state = Json::parse(states[i].payload, nullptr, false);
            const Json error = state.is_object() ? state.value("error", Json()) : Json();
            if (error.is_string() && !isMark(error)) said.push_back(error);
        }
        return said;
    }

    // After a restart the board shows `wanted` for a good while, and never `old` meanwhile.
    void ExpectStays(const DisplayFrame& wanted, const DisplayFrame& old) {
        const std::size_t from = board->sim.Count();
        std::this_thread::sleep_for(2s);
        const auto frames = board->sim.Frames();
        for (std::size_t i = from; i < frames.size(); ++i) {
            ASSERT_NE(frames[i], old) << "frame " << i;
        }
        EXPECT_EQ(frames.back(), wanted);
    }

    TempDir dir;
    Broker broker{/*persistent=*/true};
    Probe probe{broker.Port()};
    int httpPort = FreePort();
    httplib::Client client{"127.0.0.1", httpPort};
    std::optional<Board> board;
};

TEST_F(NewestOrderWins, AShowSavedInTheConsoleOutlivesAnOlderRetainedShow) {
    StartBoard();
    // As the README teaches: the board's show published retained...
    ASSERT_TRUE(probe.Publish("tarvik/b1/show", PictureShow({"AQ=="}), /*retain=*/true));
    ASSERT_TRUE(board->sim.AwaitFrame(First));
    // ...then a newer one saved in the console.
    const auto saved = client.Post("/api/show", PictureShow({"Ag=="}), "application/json");
    ASSERT_TRUE(saved && saved->status == 200);
    ASSERT_TRUE(board->sim.AwaitFrame(Second, board->sim.Count()));

    RestartAgent();
    ExpectStays(Second, First);
    RestartBroker();
    ExpectStays(Second, First);

    // The show that plays is published for everyone to see.
    EXPECT_TRUE(Eventually([&] {
        const auto current = probe.Messages("tarvik/b1/show/current");
        return !current.empty() && current.back().payload == PictureShow({"Ag=="});
    }));

    // A retained show published later is newer again, and wins in its turn.
    ASSERT_TRUE(probe.Publish("tarvik/b1/show", PictureShow({"Aw=="}), /*retain=*/true));
    ASSERT_TRUE(board->sim.AwaitFrame(Third, board->sim.Count()));
    RestartAgent();
    ExpectStays(Third, Second);
}

TEST_F(NewestOrderWins, ATextSentByHttpOutlivesARetainedGroupShow) {
    board.emplace(dir, "b1", broker.Port(),
                  std::vector<std::string>{"--http", "127.0.0.1:" + std::to_string(httpPort),
                                           "--group", "lobby"});
    AwaitOpen();
    ASSERT_TRUE(probe.Publish("tarvik/group/lobby/show", PictureShow({"AQ=="}), true));
    ASSERT_TRUE(board->sim.AwaitFrame(First));
    const auto text = client.Post("/api/text", "HI", "text/plain");
    ASSERT_TRUE(text && text->status == 200);
    ASSERT_TRUE(board->sim.AwaitFrame(TextFrame("HI")));
    board->agent->Stop(SIGTERM);
    board->agent.emplace("b1", board->sim.Port(), broker.Port(), board->state,
                         std::vector<std::string>{"--http", "127.0.0.1:" + std::to_string(httpPort),
                                                  "--group", "lobby"});
    AwaitOpen();
    ExpectStays(TextFrame("HI"), First);
}

TEST_F(NewestOrderWins, RetainedCommandsAndAlertsAreNotObeyedAgain) {
    StartBoard();
    ASSERT_TRUE(probe.Publish("tarvik/b1/show", PictureShow({"AQ=="})));
    ASSERT_TRUE(board->sim.AwaitFrame(First));
    // An automation tool that retains by default: obeyed once, as it is published.
    ASSERT_TRUE(probe.Publish("tarvik/b1/command", "clear", /*retain=*/true));
    ASSERT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return s.value("cleared", false); }));
    ASSERT_TRUE(probe.Publish("tarvik/b1/command", "resume"));
    ASSERT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return !s.value("cleared", true); }));
    ASSERT_TRUE(probe.Publish("tarvik/b1/alert", R"({"data": "Aw==", "seconds": 0.5})", true));
    const auto alerted = board->sim.AwaitFrame(Third);
    ASSERT_TRUE(alerted);
    ASSERT_TRUE(board->sim.AwaitFrame(First, *alerted));

    for (const char* restart : {"agent", "broker"}) {
        SCOPED_TRACE(restart);
        if (std::string(restart) == "agent") {
            RestartAgent();
        } else {
            RestartBroker();
        }
        ExpectStays(First, Third);
        EXPECT_EQ(LatestState(probe, "b1").at("cleared"), false);
    }
}

TEST_F(NewestOrderWins, AnEmptyTextIsRefusedOverHttpAndIsNoOrderOverMqtt) {
    StartBoard();
    ASSERT_TRUE(probe.Publish("tarvik/b1/show", PictureShow({"AQ=="})));
    ASSERT_TRUE(board->sim.AwaitFrame(First));
    // Over MQTT an empty payload is what clearing a retained order looks like to a subscriber.
    const std::size_t from = StatesSoFar();
    ASSERT_TRUE(probe.Publish("tarvik/b1/text", ""));
    EXPECT_EQ(ErrorsSaidSince(from), std::vector<std::string>{});
    const auto empty = client.Post("/api/text", "", "text/plain");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 400) << empty->body;
    ExpectStays(First, DisplayFrame{});
}

// Clearing a retained order the MQTT way, an empty retained payload, takes nothing from the
// board and is no error, then or after a restart; a refused order kept retained is cleared so.
TEST_F(NewestOrderWins, AnEmptyRetainedPayloadClearsTheOrderKeptWithoutAnError) {
    StartBoard();
    ASSERT_TRUE(probe.Publish("tarvik/b1/show", PictureShow({"AQ=="}), true));
    ASSERT_TRUE(board->sim.AwaitFrame(First));
    ASSERT_TRUE(probe.Publish("tarvik/b1/text", R"({"text": "AB", "for": 0})", true));
    ASSERT_TRUE(AwaitState(probe, "b1",
                           [](const Json& s) { return s.value("error", Json()).is_string(); }));

    std::size_t from = StatesSoFar();
    for (const char* kind : {"show", "text", "alert", "command"}) {
        ASSERT_TRUE(probe.Publish(std::string("tarvik/b1/") + kind, "", true)) << kind;
    }
    EXPECT_EQ(ErrorsSaidSince(from), std::vector<std::string>{});

    from = StatesSoFar();
    RestartAgent();
    EXPECT_EQ(ErrorsSaidSince(from), std::vector<std::string>{});
    ExpectStays(First, DisplayFrame{});
}

TEST(OneAgentEach, ASecondAgentOnTheSameHttpPortEndsAtOnce) {
    TempDir dir;
    Broker broker;
    Board first(dir, "b1", broker.Port());
    const int port = FreePort();
    Agent one("b1", first.sim.Port(), broker.Port(), dir / "one",
              {"--http", "127.0.0.1:" + std::to_string(port)});
    ASSERT_TRUE(Eventually([&] { return Listening(port); }));
    Simulator sim(dir, "b2");
    ChildProcess two({TVKD_PATH, "--board", "b2", "--port", sim.Port(), "--broker",
                      "127.0.0.1:" + std::to_string(broker.Port()), "--state-dir",
                      (dir / "two").string(), "--http", "127.0.0.1:" + std::to_string(port)});
    const auto status = two.RunToEnd(5s);
    EXPECT_EQ(status, 1);
    EXPECT_NE(two.Errors().find("127.0.0.1:" + std::to_string(port) + ": address already in use"),
              std::string::npos)
        << two.Errors();
}

TEST(OneAgentEach, TwoAgentsWithOneBoardIdSaySoAndBackOff) {
    TempDir dir;
    Broker broker;
    Probe probe(broker.Port());
    ASSERT_TRUE(probe.Subscribe("tarvik/b1/state"));
    Board first(dir, "b1", broker.Port());
    ASSERT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("port", Json()) == "open"; }));
    Simulator sim(dir, "other");
    Agent second("b1", sim.Port(), broker.Port(), dir / "other-state");
    const std::string said = "another agent uses board id b1";
    EXPECT_TRUE(AwaitState(
        probe, "b1", [&](const Json& s) { return s.value("error", Json()) == said; }, 20s));
    EXPECT_TRUE(Eventually(
        [&] {
            return first.agent->Errors().find(said) != std::string::npos ||
                   second.Errors().find(said) != std::string::npos;
        },
        5s));
    // Backing off, the agents stop taking the session from each other every second (each new
    // connection publishes a state).
    const std::size_t states = probe.Messages("tarvik/b1/state").size();
    std::this_thread::sleep_for(10s);
    EXPECT_LT(probe.Messages("tarvik/b1/state").size(), states + 6);
}

// The agent's font is read once, at start: a text still shows after the file is gone. A font
// that cannot be used refuses texts with its reason, while pictures still play.
TEST(AgentFont, IsReadOnceAtStartAndOnlyTextsNeedIt) {
    TempDir dir;
    Broker broker;
    Probe probe(broker.Port());
    ASSERT_TRUE(probe.Subscribe("tarvik/+/state"));
    const auto font = dir / "font.tvk";
    std::filesystem::copy_file(TVK_FONTS_DIR "/chartable.tvk", font);
    Board good(dir, "good", broker.Port(), {"--font", font.string()});
    Board broken(dir, "broken", broker.Port(), {"--font", (dir / "none.tvk").string()});
    for (const char* id : {"good", "broken"}) {
        ASSERT_TRUE(
            AwaitState(probe, id, [](const Json& s) { return s.value("port", "") == "open"; }));
    }

    std::filesystem::remove(font);
    ASSERT_TRUE(probe.Publish("tarvik/good/text", "AB"));
    EXPECT_TRUE(good.sim.AwaitFrame(TextFrame("AB")));

    ASSERT_TRUE(probe.Publish("tarvik/broken/show", PictureShow({"AQ=="})));
    EXPECT_TRUE(broken.sim.AwaitFrame(First));
    ASSERT_TRUE(probe.Publish("tarvik/broken/text", "AB"));
    EXPECT_TRUE(AwaitState(probe, "broken", [](const Json& s) {
        return s.value("error", Json()).is_string() &&
               s.value("error", Json()).get<std::string>().find("none.tvk") != std::string::npos;
    }));
}

}  // namespace
}  // namespace agenttest
