#include "tvknet/broker_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "tvk/files.h"

namespace tvk::net {

namespace {

std::string_view Trim(std::string_view text) {
    // The '\r' is trimmed too, so a file with CRLF line ends reads like any other.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

namespace fs = std::filesystem;

// `what` cannot be read for the system's `error`, which ends the message.
Failure<ConfigError> Unreadable(const std::string& what, int error) {
    return SystemFailure(ConfigError::BadFile, what, error);
}

// What `path` is instead of a regular file. Such a file is never read: a FIFO would hold the
// reader until someone writes to it, and a device such as /dev/zero has no end.
std::string WhatItIs(const fs::path& path) {
    std::error_code ignored;
    switch (fs::status(path, ignored).type()) {
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::character:
        case fs::file_type::block:
            return "a device";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "something else";
    }
}

// `what` at `path` is no regular file; a folder is told as the system tells it.
Failure<ConfigError> NotRegular(const fs::path& path, const std::string& what) {
    std::error_code ignored;
    if (fs::is_directory(path, ignored)) return Unreadable(what, EISDIR);
    return {ConfigError::BadFile, what + ": " + WhatItIs(path) + ", not a regular file"};
}

// The whole of the regular file at `path` (links followed), of at most MaxSettingsFileBytes;
// `what` says which file fails ("PATH: cannot read the config file"). A missing file fails with
// ENOENT as its systemError.
Result<std::string, ConfigError> ReadSettingsText(const fs::path& path, const std::string& what) {
    const auto opened = OpenRegularFile(path);
    if (!opened) {
        const Failure<FileError>& failure = opened.Error();
        if (failure.kind == FileError::NotRegularFile) return NotRegular(path, what);
        if (failure.systemError != 0) return Unreadable(what, failure.systemError);
        return Failure<ConfigError>{ConfigError::BadFile, what + ": " + failure.message};
    }
    // One byte more than may be taken, so that a longer file shows itself without being read.
    std::string text(MaxSettingsFileBytes + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), opened->get()));
    if (std::ferror(opened->get())) return Unreadable(what, errno);
    if (text.size() > MaxSettingsFileBytes) {
        return Failure<ConfigError>{ConfigError::BadFile, what + ": larger than " +
                                                              std::to_string(MaxSettingsFileBytes) +
                                                              " bytes, the most it may hold"};
    }
    return text;
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

Result<SettingValues, ConfigError> ReadSettingsFile(
    const std::filesystem::path& path, const std::function<bool(std::string_view key)>& known) {
    const auto text = ReadSettingsText(path, path.string() + ": cannot read the config file");
    if (!text) return text.Error();
    SettingValues values;
    int number = 0;
    for (std::string_view rest = *text; !rest.empty();) {
        const auto end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = Trim(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        ++number;
        if (line.empty() || line.front() == '#') continue;
        const std::string where = path.string() + ":" + std::to_string(number) + ": ";
        const auto wrong = [&](const std::string& what) {
            Failure<ConfigError> failure{ConfigError::BadFile, where + what};
            failure.line = number;
            return failure;
        };
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return wrong("expected `key = value`");
        const std::string key(Trim(line.substr(0, equals)));
        if (!known(key)) return wrong("unknown key \"" + key + "\"");
        values[key].push_back({std::string(Trim(line.substr(equals + 1))), where});
    }
    return values;
}

Result<void, ConfigError> ReadOutsideSecrets(std::span<const OutsideSecret> secrets,
                                             const EnvironmentLookup& environment,
                                             SettingValues& values) {
    if (const auto folder = environment("CREDENTIALS_DIRECTORY")) {
        for (const OutsideSecret& secret : secrets) {
            const std::filesystem::path file = std::filesystem::path(*folder) / secret.key;
            auto text = ReadSettingsText(file, file.string() + ": cannot read the credential");
            if (!text && text.Error().systemError == ENOENT) continue;
            if (!text) return text.Error();
            if (text->ends_with('\n')) text->pop_back();
            if (text->ends_with('\r')) text->pop_back();
            values[secret.key] = {{std::move(*text), {}}};
        }
        // The broker's private key is a file a dynamic user could not read where it lies; given
        // as a credential, it is read there, by the TLS library, which would wait on a FIFO.
        const fs::path key = fs::path(*folder) / "broker-keyfile";
        std::error_code ignored;
        if (fs::exists(key, ignored)) {
            if (!fs::is_regular_file(key, ignored)) {
                return NotRegular(key, key.string() + ": cannot use the credential");
            }
            values["broker-keyfile"] = {{key.string(), {}}};
        }
    }
    for (const OutsideSecret& secret : secrets) {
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

Result<BrokerSettings, ConfigError> BrokerFrom(const SettingValues& values,
                                               const SettingValue*& wrong) {
    BrokerSettings settings;
    if (const SettingValue* broker = LastValue(values, "broker"); broker && !broker->text.empty()) {
        const auto address = ParseHostPort(broker->text);
        if (!address || address->port == 0) {
            wrong = broker;
            return Failure<ConfigError>{
                ConfigError::BadFile,
                broker->where + "broker \"" + broker->text + "\": expected HOST:PORT"};
        }
        settings.broker = *address;
    }
    // The TLS library opens these files as they are given, and would wait on a FIFO for ever;
    // a file that is not there yet is its to tell.
    for (const char* key : {"broker-cafile", "broker-certfile", "broker-keyfile"}) {
        const SettingValue* file = LastValue(values, key);
        std::error_code ignored;
        if (!file || file->text.empty() || !fs::exists(file->text, ignored) ||
            fs::is_regular_file(file->text, ignored)) {
            continue;
        }
        wrong = file;
        return NotRegular(file->text, file->where + key + " \"" + file->text + "\"");
    }
    settings.user = LastText(values, "broker-user");
    settings.password = LastText(values, "broker-password");
    settings.caFile = LastText(values, "broker-cafile");
    settings.certFile = LastText(values, "broker-certfile");
    settings.keyFile = LastText(values, "broker-keyfile");
    return settings;
}

}  // namespace tvk::net
