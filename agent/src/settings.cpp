#include "tvkagent/settings.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "tvkagent/mqtt_sink.h"

namespace tvk {

const char* const AgentUsage =
    "usage: tvkd --port NAME --board ID [--group G]... [--broker HOST:PORT] [--http ADDR:PORT]\n"
    "            [--state-dir DIR] [--web DIR] [--font FILE] [--config FILE]\n"
    "\n"
    "Plays shows on one Tarvik board and takes orders over MQTT (tarvik/ID/... and\n"
    "tarvik/group/G/...) and, with --http, over HTTP.\n"
    "\n"
    "  --port NAME        the board's serial port (COM1, /dev/ttyUSB0, ...)\n"
    "  --board ID         the board's id: letters, digits, '-' and '_'\n"
    "  --group G          a group the board belongs to (repeatable)\n"
    "  --broker HOST:PORT the MQTT broker (127.0.0.1:1883)\n"
    "  --http ADDR:PORT   serve the HTTP console there (off by default; an address other than\n"
    "                     the loopback needs an http-token)\n"
    "  --state-dir DIR    where the current show is kept (/var/lib/tvkd/ID)\n"
    "  --web DIR          the console's web files\n"
    "  --font FILE        the glyph table or BDF font for texts\n"
    "  --config FILE      a file of `key = value` lines: the options above without their\n"
    "                     dashes, and broker-user, broker-password, broker-cafile,\n"
    "                     broker-certfile, broker-keyfile, http-token\n"
    "  -h, --help         show this help\n"
    "  -v, --version      show the version\n"
    "\n"
    "Secrets also come from the environment: TVKD_BROKER_USER, TVKD_BROKER_PASSWORD,\n"
    "TVKD_HTTP_TOKEN.\n";

namespace {

// The keys a config file may set; the first group may also be given as options.
constexpr std::string_view OptionKeys[] = {"port", "board",     "group", "broker",
                                           "http", "state-dir", "web",   "font"};
constexpr std::string_view SecretKeys[] = {"broker-user",     "broker-password", "broker-cafile",
                                           "broker-certfile", "broker-keyfile",  "http-token"};

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool Known(std::string_view key) {
    return std::ranges::find(OptionKeys, key) != std::end(OptionKeys) ||
           std::ranges::find(SecretKeys, key) != std::end(SecretKeys);
}

// Settings as key and values, in the order given; "group" may have many.
using Values = std::map<std::string, std::vector<std::string>, std::less<>>;

bool ReadConfig(const std::filesystem::path& path, Values& values, std::string& message) {
    std::ifstream in(path);
    if (!in) {
        message = path.string() + ": cannot read the config file";
        return false;
    }
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == '#') continue;
        const auto equals = text.find('=');
        const std::string where = path.string() + ":" + std::to_string(number) + ": ";
        if (equals == std::string_view::npos) {
            message = where + "expected `key = value`";
            return false;
        }
        const std::string key(Trim(text.substr(0, equals)));
        if (!Known(key)) {
            message = where + "unknown key \"" + key + "\"";
            return false;
        }
        values[key].emplace_back(Trim(text.substr(equals + 1)));
    }
    return true;
}

std::string Last(const Values& values, std::string_view key) {
    const auto found = values.find(key);
    return found == values.end() || found->second.empty() ? std::string() : found->second.back();
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

SettingsLoad LoadSettings(const std::vector<std::string_view>& arguments,
                          const SettingsDefaults& defaults, const EnvironmentLookup& environment) {
    SettingsLoad load;
    auto fail = [&load](SettingsError error, std::string message) {
        load.error = error;
        load.message = std::move(message);
        return load;
    };

    Values given;  // from the command line
    std::string configPath;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--help" || argument == "-h") return fail(SettingsError::HelpAsked, {});
        if (argument == "--version" || argument == "-v") {
            return fail(SettingsError::VersionAsked, {});
        }
        const std::string_view key = argument.starts_with("--") ? argument.substr(2) : "";
        const bool isOption =
            key == "config" || std::ranges::find(OptionKeys, key) != std::end(OptionKeys);
        // Secrets are never taken from the command line, and an unknown argument is not
        // repeated back, in case it is one.
        if (!isOption) return fail(SettingsError::BadArgument, "unexpected argument");
        if (i + 1 >= arguments.size()) {
            return fail(SettingsError::BadArgument, std::string(argument) + " needs a value");
        }
        const std::string value(arguments[++i]);
        if (key == "config") {
            configPath = value;
        } else {
            given[std::string(key)].push_back(value);
        }
    }

    Values values;
    if (!configPath.empty()) {
        std::string message;
        if (!ReadConfig(configPath, values, message)) {
            return fail(SettingsError::BadConfig, message);
        }
    }
    for (auto& [key, list] : given) values[key] = list;  // the command line wins
    for (const auto& [key, variable] : {std::pair{"broker-user", "TVKD_BROKER_USER"},
                                        std::pair{"broker-password", "TVKD_BROKER_PASSWORD"},
                                        std::pair{"http-token", "TVKD_HTTP_TOKEN"}}) {
        if (auto value = environment(variable)) values[key] = {*value};
    }

    AgentSettings& s = load.settings;
    s.port = Last(values, "port");
    s.board = Last(values, "board");
    if (s.port.empty()) return fail(SettingsError::BadValue, "--port is needed");
    if (!IsValidBoardId(s.board)) {
        return fail(SettingsError::BadValue,
                    "--board is needed: letters, digits, '-' and '_', at most 64");
    }
    if (values.contains("group")) s.groups = values["group"];
    for (const std::string& group : s.groups) {
        if (!IsValidBoardId(group)) {
            return fail(SettingsError::BadValue,
                        "group \"" + group + "\": letters, digits, '-' and '_', at most 64");
        }
    }
    if (const std::string broker = Last(values, "broker"); !broker.empty()) {
        const auto address = ParseHostPort(broker);
        if (!address || address->port == 0) {
            return fail(SettingsError::BadValue, "broker \"" + broker + "\": expected HOST:PORT");
        }
        s.broker = *address;
    }
    s.brokerUser = Last(values, "broker-user");
    s.brokerPassword = Last(values, "broker-password");
    s.brokerCaFile = Last(values, "broker-cafile");
    s.brokerCertFile = Last(values, "broker-certfile");
    s.brokerKeyFile = Last(values, "broker-keyfile");
    s.httpToken = Last(values, "http-token");
    if (const std::string http = Last(values, "http"); !http.empty()) {
        s.http = ParseHostPort(http);
        if (!s.http) {
            return fail(SettingsError::BadValue, "http \"" + http + "\": expected ADDR:PORT");
        }
        if (!IsLoopbackHost(s.http->host) && s.httpToken.empty()) {
            return fail(
                SettingsError::BadValue,
                "http \"" + http + "\": an address other than the loopback needs an http-token");
        }
    }

    s.stateDir = Last(values, "state-dir");
    if (s.stateDir.empty()) {
        // systemd's StateDirectory= names the folder it made for the unit.
        const auto given = environment("STATE_DIRECTORY");
        s.stateDir = given ? std::filesystem::path(*given)
                           : std::filesystem::path("/var/lib/tvkd") / s.board;
    }
    s.webDir = Last(values, "web");
    if (s.webDir.empty()) s.webDir = defaults.webDir;
    s.font = Last(values, "font");
    if (s.font.empty()) s.font = defaults.font;
    return load;
}

}  // namespace tvk
