// The console found by name on the local network: tvkd announces it through an Avahi daemon of
// the test's own, on a private D-Bus, and avahi-browse finds it; the addresses the agent
// publishes for it open it.

#include <httplib.h>

#include <algorithm>
#include <cstdlib>

#include "tvkagent/console_addresses.h"
#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

// A D-Bus system bus and an Avahi daemon on it, both the test's own.
class AvahiOfOurOwn {
  public:
    // Stops at the first obstacle and leaves the reason in `why_`, so a test can skip itself
    // instead of failing on a machine that lacks the tools.
    explicit AvahiOfOurOwn(const TempDir& dir) : bus_(dir / "bus") {
        if (!std::filesystem::exists("/usr/sbin/avahi-daemon") ||
            !std::filesystem::exists("/usr/bin/dbus-daemon") ||
            !std::filesystem::exists("/usr/bin/avahi-browse")) {
            why_ = "avahi-daemon, avahi-utils or dbus-daemon is not installed";
            return;
        }
        if (std::filesystem::exists("/run/avahi-daemon/pid")) {
            why_ = "an Avahi daemon already runs on this machine";
            return;
        }
        // The policy lets any user own any name and talk to anyone, so the daemon and the agent
        // need no policy files installed on the machine.
        const auto busConfig = dir.Write(
            "bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>system</type><listen>unix:path=" +
                bus_.string() +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
                "<allow receive_sender=\"*\"/></policy></busconfig>\n");
        // Without forking, the bus stays the very process held here and can be ended through it.
        bus_process_.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon", "--nofork",
                                                      "--config-file=" + busConfig.string()});
        // The socket file appears when the bus begins to listen, so nothing tries to connect
        // before then.
        if (!Eventually([&] { return std::filesystem::exists(bus_); }, 10s)) {
            why_ = "a private D-Bus cannot be started: " + bus_process_->Errors();
            return;
        }
        // Set in the test's own environment before the Avahi daemon and the agent start, so that
        // both look for the system bus here.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", Address().c_str(), 1);
        const auto avahiConfig = dir.Write("avahi.conf",
                                           "[server]\nuse-ipv6=no\n[publish]\npublish-hinfo=no\n"
                                           "publish-workstation=no\n[wide-area]\n"
                                           "enable-wide-area=no\n");
        avahi_.emplace(std::vector<std::string>{"/usr/sbin/avahi-daemon", "-f",
                                                avahiConfig.string(), "--no-drop-root",
                                                "--no-chroot", "--no-rlimits"});
        // The daemon reports readiness only in its log, so the log is watched for that message.
        if (!Eventually(
                [&] { return avahi_->Errors().find("startup complete") != std::string::npos; },
                10s)) {
            why_ = "the Avahi daemon does not start: " + avahi_->Errors();
        }
    }
    // `avahi_` is empty when the constructor returned early. The daemon is ended while its bus
    // still runs, since the bus is a member and outlives this body.
    ~AvahiOfOurOwn() {
        if (avahi_) avahi_->Signal(SIGTERM);
        if (avahi_) avahi_->Wait(5s);
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    // Empty when the daemon runs; otherwise why not.
    const std::string& WhyNot() const { return why_; }
    std::string Address() const { return "unix:path=" + bus_.string(); }

  private:
    std::filesystem::path bus_;
    std::optional<ChildProcess> bus_process_;
    std::optional<ChildProcess> avahi_;
    std::string why_;
};

// "Табло b1" as avahi-browse -p writes it: bytes beyond ASCII as \DDD.
std::string Escaped(const std::string& text) {
    // A space becomes \032, and the two UTF-8 bytes of "Т", 208 and 162, become \208\162.
    std::string escaped;
    // Unsigned, as a plain char may be negative for bytes above 127 and would then pass the test
    // for ASCII.
    for (const unsigned char c : text) {
        if (c < 0x80 && c != ' ') {
            escaped += static_cast<char>(c);
        } else {
            // Room for the backslash, three digits and the closing zero.
            char code[5];
            std::snprintf(code, sizeof code, "\\%03u", c);
            escaped += code;
        }
    }
    return escaped;
}

