// A broker the agent cannot reach is said at once, with the reason, and again every few minutes
// while it goes on; the cadence on a clock of the test's own, the messages from the real agent.

#include "tvkagent/failure_notice.h"
#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

using tvk::FailureNotice;
using Say = FailureNotice::Say;

TEST(FailureNotice, SaysAtOnceThenEveryPeriodAndAnewWhenTheReasonChangesOrItWorkedMeanwhile) {
    FailureNotice notice(5min);
    const FailureNotice::Clock::time_point start{};
    const struct {
        std::chrono::seconds at;
        const char* why;  // nullptr: it works again
        Say said;
    } steps[] = {
        {0s, "refused", Say::Started},
        {1s, "refused", Say::Nothing},
        {299s, "refused", Say::Nothing},
        {300s, "refused", Say::StillFailing},
        {330s, "refused", Say::Nothing},
        {340s, "turned away", Say::StillFailing},
        {350s, "turned away", Say::Nothing},
        {360s, nullptr, Say::Nothing},
        {361s, "turned away", Say::Started},
        {362s, "turned away", Say::Nothing},
        {661s, "turned away", Say::StillFailing},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at.count());
        if (!step.why) {
            notice.Over();
            continue;
        }
        EXPECT_EQ(notice.Failed(step.why, start + step.at), step.said);
    }
    EXPECT_EQ(notice.Since(), start + 361s);
}

// tvkd on a board whose port is not there, with the broker at `brokerPort`.
Agent AgentOn(const TempDir& dir, int brokerPort) {
    return Agent("b1", (dir / "no-port").string(), brokerPort, dir / "state");
}

TEST(BrokerTrouble, TheAgentSaysPromptlyWhyTheBrokerCannotBeReachedAndAgainAfterALoss) {
    TempDir dir;
    const int port = FreePort();
    Agent agent = AgentOn(dir, port);
    const std::string nobody =
        "tvkd: no connection to the broker at 127.0.0.1:" + std::to_string(port) +
        ": Connection refused; trying again\n";
    EXPECT_TRUE(Eventually([&] { return agent.Errors().find(nobody) != std::string::npos; }, 3s))
        << agent.Errors();

    // Once it worked, a broker that goes away is said anew.
    std::optional<Broker> broker(std::in_place, false, port);
    ASSERT_TRUE(Eventually(
        [&] { return agent.Errors().find("connected to the broker\n") != std::string::npos; }, 45s))
        << agent.Errors();
    broker.reset();
    EXPECT_TRUE(Eventually(
        [&] {
            const std::string said = agent.Errors();
            const auto lost = said.find("tvkd: lost the broker");
            return lost != std::string::npos && said.find(nobody, lost) != std::string::npos;
        },
        10s))
        << agent.Errors();
}

TEST(BrokerTrouble, ABrokerThatTurnsTheAgentAwayIsSaidWithItsReason) {
    TempDir dir;
    Broker broker(false, FreePort(), "allow_anonymous false\n");
    Agent agent = AgentOn(dir, broker.Port());
    const std::string said =
        "tvkd: no connection to the broker at 127.0.0.1:" + std::to_string(broker.Port()) +
        ": it turned us away (";
    EXPECT_TRUE(Eventually([&] { return agent.Errors().find(said) != std::string::npos; }, 3s))
        << agent.Errors();
    // A connection the broker never took was never lost.
    EXPECT_EQ(agent.Errors().find("lost the broker"), std::string::npos) << agent.Errors();
}

}  // namespace
}  // namespace agenttest
