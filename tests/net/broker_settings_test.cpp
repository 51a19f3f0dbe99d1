// The broker's settings read from a config file and systemd's credentials: what a failure says,
// and where it points, the wrong line or the system's error.

#include "tvknet/broker_settings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tvktest/temp_dir.h"

namespace {

using tvk::ConfigError;
using tvktest::TempDir;
using Failure = tvk::Failure<ConfigError>;

// Drops the value of a good result, so that the two readers, whatever value type each returns, fit
// one table of cases. An empty optional means the read succeeded.
template <typename T>
std::optional<Failure> FailureOf(const tvk::Result<T, ConfigError>& result) {
    if (result) return std::nullopt;
    return result.Error();
}

// The predicate knows the single key "broker", so any other key in the file counts as unknown.
std::optional<Failure> ReadConfig(const std::filesystem::path& path) {
    return FailureOf(
        tvk::ReadSettingsFile(path, [](std::string_view key) { return key == "broker"; }));
}

// The lambda plays the environment: it answers for CREDENTIALS_DIRECTORY and reports every other
// variable as unset, so no variable of the machine running the test gets in. The values read are
// thrown away; what counts is the failure.
std::optional<Failure> ReadCredentials(const std::filesystem::path& folder) {
    tvk::SettingValues values;
    return FailureOf(tvk::ReadOutsideSecrets(
        tvk::BrokerSecrets,
        [&](const char* name) -> std::optional<std::string> {
            if (std::string_view(name) == "CREDENTIALS_DIRECTORY") return folder.string();
            return std::nullopt;
        },
        values));
}

TEST(BrokerSettings, AFailureSaysWhyAndPointsAtTheLineOrTheSystemsError) {
    TempDir dir;
    // The comment and the blank line count too, so the line without "=" is the third.
    const auto wrongLine = dir.Write("wrong.conf", "# the hall\n\nbroker 10.0.0.1:1883\n");
    const auto unknownKey = dir.Write("unknown.conf", "broker = 10.0.0.1:1883\nbroekr = x\n");
    TempDir credentials;
    // A folder under the credential's name makes reading fail even for root, whom permission bits
    // would not stop.
    std::filesystem::create_directory(credentials / "broker-password");
    const struct {
        const char* name;
        // The lambdas hold the paths and folders above by reference and run in the loop below,
        // while both temporary folders still exist.
        std::function<std::optional<Failure>()> read;
        std::string message;
        // 0 when the failure concerns the file as a whole. Each case has either a line or a system
        // error, not both.
        int line;
        int systemError;
    } cases[] = {
        {"missing config", [&] { return ReadConfig(dir / "none.conf"); },
         (dir / "none.conf").string() + ": cannot read the config file: No such file or directory",
         0, ENOENT},
        {"config that is a folder", [&] { return ReadConfig(dir.path()); },
         dir.path().string() + ": cannot read the config file: Is a directory", 0, EISDIR},
        {"line that is no key = value", [&] { return ReadConfig(wrongLine); },
         wrongLine.string() + ":3: expected `key = value`", 3, 0},
        {"unknown key", [&] { return ReadConfig(unknownKey); },
         unknownKey.string() + ":2: unknown key \"broekr\"", 2, 0},
        {"credential that is a folder", [&] { return ReadCredentials(credentials.path()); },
         (credentials / "broker-password").string() +
             ": cannot read the credential: Is a directory",
         0, EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Failure> failure = c.read();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, ConfigError::BadFile);
        EXPECT_EQ(failure->message, c.message);
        EXPECT_EQ(failure->line, c.line);
        EXPECT_EQ(failure->systemError, c.systemError);
        // The system's words are the detail; a wrong line has none.
        EXPECT_EQ(failure->detail, c.systemError != 0 ? std::strerror(c.systemError) : "");
    }
}

}  // namespace
