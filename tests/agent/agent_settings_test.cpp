// tvkd's settings: options, the config file and the environment, and where secrets may come from.

#include <gtest/gtest.h>

#include <map>

#include "tvkagent/settings.h"
#include "tvktest/temp_dir.h"

namespace {

using tvk::SettingsError;
using tvktest::TempDir;

struct Case {
    const char* name;
    std::vector<std::string> arguments;
    SettingsError error;
    const char* says = "";  // in the message
};

tvk::SettingsLoad Load(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment = {}) {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    return tvk::LoadSettings(views, {"/web", "/font.tvk"},
                             [&](const char* name) -> std::optional<std::string> {
                                 const auto found = environment.find(name);
                                 if (found == environment.end()) return std::nullopt;
                                 return found->second;
                             });
}

TEST(AgentSettings, CommandLineIsCheckedAndNeverTakesSecrets) {
    TempDir dir;
    const std::string config = dir.Write("bad.conf", "port = /dev/ttyS0\nbord = b1\n").string();
    const Case cases[] = {
        {"minimal", {"--port", "COM1", "--board", "b1"}, SettingsError::None},
        {"no board", {"--port", "COM1"}, SettingsError::BadValue, "--board"},
        {"board with a slash", {"--port", "COM1", "--board", "a/b"}, SettingsError::BadValue},
        {"board with a wildcard", {"--port", "COM1", "--board", "+"}, SettingsError::BadValue},
        {"bad group", {"--port", "COM1", "--board", "b", "--group", "#"}, SettingsError::BadValue},
        {"no port", {"--board", "b1"}, SettingsError::BadValue, "--port"},
        {"password option",
         {"--port", "COM1", "--board", "b1", "--broker-password", "hunter2"},
         SettingsError::BadArgument},
        {"token option",
         {"--port", "COM1", "--board", "b1", "--http-token", "hunter2"},
         SettingsError::BadArgument},
        {"broker without port",
         {"--port", "COM1", "--board", "b1", "--broker", "host"},
         SettingsError::BadValue,
         "HOST:PORT"},
        {"open console without token",
         {"--port", "COM1", "--board", "b1", "--http", "0.0.0.0:8080"},
         SettingsError::BadValue,
         "http-token"},
        {"loopback console",
         {"--port", "COM1", "--board", "b1", "--http", "127.0.0.1:8080"},
         SettingsError::None},
        {"unknown config key", {"--config", config}, SettingsError::BadConfig, "bad.conf:2"},
        {"missing config", {"--config", (dir / "none.conf").string()}, SettingsError::BadConfig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tvk::SettingsLoad load = Load(c.arguments);
        EXPECT_EQ(load.error, c.error) << load.message;
        EXPECT_NE(load.message.find(c.says), std::string::npos) << load.message;
        EXPECT_EQ(load.message.find("hunter2"), std::string::npos);
    }
}

TEST(AgentSettings, ConfigFileEnvironmentAndOptionsCombine) {
    TempDir dir;
    const auto config = dir.Write("tvkd-hall.conf",
                                  "# hall\n"
                                  "port = /dev/ttyUSB0\n"
                                  "board = hall\n"
                                  "group = lobby\n"
                                  "group = all\n"
                                  "broker = broker.lan:1884\n"
                                  "broker-user = tvkd\n"
                                  "broker-password = from-file\n"
                                  "http = 0.0.0.0:8180\n"
                                  "http-token = file-token\n");
    const tvk::SettingsLoad load =
        Load({"--config", config.string(), "--port", "/dev/ttyACM0"},
             {{"TVKD_BROKER_PASSWORD", "from-env"}, {"STATE_DIRECTORY", "/var/lib/tvkd/hall"}});
    ASSERT_EQ(load.error, SettingsError::None) << load.message;
    const tvk::AgentSettings& s = load.settings;
    EXPECT_EQ(s.port, "/dev/ttyACM0");  // the command line wins
    EXPECT_EQ(s.board, "hall");
    EXPECT_EQ(s.groups, (std::vector<std::string>{"lobby", "all"}));
    EXPECT_EQ(s.broker.host, "broker.lan");
    EXPECT_EQ(s.broker.port, 1884);
    EXPECT_EQ(s.brokerUser, "tvkd");
    EXPECT_EQ(s.brokerPassword, "from-env");  // the environment wins over the file
    EXPECT_EQ(s.httpToken, "file-token");
    ASSERT_TRUE(s.http);
    EXPECT_EQ(s.http->port, 8180);
    EXPECT_EQ(s.stateDir, "/var/lib/tvkd/hall");
    EXPECT_EQ(s.font, "/font.tvk");
}

}  // namespace