// Board b1 with its console on every address (a token given from outside the command line, as
// such a console needs one), and in Home Assistant.
struct ConsoleOnTheNetwork {
    explicit ConsoleOnTheNetwork(const TempDir& dir)
        : token((setenv("TVKD_HTTP_TOKEN", "t0ken-for-test", 1), "t0ken-for-test")),
          board(dir, "b1", broker.Port(),
                {"--http", "0.0.0.0:" + std::to_string(http), "--ha-discovery"}) {}

    bool Open() {
        return probe.Subscribe("tarvik/b1/state") && probe.Subscribe("homeassistant/#") &&
               AwaitState(probe, "b1",
                          [](const Json& s) { return s.value("port", Json()) == "open"; });
    }

    // The status of GET /api/state asked of `address` with `host` in the Host header; 0 when
    // nothing answered.
    int StatusFor(const std::string& host, const std::string& address = "127.0.0.1") {
        httplib::Client client(address, http);
        client.set_connection_timeout(5);
        const auto answer = client.Get("/api/state", {{"Host", host + ":" + std::to_string(http)},
                                                      {"Authorization", "Bearer " + token}});
        return answer ? answer->status : 0;
    }

    // The host of each address the state publishes, and whether it is first.
    std::vector<std::string> PublishedHosts() {
        const Json state = LatestState(probe, "b1");
        std::vector<std::string> hosts;
        if (!state.contains("consoles") || state["consoles"].empty() ||
            state.at("consoles").at(0) != state.value("console", Json())) {
            ADD_FAILURE() << "no console addresses, or the first is not the console: " << state;
            return hosts;
        }
        const std::string ending = ":" + std::to_string(http) + "/";
        for (const std::string url : state.at("consoles")) {
            EXPECT_TRUE(url.starts_with("http://") && url.ends_with(ending)) << url;
            std::string host = url.substr(7, url.size() - 7 - ending.size());
            if (host.starts_with('[')) host = host.substr(1, host.size() - 2);
            hosts.push_back(host);
        }
        const Json config =
            Json::parse(probe.Messages("homeassistant/sensor/tvkd_b1/item/config").back().payload);
        EXPECT_EQ(config.at("device").at("configuration_url"), state.value("console", Json()));
        return hosts;
    }

    // Member order matters: the probe needs the broker's port, and the board's options need `http`
    // and the token in the environment, which the comma expression sets before the board is built.
    Broker broker;
    Probe probe{broker.Port()};
    const int http = FreePort();
    std::string token;
    Board board;
};

bool IsNumeric(const std::string& host) {
    return std::ranges::all_of(host,
                               [](char c) { return std::isxdigit(c) || c == '.' || c == ':'; });
}

// The machine's own host name, in lower case.
std::string OwnHostName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    std::string lower(name);
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

