// The console found by name on the local network: tvkd announces it through an Avahi daemon of
// the test's own, on a private D-Bus, and avahi-browse finds it.

#include <cstdlib>

#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

// A D-Bus system bus and an Avahi daemon on it, both the test's own.
class AvahiOfOurOwn {
  public:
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
        const auto busConfig = dir.Write(
            "bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>system</type><listen>unix:path=" +
                bus_.string() +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
                "<allow receive_sender=\"*\"/></policy></busconfig>\n");
        bus_process_.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon", "--nofork",
                                                      "--config-file=" + busConfig.string()});
        if (!Eventually([&] { return std::filesystem::exists(bus_); }, 10s)) {
            why_ = "a private D-Bus cannot be started: " + bus_process_->Errors();
            return;
        }
        setenv("DBUS_SYSTEM_BUS_ADDRESS", Address().c_str(), 1);
        const auto avahiConfig = dir.Write("avahi.conf",
                                           "[server]\nuse-ipv6=no\n[publish]\npublish-hinfo=no\n"
                                           "publish-workstation=no\n[wide-area]\n"
                                           "enable-wide-area=no\n");
        avahi_.emplace(std::vector<std::string>{"/usr/sbin/avahi-daemon", "-f",
                                                avahiConfig.string(), "--no-drop-root",
                                                "--no-chroot", "--no-rlimits"});
        if (!Eventually(
                [&] { return avahi_->Errors().find("startup complete") != std::string::npos; },
                10s)) {
            why_ = "the Avahi daemon does not start: " + avahi_->Errors();
        }
    }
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
    std::string escaped;
    for (const unsigned char c : text) {
        if (c < 0x80 && c != ' ') {
            escaped += static_cast<char>(c);
        } else {
            char code[5];
            std::snprintf(code, sizeof code, "\\%03u", c);
            escaped += code;
        }
    }
    return escaped;
}

// Board b1 with its console on every address (a token given from outside the command line, as
// such a console needs one).
struct ConsoleOnTheNetwork {
    explicit ConsoleOnTheNetwork(const TempDir& dir)
        : token((setenv("TVKD_HTTP_TOKEN", "t0ken-for-test", 1), "t0ken-for-test")),
          board(dir, "b1", broker.Port(), {"--http", "0.0.0.0:" + std::to_string(http)}) {}

    bool Open() {
        return probe.Subscribe("tarvik/b1/state") && AwaitState(probe, "b1", [](const Json& s) {
                   return s.value("port", Json()) == "open";
               });
    }

    Broker broker;
    Probe probe{broker.Port()};
    const int http = FreePort();
    std::string token;
    Board board;
};

TEST(DnsSd, TheConsoleIsFoundByItsNameWithItsPortAndBoard) {
    TempDir dir;
    AvahiOfOurOwn avahi(dir);
    if (!avahi.WhyNot().empty()) GTEST_SKIP() << avahi.WhyNot();
    ConsoleOnTheNetwork board(dir);
    ASSERT_TRUE(board.Open());

    const std::string wanted = Escaped("Табло b1");
    std::string found;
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
                    return true;
                }
            }
            return false;
        },
        20s))
        << found << board.board.agent->Errors();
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
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace agenttest
