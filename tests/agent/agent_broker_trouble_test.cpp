// A broker the agent cannot reach is said at once, with the reason, and again every few minutes
// while it goes on; the cadence on a clock of the test's own, the messages from the real agent.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tvkagent/failure_notice.h"
#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

using tvk::agent::FailureNotice;
using Say = tvk::agent::FailureNotice::Say;

TEST(FailureNotice, SaysAtOnceThenEveryPeriodAndAnewWhenTheReasonChangesOrItWorkedMeanwhile) {
    tvk::agent::FailureNotice notice(5min);
    const tvk::agent::FailureNotice::Clock::time_point start{};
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

std::string At(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

// Whether the agent says `said` within `patience`.
testing::AssertionResult Says(Agent& agent, const std::string& said,
                              std::chrono::milliseconds patience) {
    if (Eventually([&] { return agent.Errors().find(said) != std::string::npos; }, patience)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "not said: " << said << "\nsaid: " << agent.Errors();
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

// A loopback port that takes connections and never says a word, as a broker that hangs does.
class SilentListener {
  public:
    SilentListener() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        listening_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                     listen(socket_, 8) == 0 &&
                     getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0;
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { close(socket_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    bool Listening() const { return listening_; }
    int Port() const { return port_; }

  private:
    int socket_;
    bool listening_ = false;
    int port_ = 0;
};

TEST(BrokerTrouble, ABrokerThatNeverAnswersIsSaidWithinSeconds) {
    TempDir dir;
    SilentListener silent;
    ASSERT_TRUE(silent.Listening());
    Agent agent = AgentOn(dir, silent.Port());
    EXPECT_TRUE(Says(
        agent, "tvkd: no answer yet from the broker at " + At(silent.Port()) + "; still trying\n",
        15s));
}

TEST(BrokerTrouble, ABrokerThatTurnsTheAgentAwayIsSaidWithItsReason) {
    TempDir dir;
    Broker broker(false, FreePort(), "allow_anonymous false\n");
    Agent agent = AgentOn(dir, broker.Port());
    EXPECT_TRUE(Says(
        agent,
        "tvkd: no connection to the broker at " + At(broker.Port()) + ": it turned us away (", 3s));
    // A connection the broker never took was never lost.
    EXPECT_EQ(agent.Errors().find("lost the broker"), std::string::npos) << agent.Errors();
}

}  // namespace
}  // namespace agenttest
