/*
 * Gathers settings from a config file, the credentials folder and the environment into one table
 * of keys, then picks the broker's out of it. The table holds a list of values for a key: the file
 * appends to the list, while an outside secret replaces it. ReadOutsideSecrets must therefore run
 * after the file's values are in the table, and BrokerFrom after both. The readers that want a
 * single value take the last one.
 */
#include "tvknet/broker_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "tvk/files.h"

namespace tvk {

namespace {

std::string_view Trim(std::string_view text) {
    // The '\r' is trimmed too, so a file with CRLF line ends reads like any other.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// `what` cannot be read for the system's `error`, which ends the message.
Failure<ConfigError> Unreadable(const std::string& what, int error) {
    return SystemFailure(ConfigError::BadFile, what, error);
}

// The whole of a file; none, with the system's error, when it cannot be read (a folder opens,
// and only its read fails).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, int& error) {
    // Cleared so that an error left by an earlier call is not reported as this one's.
    errno = 0;
    const File file = OpenFile(path, "rb");
    if (!file) {
        error = errno;
        return std::nullopt;
    }
    std::string text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, got);
    // fread gives 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(file.get())) {
        error = errno;
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// Stops at the first wrong line and returns no values then. A key given several times keeps all
// its values in the file's order, each with the place it came from for later messages.
Result<SettingValues, ConfigError> ReadSettingsFile(
    const std::filesystem::path& path, const std::function<bool(std::string_view key)>& known) {
    int error = 0;
    const std::optional<std::string> text = ReadWholeFile(path, error);
    if (!text) return Unreadable(path.string() + ": cannot read the config file", error);
    SettingValues values;
    int number = 0;
    for (std::string_view rest = *text; !rest.empty();) {
        // A last line without '\n' gives npos, which is cut to the size left. For "a=1\nb=2" the
        // first turn removes 4 characters and the second the remaining 3, which ends the loop.
        const auto end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = Trim(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // Counted before blank lines and comments are skipped, so that the number in a message is
        // the line's own in the file.
        ++number;
        if (line.empty() || line.front() == '#') continue;
        const std::string where = path.string() + ":" + std::to_string(number) + ": ";
        const auto wrong = [&](const std::string& what) {
            Failure<ConfigError> failure{ConfigError::BadFile, where + what};
            failure.line = number;
            return failure;
        };
        // Only the first '=' splits, so a value may hold more of them: "k = a=b" gives "a=b". A
        // '#' after the value is part of it.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return wrong("expected `key = value`");
        const std::string key(Trim(line.substr(0, equals)));
        if (!known(key)) return wrong("unknown key \"" + key + "\"");
        values[key].push_back({std::string(Trim(line.substr(equals + 1))), where});
    }
    return values;
}

// The later source wins: a credential replaces what the file gave, and an environment variable
// replaces both. On a failure, `values` keeps the secrets already stored.
Result<void, ConfigError> ReadOutsideSecrets(std::span<const OutsideSecret> secrets,
                                             const EnvironmentLookup& environment,
                                             SettingValues& values) {
    if (const auto folder = environment("CREDENTIALS_DIRECTORY")) {
        for (const OutsideSecret& secret : secrets) {
            const std::filesystem::path file = std::filesystem::path(*folder) / secret.key;
            int error = 0;
            std::optional<std::string> text = ReadWholeFile(file, error);
            // A credential that is not there is simply not given; any other error ends the
            // reading, so that a secret which is present but unreadable is not passed over.
            if (!text && error == ENOENT) continue;
            if (!text) return Unreadable(file.string() + ": cannot read the credential", error);
            // At most one line end goes, '\n' before '\r': "pw\r\n" gives "pw". Other blanks stay,
            // as they may belong to the secret.
            if (text->ends_with('\n')) text->pop_back();
            if (text->ends_with('\r')) text->pop_back();
            values[secret.key] = {{std::move(*text), {}}};
        }
        // The broker's private key is a file a dynamic user could not read where it lies; given
        // as a credential, it is read there.
        const std::filesystem::path key = std::filesystem::path(*folder) / "broker-keyfile";
        // With an error code exists() does not throw; a folder that cannot be looked into counts
        // as holding no key.
        std::error_code ignored;
        if (std::filesystem::exists(key, ignored)) values["broker-keyfile"] = {{key.string(), {}}};
    }
    for (const OutsideSecret& secret : secrets) {
        // A variable that is set but empty still replaces the earlier value when
        // ProcessEnvironment does the lookup, since it returns an empty string and not none.
        if (auto value = environment(secret.variable)) values[secret.key] = {{*value, {}}};
    }
    return {};
}

// The pointer leads into `values` and holds only while that key's list is left unchanged.
const SettingValue* LastValue(const SettingValues& values, std::string_view key) {
    const auto found = values.find(key);
    return found == values.end() || found->second.empty() ? nullptr : &found->second.back();
}

std::string LastText(const SettingValues& values, std::string_view key) {
    const SettingValue* value = LastValue(values, key);
    return value ? value->text : std::string();
}

// `wrong` is set only on failure, to the value at fault, so the caller can name its place. A
// missing or empty "broker" is no failure: the default address stays.
std::optional<BrokerSettings> BrokerFrom(const SettingValues& values, const SettingValue*& wrong) {
    BrokerSettings settings;
    if (const SettingValue* broker = LastValue(values, "broker"); broker && !broker->text.empty()) {
        const auto address = ParseHostPort(broker->text);
        if (!address || address->port == 0) {
            wrong = broker;
            return std::nullopt;
        }
        settings.broker = *address;
    }
    settings.user = LastText(values, "broker-user");
    settings.password = LastText(values, "broker-password");
    settings.caFile = LastText(values, "broker-cafile");
    settings.certFile = LastText(values, "broker-certfile");
    settings.keyFile = LastText(values, "broker-keyfile");
    return settings;
}

// Fills in only the address, the login and the TLS files; the client id, the will and the session
// keep their defaults for the caller to set.
MqttSettings MqttSettingsFor(const BrokerSettings& broker) {
    MqttSettings mqtt;
    mqtt.host = broker.broker.host;
    mqtt.port = broker.broker.port;
    mqtt.user = broker.user;
    mqtt.password = broker.password;
    mqtt.caFile = broker.caFile;
    mqtt.certFile = broker.certFile;
    mqtt.keyFile = broker.keyFile;
    return mqtt;
}

}  // namespace tvk
