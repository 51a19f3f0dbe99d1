#pragma once

// tvkd's settings: the command line, a config file of `key = value` lines, systemd's credentials
// and the environment. Secrets (the broker's password, the HTTP token) come only from the config
// file, the credentials or the environment, never from the command line, so that they never show
// in a process list.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tvk/command_line.h"
#include "tvk/result.h"
#include "tvknet/address.h"
#include "tvknet/broker_settings.h"
#include "tvkshow/refresh.h"

namespace tvk::agent {

struct AgentSettings {
    std::string port;
    std::string board;
    std::vector<std::string> groups;
    net::BrokerSettings broker;
    std::optional<net::HostPort> http;  // none: no HTTP console
    std::string httpToken;
    std::vector<std::string> httpHosts;  // names the console also answers to (a LAN name), as
                                         // NormalHostName gives them
    std::filesystem::path stateDir;
    std::filesystem::path webDir;
    std::filesystem::path font;
    // A picture that stands still is sent again after this long; zero: never.
    std::chrono::seconds refresh = show::DefaultRefresh;
    // The board's name where people see it (Home Assistant, DNS-SD); the board id by default.
    std::string name;
    // Home Assistant's MQTT discovery, under this topic prefix.
    bool haDiscovery = false;
    std::string haPrefix = "homeassistant";
    // The console announced by DNS-SD when it listens on more than the loopback.
    bool mdns = true;
};

enum class SettingsError {
    BadArgument,  // an unknown option, or one without its value
    BadConfig,    // the config file or a credential cannot be read, or a line of the file is wrong
                  // (no usage is shown for these: the command line was right)
    BadValue,     // a setting given on the command line with a value that cannot be used, or
                  // one that is needed and missing
};

// What the command line asks for: to run with these settings, or the help or the version.
struct AgentRun {
    CommandLine::Ask ask = CommandLine::Ask::Run;
    AgentSettings settings;
};

using SettingsLoad = Result<AgentRun, SettingsError>;

struct SettingsDefaults {
    std::filesystem::path webDir;
    std::filesystem::path font;
};

// The config file gives way to the command line; the broker's user and password and the HTTP
// token also come from $CREDENTIALS_DIRECTORY/broker-user, broker-password and http-token, and
// over those from TVKD_BROKER_USER, TVKD_BROKER_PASSWORD and TVKD_HTTP_TOKEN. A credential
// broker-keyfile is taken as the broker's key file.
SettingsLoad LoadSettings(const std::vector<std::string_view>& arguments,
                          const SettingsDefaults& defaults,
                          const net::EnvironmentLookup& environment = net::ProcessEnvironment);

extern const char* const AgentUsage;

}  // namespace tvk::agent