TEST(ConsoleAddresses, AConsoleOnEveryAddressGivesTheMachinesNameAndAddresses) {
    const std::vector<std::string> names = {"shop.local", "shop"};
    const std::vector<std::string> addresses = {"192.0.2.2", "10.1.1.1", "fd00::2"};
    const struct {
        std::string host;
        std::vector<std::string> names;
        std::vector<std::string> wanted;
    } cases[] = {
        {"127.0.0.1", names, {"http://127.0.0.1:8080/"}},
        {"192.0.2.2", names, {"http://192.0.2.2:8080/"}},
        {"::1", names, {"http://[::1]:8080/"}},
        {"0.0.0.0",
         names,
         {"http://shop.local:8080/", "http://192.0.2.2:8080/", "http://10.1.1.1:8080/"}},
        {"::",
         names,
         {"http://shop.local:8080/", "http://192.0.2.2:8080/", "http://10.1.1.1:8080/",
          "http://[fd00::2]:8080/"}},
        {"0:0:0:0:0:0:0:0",
         names,
         {"http://shop.local:8080/", "http://192.0.2.2:8080/", "http://10.1.1.1:8080/",
          "http://[fd00::2]:8080/"}},
        {"0.0.0.0", {}, {"http://192.0.2.2:8080/", "http://10.1.1.1:8080/"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tvk::agent::ConsoleAddresses({c.host, 8080}, c.names, addresses), c.wanted)
            << c.host;
    }
    // A machine with nothing beyond the loopback still has an address that opens the console.
    EXPECT_EQ(tvk::agent::ConsoleAddresses({"0.0.0.0", 8080}, {}, {}),
              std::vector<std::string>{"http://127.0.0.1:8080/"});

    // The name DNS-SD announces comes first, then the machine's own, each once.
    const auto machine = tvk::agent::MachineHostNames(std::string("Shop-2.local"));
    ASSERT_GE(machine.size(), 2u);
    EXPECT_EQ(machine[0], "shop-2.local");
    EXPECT_EQ(machine[1], OwnHostName());
    EXPECT_EQ(std::ranges::count(tvk::agent::MachineHostNames(OwnHostName() + ".local"),
                                 OwnHostName() + ".local"),
              1);
    for (const std::string& address : tvk::agent::MachineAddresses(true)) {
        EXPECT_FALSE(address.starts_with("127.") || address == "::1" || address.starts_with("fe80"))
            << address;
    }
}

TEST(DnsSd, TheConsoleIsFoundByItsNameWithItsPortAndBoard) {
    TempDir dir;
    AvahiOfOurOwn avahi(dir);
    if (!avahi.WhyNot().empty()) GTEST_SKIP() << avahi.WhyNot();
    ConsoleOnTheNetwork board(dir);
    ASSERT_TRUE(board.Open());

    const std::string wanted = Escaped("Табло b1");
    std::string found;
    std::string host;  // the name the service is announced on
    EXPECT_TRUE(Eventually(
        [&] {
            ChildProcess browse({"/usr/bin/avahi-browse", "-rpt", "_http._tcp"});
            browse.RunToEnd(10s);
            found = browse.Output();
            for (std::size_t at = 0; (at = found.find("\n=", at)) != std::string::npos; ++at) {
                const std::string line = found.substr(at + 1, found.find('\n', at + 1) - at - 1);
                if (line.find(wanted) != std::string::npos &&
                    line.find(";" + std::to_string(board.http) + ";") != std::string::npos &&
                    line.find("\"board=b1\"") != std::string::npos &&
                    line.find("\"path=/\"") != std::string::npos) {
                    // =;IFACE;PROTOCOL;NAME;TYPE;DOMAIN;HOST;ADDRESS;PORT;TXT
                    std::vector<std::string> fields;
                    std::istringstream in(line);
                    for (std::string field; std::getline(in, field, ';');) fields.push_back(field);
                    if (fields.size() > 6) host = fields[6];
                    return true;
                }
            }
            return false;
        },
        20s))
        << found << board.board.agent->Errors();

    // The name announced opens the console, and is the address the agent publishes first.
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(board.StatusFor(host), 200) << host;
    const std::vector<std::string> published = board.PublishedHosts();
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published[0], host);
    EXPECT_EQ(board.StatusFor("elsewhere.example"), 421);
}

TEST(DnsSd, WithoutADaemonTheAgentSaysSoAndGoesOn) {
    TempDir dir;
    // A bus where no Avahi daemon listens.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (dir / "nobus").string()).c_str(), 1);
    ConsoleOnTheNetwork board(dir);
    ASSERT_TRUE(board.Open());
    EXPECT_TRUE(Eventually(
        [&] { return board.board.agent->Errors().find("not announced") != std::string::npos; }, 5s))
        << board.board.agent->Errors();
    ASSERT_TRUE(board.probe.Publish("tarvik/b1/text", "AB"));
    EXPECT_TRUE(board.board.sim.AwaitFrame(TextFrame("AB")));

    // The machine's name comes first, then its addresses: each opens the console (a name by the
    // Host header, as the test cannot make it resolve), and "every address" is none of them.
    const std::vector<std::string> published = board.PublishedHosts();
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published[0], OwnHostName());
    for (const std::string& host : published) {
        EXPECT_NE(host, "0.0.0.0");
        EXPECT_EQ(board.StatusFor(host, IsNumeric(host) ? host : "127.0.0.1"), 200) << host;
    }
    EXPECT_EQ(board.StatusFor(OwnHostName() + ".local"), 200);
    EXPECT_EQ(board.StatusFor("elsewhere.example"), 421);
    EXPECT_TRUE(board.board.agent->Errors().find("console at http://" + OwnHostName() + ":") !=
                std::string::npos)
        << board.board.agent->Errors();
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace agenttest
