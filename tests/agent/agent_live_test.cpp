// The window programs' way to a board: a port named mqtt://HOST:PORT/ID sends frames to that
// board's agent, which shows them live and goes back to its show 5 seconds after the last one.

#include "tvknet/mqtt_sink.h"
#include "tvknet/open_sink.h"
#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

TEST(MqttSinkNames, AreTakenApart) {
    struct Case {
        const char* name;
        // Empty marks a name that must be refused rather than read in part.
        std::optional<tvk::net::MqttSinkAddress> address;
    };
    // A name without a port gets 1883, and the brackets around an IPv6 host are dropped, so
    // "[::1]:1885" gives host "::1" and port 1885. Ports 0 and 99999 lie outside 1 to 65535.
    const Case cases[] = {
        {"mqtt://broker/hall", tvk::net::MqttSinkAddress{"broker", 1883, "hall"}},
        {"mqtt://10.1.2.3:1884/b-1_x", tvk::net::MqttSinkAddress{"10.1.2.3", 1884, "b-1_x"}},
        {"mqtt://[::1]:1885/b1", tvk::net::MqttSinkAddress{"::1", 1885, "b1"}},
        {"mqtt://broker", std::nullopt},
        {"mqtt:///b1", std::nullopt},
        {"mqtt://broker:0/b1", std::nullopt},
        {"mqtt://broker:99999/b1", std::nullopt},
        {"mqtt://broker/a/b", std::nullopt},  // a board id is one topic level
        {"mqtt://broker/#", std::nullopt},
        {"COM1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto address = tvk::net::ParseMqttSinkAddress(c.name);
        // This must be an ASSERT: past it both optionals are filled or both are empty, which the
        // dereferences below rely on.
        ASSERT_EQ(address.has_value(), c.address.has_value());
        if (!address) continue;
        EXPECT_EQ(address->host, c.address->host);
        EXPECT_EQ(address->port, c.address->port);
        EXPECT_EQ(address->board, c.address->board);
    }
}

TEST(MqttSink, NoBrokerIsAReasonNotAHang) {
    // The port comes from FreePort, so no broker is expected to answer there and opening has to
    // fail with a message.
    const auto opened =
        tvk::net::OpenSinkByName("mqtt://127.0.0.1:" + std::to_string(FreePort()) + "/b1");
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.Message().find("no MQTT broker"), std::string::npos) << opened.Message();
}

TEST(MqttSink, FramesShowLiveThenTheShowResumes) {
    TempDir dir;
    Broker broker;
    Probe probe(broker.Port());
    ASSERT_TRUE(probe.Subscribe("tarvik/b1/state"));
    Board board(dir, "b1", broker.Port());
    ASSERT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("port", Json()) == "open"; }));
    // This text is the show the board must return to, so its frame is awaited before any live
    // frame is sent.
    ASSERT_TRUE(probe.Publish("tarvik/b1/text", "AB"));
    ASSERT_TRUE(board.sim.AwaitFrame(TextFrame("AB")));

    auto opened =
        tvk::net::OpenSinkByName("mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/b1");
    ASSERT_TRUE(opened) << opened.Message();
    std::unique_ptr<tvk::FrameSink> sink = std::move(*opened);
    const DisplayFrame live = FrameWith({0x18, 0x3C, 0x7E, 0xFF}, 90);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sink->Send(live), tvk::SendStatus::Sent);
    const auto shown = board.sim.AwaitFrame(live);
    // The index is needed later: "AB" was already on the board before the live frames, so the wait
    // for its return has to start from here.
    ASSERT_TRUE(shown);
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("item", Json()) == "live"; }));
    sink.reset();

    // Some seconds after the last live frame the show comes back.
    EXPECT_TRUE(board.sim.AwaitFrame(TextFrame("AB"), *shown, 15s));
    // The state names the show's item by its index again, 0 for the only one, where it said "live"
    // before.
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("item", Json()) == 0; }));
}

}  // namespace
}  // namespace agenttest
