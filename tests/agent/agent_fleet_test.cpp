// Boards spread over two brokers joined by a bridge, as the README sets one up for a second
// site: orders published at the hub reach the boards behind the site's broker, and their
// states come back to the hub, where a console lists every board.

#include "tvktest/agent_rig.h"
#include "tvktest/bridge_recipe.h"

namespace agenttest {
namespace {

// The site broker's bridge, as the README gives it.
std::string BridgeTo(int hubPort) {
    const std::string config = tvktest::ReadmeBridgeTo(TVK_README, hubPort);
    EXPECT_NE(config.find("connection "), std::string::npos) << "no bridge in the README";
    return config;
}

TEST(BridgedBrokers, OrdersAtTheHubReachEveryBoardAndTheirStatesComeBack) {
    TempDir dir;
    Broker hub;
    Broker site(false, FreePort(), BridgeTo(hub.Port()));
    Probe atHub(hub.Port());
    ASSERT_TRUE(atHub.Subscribe("tarvik/+/state"));
    Board near(dir, "near", hub.Port(), {"--group", "shop"});
    Board far(dir, "far", site.Port(), {"--group", "shop"});

    // The far board's state crosses the bridge: the hub sees both boards.
    for (const char* id : {"near", "far"}) {
        ASSERT_TRUE(AwaitState(
            atHub, id, [](const Json& s) { return s.value("port", Json()) == "open"; }, 30s))
            << id;
    }
    ASSERT_TRUE(atHub.Publish("tarvik/group/shop/text", "AB"));
    EXPECT_TRUE(near.sim.AwaitFrame(TextFrame("AB")));
    EXPECT_TRUE(far.sim.AwaitFrame(TextFrame("AB")));

    ASSERT_TRUE(atHub.Publish("tarvik/far/text", "CD"));
    EXPECT_TRUE(far.sim.AwaitFrame(TextFrame("CD")));
    EXPECT_TRUE(
        AwaitState(atHub, "far", [](const Json& s) { return s.value("item", Json()) == 0; }));

    // An order published at the site reaches a board on the hub too.
    Probe atSite(site.Port());
    ASSERT_TRUE(atSite.Publish("tarvik/near/text", "EF"));
    EXPECT_TRUE(near.sim.AwaitFrame(TextFrame("EF")));
}

}  // namespace
}  // namespace agenttest
