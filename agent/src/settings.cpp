/*
 * Builds the agent's settings from the command line, an optional config file and secrets from
 * outside, and stops at the first thing wrong. LoadSettings gathers them all as texts in one map
 * of lists, where each value remembers the place it came from, and only then checks and converts
 * them into AgentSettings. Options replace the file's values key by key, and outside secrets are
 * read before any setting that depends on them. A failure says whether the arguments, a value or
 * the config file is to blame.
 */
#include "tvkagent/settings.h"

#include <algorithm>
#include <map>

#include "tvk/command_line.h"
#include "tvk/encoding.h"
#include "tvkshow/refresh.h"

namespace tvk::agent {

// The defaults in parentheses are plain text, not drawn from the values the code uses, so a
// changed default or option has to be changed here too. The state folders shown must agree with
// DefaultStateParent.
const char* const AgentUsage =
    "usage: tvkd --port NAME --board ID [--group G]... [--broker HOST:PORT] [--http ADDR:PORT]\n"
    "            [--http-host NAME]... [--state-dir DIR] [--web DIR] [--font FILE]\n"
    "            [--refresh SECONDS] [--name NAME] [--ha-discovery] [--ha-prefix PREFIX]\n"
    "            [--mdns on|off] [--config FILE]\n"
    "\n"
    "Plays shows on one Tarvik board and takes orders over MQTT (tarvik/ID/... and\n"
    "tarvik/group/G/...) and, with --http, over HTTP.\n"
    "\n"
    "  --port NAME        the board's serial port (COM1, /dev/ttyUSB0, ...)\n"
    "  --board ID         the board's id: letters, digits, '-' and '_' (not \"group\")\n"
    "  --group G          a group the board belongs to (repeatable)\n"
    "  --broker HOST:PORT the MQTT broker (127.0.0.1:1883)\n"
    "  --http ADDR:PORT   serve the HTTP console there (off by default; an address other than\n"
    "                     the loopback needs an http-token)\n"
    "  --http-host NAME   another host name the console answers to, such as\n"
    "                     shop-board.local (repeatable)\n"
#ifdef _WIN32
    "  --state-dir DIR    where the current show is kept (%ProgramData%\\Tarvik\\tvkd\\ID)\n"
#else
    "  --state-dir DIR    where the current show is kept (/var/lib/tvkd/ID)\n"
#endif
    "  --web DIR          the console's web files (share/tvk/web, found as the glyph table is)\n"
    "  --font FILE        the glyph table or BDF font for texts (chartable.tvk, found in the\n"
    "                     working folder, share/tvk beside the program's folder, the XDG data\n"
    "                     folders or the program's folder)\n"
    "  --refresh SECONDS  send the board's picture again after this long without a change,\n"
    "                     for a board switched off and on (30; 0: never)\n"
    "  --name NAME        the board's name in Home Assistant and on the network (its id)\n"
    "  --ha-discovery     announce the board to Home Assistant by MQTT discovery\n"
    "                     (ha-discovery = on|off in the config; off by default)\n"
    "  --ha-prefix PREFIX Home Assistant's discovery prefix (homeassistant)\n"
    "  --mdns on|off      announce the console by DNS-SD (mDNS) when it listens on more than\n"
    "                     the loopback (on)\n"
    "  --config FILE      a file of `key = value` lines: the options above without their\n"
    "                     dashes, and broker-user, broker-password, broker-cafile,\n"
    "                     broker-certfile, broker-keyfile, http-token\n"
    "  -h, --help         show this help\n"
    "  -v, --version      show the version\n"
    "\n"
    "Secrets also come from systemd's credentials (files broker-user, broker-password,\n"
    "http-token and broker-keyfile in $CREDENTIALS_DIRECTORY) and, over those, from the\n"
    "environment: TVKD_BROKER_USER, TVKD_BROKER_PASSWORD, TVKD_HTTP_TOKEN.\n"
#ifdef _WIN32
    "\n"
    "As a Windows service: tvkd --install-service NAME --config FILE (started with the\n"
    "system; net stop NAME ends it), tvkd --remove-service NAME.\n"
#endif
    ;

namespace {

// Where each board's state folder is made when none is named: the machine's own data.
std::filesystem::path DefaultStateParent(
    [[maybe_unused]] const net::EnvironmentLookup& environment) {
#ifdef _WIN32
    // With ProgramData unset the usual folder stands in. LoadSettings adds the board's id, so
    // board "shop" then gets C:\ProgramData\Tarvik\tvkd\shop.
    const auto shared = environment("ProgramData");
    return std::filesystem::path(shared ? *shared : "C:\\ProgramData") / "Tarvik" / "tvkd";
#else
    return "/var/lib/tvkd";
#endif
}

// The keys a config file may set; the first group may also be given as options.
constexpr std::string_view OptionKeys[] = {"port",      "board",     "group", "broker", "http",
                                           "http-host", "state-dir", "web",   "font",   "refresh",
                                           "name",      "ha-prefix", "mdns"};
// On or off: as an option without a value it turns the setting on.
constexpr std::string_view SwitchKeys[] = {"ha-discovery"};
// Known to the config file but never added to the options in LoadSettings, so --http-token is
// turned down as an unknown option.
constexpr std::string_view OwnSecretKeys[] = {"http-token"};

// The secrets that may also come from outside the config file: the broker's, and the console's
// token.
constexpr net::OutsideSecret OutsideSecrets[] = {
    net::BrokerSecrets[0], net::BrokerSecrets[1], {"http-token", "TVKD_HTTP_TOKEN"}};

// The test ReadSettingsFile is given for the file's keys. A new setting has to be put in one of
// these lists to be accepted there; "config" is in none of them.
bool Known(std::string_view key) {
    return std::ranges::find(OptionKeys, key) != std::end(OptionKeys) ||
           std::ranges::find(SwitchKeys, key) != std::end(SwitchKeys) ||
           std::ranges::find(net::BrokerSecretKeys, key) != std::end(net::BrokerSecretKeys) ||
           std::ranges::find(OwnSecretKeys, key) != std::end(OwnSecretKeys);
}

using Value = net::SettingValue;
using Values = net::SettingValues;

// Compares exactly, so "On" or an empty text gives nothing, which LoadSettings refuses rather than
// taking it for off.
std::optional<bool> OnOff(std::string_view text) {
    for (const std::string_view on : {"on", "yes", "true", "1"}) {
        if (text == on) return true;
    }
    for (const std::string_view off : {"off", "no", "false", "0"}) {
        if (text == off) return false;
    }
    return std::nullopt;
}

// Topic levels each as IsValidTopicLevel wants them, joined by '/'.
bool IsValidTopic(std::string_view topic) {
    if (topic.empty()) return false;
    while (true) {
        // Takes one level a turn: "home/shop" checks "home", drops five characters, then checks
        // "shop". With no slash left, substr up to npos is the whole rest, and the loop ends
        // there.
        const auto slash = topic.find('/');
        if (!net::IsValidTopicLevel(topic.substr(0, slash))) return false;
        if (slash == std::string_view::npos) return true;
        topic.remove_prefix(slash + 1);
    }
}

// A key that is not there gives a shared empty list, so callers can loop without a test. The
// reference otherwise points into values and holds only as long as that map does.
const std::vector<Value>& All(const Values& values, std::string_view key) {
    static const std::vector<Value> none;
    const auto found = values.find(key);
    return found == values.end() ? none : found->second;
}

}  // namespace

SettingsLoad LoadSettings(const std::vector<std::string_view>& arguments,
                          const SettingsDefaults& defaults,
                          const net::EnvironmentLookup& environment) {
    AgentRun run;
    auto fail = [](SettingsError error, std::string message) -> SettingsLoad {
        return Failure<SettingsError>{error, std::move(message)};
    };
    // A value that cannot be used: a wrong command line, or a wrong line of the config file.
    auto refuse = [&fail](const Value& value, const std::string& what) {
        // An empty where marks a value from the command line, as the loop over the options stores
        // it. For the rest, where stands before the message, so that the user finds the line.
        return fail(value.where.empty() ? SettingsError::BadValue : SettingsError::BadConfig,
                    value.where + what);
    };

    // Secrets are never taken from the command line: they are no options, and an unknown option
    // is not repeated back, in case it is one.
    std::vector<OptionSpec> known = {{"config"}};
    for (const std::string_view key : OptionKeys) known.push_back({key});
    // The false says that the option takes no value, so the argument after --ha-discovery is not
    // swallowed as one.
    for (const std::string_view key : SwitchKeys) known.push_back({key, false});
    const auto read = ReadCommandLine(arguments, known);
    if (!read) {
        const bool unknown = read.ErrorKind() == CommandLineError::UnknownOption;
        // Only the unknown option gets this bare message; other errors pass on the reader's own.
        return fail(SettingsError::BadArgument, unknown ? "unexpected argument" : read.Message());
    }
    run.ask = read->ask;
    // Help and version return before anything is checked, so they work without --port and --board;
    // the settings in the result are then still unfilled.
    if (run.ask != CommandLine::Ask::Run) return run;
    if (!read->arguments.empty()) return fail(SettingsError::BadArgument, "unexpected argument");

    Values given;  // from the command line
    // The last --config counts, and an empty path is the same as none. The key is left out of the
    // map below, as it is no setting.
    std::string configPath = read->Last("config").value_or("");
    for (const auto& [key, value] : read->options) {
        if (key == "config") continue;
        const bool isSwitch = std::ranges::find(SwitchKeys, key) != std::end(SwitchKeys);
        // A switch is stored as the text "on", so that it goes through the same OnOff as the
        // file's `ha-discovery = on`. Repeated options are added in order, which lets --group be
        // given many times.
        given[key].push_back({isSwitch ? "on" : value, {}});
    }

    Values values;
    if (!configPath.empty()) {
        auto read = net::ReadSettingsFile(configPath, Known);
        if (!read) return fail(SettingsError::BadConfig, read.Message());
        values = std::move(*read);
    }
    // Replaces the whole list and does not add to it: with `group = a` and `group = b` in the
    // file, --group c leaves the board in group c alone.
    for (auto& [key, list] : given) values[key] = list;  // the command line wins
    // Has to come before BrokerFrom and the http-token test below, which take the secrets from
    // values.
    if (const auto secrets = net::ReadOutsideSecrets(OutsideSecrets, environment, values);
        !secrets) {
        return fail(SettingsError::BadConfig, secrets.Message());
    }

    AgentSettings& s = run.settings;
    s.port = net::LastText(values, "port");
    if (s.port.empty()) return fail(SettingsError::BadValue, "--port is needed");
    const Value* board = net::LastValue(values, "board");
    if (!board || board->text.empty()) {
        return fail(SettingsError::BadValue,
                    "--board is needed: letters, digits, '-' and '_', at most 64");
    }
    // Tested ahead of IsValidBoardId so that this name gets the message that explains it.
    if (board->text == "group") {
        return refuse(*board,
                      "board \"group\": that name is the groups' (tarvik/group/...), so such a "
                      "board would never get its orders");
    }
    if (!net::IsValidBoardId(board->text)) {
        return refuse(*board,
                      "board \"" + board->text + "\": letters, digits, '-' and '_', at most 64");
    }
    s.board = board->text;
    for (const Value& group : All(values, "group")) {
        if (!net::IsValidTopicLevel(group.text)) {
            return refuse(group,
                          "group \"" + group.text + "\": letters, digits, '-' and '_', at most 64");
        }
        s.groups.push_back(group.text);
    }
    // BrokerFrom points this at the value it turned down. It is followed below without a test, so
    // each failure of BrokerFrom has to set it.
    const Value* wrongBroker = nullptr;
    const auto broker = net::BrokerFrom(values, wrongBroker);
    if (!broker) {
        return fail(wrongBroker->where.empty() ? SettingsError::BadValue : SettingsError::BadConfig,
                    broker.Message());
    }
    s.broker = *broker;
    // Read before http, whose check needs to know whether there is a token.
    s.httpToken = net::LastText(values, "http-token");
    // An empty http counts as none, so an empty --http on the command line undoes the address in
    // the file.
    if (const Value* http = net::LastValue(values, "http"); http && !http->text.empty()) {
        s.http = net::ParseHostPort(http->text);
        if (!s.http) return refuse(*http, "http \"" + http->text + "\": expected ADDR:PORT");
        if (!net::IsLoopbackHost(s.http->host) && s.httpToken.empty()) {
            return refuse(*http, "http \"" + http->text +
                                     "\": an address other than the loopback needs an http-token");
        }
    }
    for (const Value& host : All(values, "http-host")) {
        const std::optional<std::string> name = net::NormalHostName(host.text);
        if (!name) {
            return refuse(host, "http-host \"" + host.text +
                                    "\": expected a host name alone, such as shop-board.local "
                                    "(letters, digits, '-' and '.'; no port, path or spaces)");
        }
        // The normalised name is kept, not the text as it was typed.
        s.httpHosts.push_back(*name);
    }

    // An empty refresh is passed over like a missing one and leaves the default in place; 0 is a
    // value of its own and means never.
    if (const Value* refresh = net::LastValue(values, "refresh");
        refresh && !refresh->text.empty()) {
        const auto seconds = show::ReadRefresh(refresh->text);
        if (!seconds) {
            return refuse(*refresh, "refresh \"" + refresh->text + "\": " + show::RefreshRule);
        }
        s.refresh = *seconds;
    }

    // Each key is paired with the field it sets. A key that was not given leaves its field at the
    // default; a text that OnOff does not know is an error.
    for (const auto& [key, setting] :
         {std::pair{"ha-discovery", &s.haDiscovery}, std::pair{"mdns", &s.mdns}}) {
        const Value* value = net::LastValue(values, key);
        if (!value) continue;
        const auto on = OnOff(value->text);
        if (!on) return refuse(*value, std::string(key) + " \"" + value->text + "\": on or off");
        *setting = *on;
    }
    if (const Value* prefix = net::LastValue(values, "ha-prefix")) {
        // Unlike http and refresh, an empty prefix is not passed over: IsValidTopic turns it down.
        if (!IsValidTopic(prefix->text)) {
            return refuse(*prefix, "ha-prefix \"" + prefix->text +
                                       "\": topic levels of letters, digits, '-' and '_'");
        }
        s.haPrefix = prefix->text;
    }
    s.name = s.board;
    if (const Value* name = net::LastValue(values, "name")) {
        // The limit is in bytes, not characters: 33 letters "é" take 66 bytes and are refused.
        if (name->text.empty() || name->text.size() > 64 || !IsValidUtf8(name->text)) {
            return refuse(*name, "name: 1 to 64 bytes of UTF-8");
        }
        s.name = name->text;
    }

    // The setting comes first, then systemd's folder, then the machine's default.
    s.stateDir = net::LastText(values, "state-dir");
    if (s.stateDir.empty()) {
        // systemd's StateDirectory= names the folder it made for the unit.
        const auto given = environment("STATE_DIRECTORY");
        // The folder from the environment is taken as it is, while the default gets the board's id
        // beneath it, so that the agents of several boards on one machine do not share a folder.
        s.stateDir =
            given ? std::filesystem::path(*given) : DefaultStateParent(environment) / s.board;
    }
    s.webDir = net::LastText(values, "web");
    if (s.webDir.empty()) s.webDir = defaults.webDir;
    s.font = net::LastText(values, "font");
    if (s.font.empty()) s.font = defaults.font;
    return run;
}

}  // namespace tvk::agent
