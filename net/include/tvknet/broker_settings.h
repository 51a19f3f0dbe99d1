#pragma once

// How a program of the suite finds its broker: the config file of `key = value` lines that tvkd
// reads, systemd's credentials and the environment. Secrets (the broker's user and password, an
// HTTP token) come only from these, never from the command line, so that they never show in a
// process list.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tvk/result.h"
#include "tvknet/address.h"
#include "tvknet/mqtt_client.h"

namespace tvk::net {

// A setting's value and where it came from: "PATH:LINE: " for a line of the config file, so that
// a value that cannot be taken names that line; empty for the command line and the rest.
struct SettingValue {
    std::string text;
    std::string where;
};

// Settings as key and values, in the order given; some keys ("group") may have many.
using SettingValues = std::map<std::string, std::vector<SettingValue>, std::less<>>;

// Looks up an environment variable; none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

std::optional<std::string> ProcessEnvironment(const char* name);

// A secret that may also come from outside the config file: a credential file named `key` in
// $CREDENTIALS_DIRECTORY, and over that the environment variable `variable`.
struct OutsideSecret {
    const char* key;
    const char* variable;
};

inline constexpr OutsideSecret BrokerSecrets[] = {{"broker-user", "TVKD_BROKER_USER"},
                                                  {"broker-password", "TVKD_BROKER_PASSWORD"}};

// The config file's keys for the broker that never come from the command line.
inline constexpr std::string_view BrokerSecretKeys[] = {
    "broker-user", "broker-password", "broker-cafile", "broker-certfile", "broker-keyfile"};

// A config file or a credential that cannot be read (its errno kept, when the system gave one),
// or a line of the file that is wrong (its line kept).
enum class ConfigError { BadFile };

// The most a config file or a credential may hold: a few dozen settings take a few kilobytes.
inline constexpr std::size_t MaxSettingsFileBytes = 64 * 1024;

// The config file at `path`: a regular file (links followed) of at most MaxSettingsFileBytes.
// A FIFO, a device, a folder or a longer file is refused, saying which, without waiting on it or
// reading it whole. A key `known` refuses ends the reading, naming the line; so does a line that
// is no `key = value`.
Result<SettingValues, ConfigError> ReadSettingsFile(
    const std::filesystem::path& path, const std::function<bool(std::string_view key)>& known);

// Puts `secrets` from systemd's credentials (files of their keys in $CREDENTIALS_DIRECTORY; a
// line end closing a file does not belong to the secret) and, over those, from the environment
// in `values`. A credential is read as the config file is, and refused as it is; a credential
// broker-keyfile is taken as the broker's key file, read where it is, and must be a regular file.
Result<void, ConfigError> ReadOutsideSecrets(std::span<const OutsideSecret> secrets,
                                             const EnvironmentLookup& environment,
                                             SettingValues& values);

const SettingValue* LastValue(const SettingValues& values, std::string_view key);
std::string LastText(const SettingValues& values, std::string_view key);

// The broker's settings in `values`: "broker" as HOST:PORT and the secrets. Fails when "broker"
// is no HOST:PORT, or a TLS file that is there is no regular file (a FIFO would hold the TLS
// library for ever); `wrong` is then that value, and the message starts with its `where`.
Result<BrokerSettings, ConfigError> BrokerFrom(const SettingValues& values,
                                               const SettingValue*& wrong);

}  // namespace tvk::net
