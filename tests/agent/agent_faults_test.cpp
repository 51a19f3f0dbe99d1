// tvkd when things around it fail: the broker goes away and comes back with an order queued for
// the board, and the board's port disappears and comes back.

#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

TEST(AgentFaults, OrderQueuedWhileTheBrokerRestartedArrives) {
    TempDir dir;
    Broker broker(/*persistent=*/true);
    // The test's own port, which the agent does not know, lets the test give an order while
    // the agent cannot reach the broker.
    const int side = FreePort();
    broker.Stop();
    broker.Start({broker.Port(), side});
    Probe watcher(side);
    ASSERT_TRUE(watcher.Subscribe("tarvik/b1/state"));
    Board board(dir, "b1", broker.Port());
    ASSERT_TRUE(
        AwaitState(watcher, "b1", [](const Json& s) { return s.value("port", Json()) == "open"; }));
    ASSERT_TRUE(watcher.Publish("tarvik/b1/show", PictureShow({"AQ=="})));
    ASSERT_TRUE(board.sim.AwaitFrame(OneColumn(0x01)));

    // The broker ends (writing out the agent's session); it comes back on the side port only.
    broker.Stop();
    broker.Start({side});
    {
        Probe publisher(side);
        ASSERT_TRUE(publisher.Publish("tarvik/b1/show", PictureShow({"Ag=="})));
    }
    // The board plays on meanwhile.
    EXPECT_TRUE(board.sim.Holds(OneColumn(0x01), board.sim.Count(), 500ms));

    // Ended and started again with the order still queued, now where the agent can reach it.
    broker.Stop();
    broker.Start({broker.Port(), side});
    EXPECT_TRUE(board.sim.AwaitFrame(OneColumn(0x02), 0, 45s)) << board.agent->Errors();
}

// The board's port is a link that tvksim makes, so that a new simulator can take its place.
class AgentPortFaults : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(probe.Subscribe("tarvik/b1/state")); }

    TempDir dir;
    Broker broker;
    Probe probe{broker.Port()};
    std::filesystem::path link = dir / "ttyBoard";
};

TEST_F(AgentPortFaults, PortThatVanishesIsTriedAgainAndTheShowGoesOn) {
    std::optional<Simulator> sim;
    sim.emplace(dir, "first", link);
    Agent agent("b1", link.string(), broker.Port(), dir / "state");
    ASSERT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("port", Json()) == "open"; }));
    ASSERT_TRUE(probe.Publish("tarvik/b1/text", "AB"));
    ASSERT_TRUE(sim->AwaitFrame(TextFrame("AB")));

    sim->Stop();  // the board is unplugged: its device and the link go away
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("port", Json()) != "open"; }));
    const std::string reason = LatestState(probe, "b1").at("port");
    EXPECT_FALSE(reason.empty());

    // Orders still count while the board is away.
    ASSERT_TRUE(probe.Publish("tarvik/b1/text", "CD"));
    sim.emplace(dir, "second", link);
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("port", Json()) == "open"; }));
    EXPECT_TRUE(sim->AwaitFrame(TextFrame("CD")));
}

TEST_F(AgentPortFaults, PortMissingAtStartIsReportedAndTakenWhenItAppears) {
    Agent agent("b1", link.string(), broker.Port(), dir / "state");
    EXPECT_TRUE(AwaitState(
        probe, "b1", [](const Json& s) { return s.value("port", Json()) == "no such device"; }));
    ASSERT_TRUE(probe.Publish("tarvik/b1/text", "AB"));
    Simulator sim(dir, "late", link);
    EXPECT_TRUE(sim.AwaitFrame(TextFrame("AB")));
}

TEST(AgentFaults, BoardPlaysWithoutABrokerAndConnectsWhenOneComes) {
    TempDir dir;
    const int port = FreePort();
    Simulator sim(dir, "sim");
    Agent agent("b1", sim.Port(), port, dir / "state");
    // The agent plays its (empty) show: a dark frame goes out with no broker at all.
    EXPECT_TRUE(Eventually([&] { return sim.Count() >= 1; }));

    Broker broker(false, port);
    Probe probe(port);
    ASSERT_TRUE(probe.Subscribe("tarvik/b1/state"));
    EXPECT_TRUE(AwaitState(
        probe, "b1", [](const Json& s) { return s.value("online", Json()) == true; }, 40s));
    ASSERT_TRUE(probe.Publish("tarvik/b1/text", "AB"));
    EXPECT_TRUE(sim.AwaitFrame(TextFrame("AB")));
}

// A state folder spoiled by hand or by a failing disk: a file there that is a folder. The agent
// says why it cannot read it and starts without it.
TEST(AgentFaults, AStateFileThatCannotBeReadIsToldAndTheAgentStartsWithoutIt) {
    const struct {
        const char* file;
        const char* says;  // on standard error
    } cases[] = {
        {"show.json", "the kept show cannot be read: "},
        {"retained.json", "the orders taken are not known: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        Broker broker;
        Probe probe(broker.Port());
        ASSERT_TRUE(probe.Subscribe("tarvik/b1/state"));
        Simulator sim(dir, "sim");
        const std::filesystem::path folder = dir / "state" / c.file;
        std::filesystem::create_directories(folder / "inside");
        Agent agent("b1", sim.Port(), broker.Port(), dir / "state");
        ASSERT_TRUE(AwaitState(probe, "b1", [](const Json& s) {
            return s.value("port", Json()) == "open";
        })) << agent.Errors();
        const std::string said = std::string(c.says) + folder.string() + ": not a regular file";
        EXPECT_TRUE(Eventually([&] { return agent.Errors().find(said) != std::string::npos; }))
            << agent.Errors();
        if (c.file == std::string("show.json")) {
            EXPECT_TRUE(AwaitState(probe, "b1", [&](const Json& s) {
                return s.value("error", "").find(said) != std::string::npos;
            }));
        }
        ASSERT_TRUE(probe.Publish("tarvik/b1/text", "AB"));
        EXPECT_TRUE(sim.AwaitFrame(TextFrame("AB")));
        EXPECT_TRUE(agent.Running());
    }
}

}  // namespace
}  // namespace agenttest
