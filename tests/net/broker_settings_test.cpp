// The broker's settings read from a config file and systemd's credentials: what a failure says,
// and where it points, the wrong line or the system's error.

#include "tvknet/broker_settings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tvktest/temp_dir.h"

namespace {

using tvk::net::ConfigError;
using tvktest::TempDir;
using Failure = tvk::Failure<tvk::net::ConfigError>;

// Drops the value and keeps the failure, so that reads with different results fit the same table
// of cases. Nothing returned means that the read succeeded.
template <typename T>
std::optional<Failure> FailureOf(const tvk::Result<T, tvk::net::ConfigError>& result) {
    if (result) return std::nullopt;
    return result.Error();
}

// The filter tells which keys are known. Only "broker" is, so the misspelt "broekr" is refused as
// unknown.
std::optional<Failure> ReadConfig(const std::filesystem::path& path) {
    return FailureOf(
        tvk::net::ReadSettingsFile(path, [](std::string_view key) { return key == "broker"; }));
}

// Every key is accepted here, so a failure can come only from the file itself or from the form of
// its lines.
std::optional<Failure> ReadAnyConfig(const std::filesystem::path& path) {
    return FailureOf(tvk::net::ReadSettingsFile(path, [](std::string_view) { return true; }));
}

std::optional<Failure> ReadCredentials(const std::filesystem::path& folder) {
    tvk::net::SettingValues values;
    // The function stands in for the environment: it gives `folder` as CREDENTIALS_DIRECTORY, the
    // variable systemd sets for a service, and calls all others unset. What is set where the tests
    // run therefore cannot change the result.
    return FailureOf(tvk::net::ReadOutsideSecrets(
        tvk::net::BrokerSecrets,
        [&](const char* name) -> std::optional<std::string> {
            if (std::string_view(name) == "CREDENTIALS_DIRECTORY") return folder.string();
            return std::nullopt;
        },
        values));
}

// A FIFO in `dir` named `name`.
std::filesystem::path Fifo(const TempDir& dir, const std::string& name) {
    const auto path = dir / name;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    return path;
}

TEST(BrokerSettings, AFailureSaysWhyAndPointsAtTheLineOrTheSystemsError) {
    TempDir dir;
    const auto wrongLine = dir.Write("wrong.conf", "# the hall\n\nbroker 10.0.0.1:1883\n");
    const auto unknownKey = dir.Write("unknown.conf", "broker = 10.0.0.1:1883\nbroekr = x\n");
    TempDir credentials;
    // A folder bearing the credential's name can be found but not read as a file, which gives
    // EISDIR.
    std::filesystem::create_directory(credentials / "broker-password");
    // Each case gives either a line or a system error, never both, and 0 stands for none. The
    // lambdas hold references to the locals above, so they may run only within this test.
    const struct {
        const char* name;
        std::function<std::optional<Failure>()> read;
        std::string message;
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
        // Stops here if the read succeeded, since the lines below look into the failure.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, tvk::net::ConfigError::BadFile);
        EXPECT_EQ(failure->message, c.message);
        EXPECT_EQ(failure->line, c.line);
        EXPECT_EQ(failure->systemError, c.systemError);
        // The system's words are the detail; a wrong line has none.
        EXPECT_EQ(failure->detail, c.systemError != 0 ? std::strerror(c.systemError) : "");
    }
}

// A config file or a credential is a regular file of at most 64 KiB, links followed: anything
// else is refused at once, saying what it is, and never read without end or waited on.
TEST(BrokerSettings, OnlyBoundedRegularFilesAreRead) {
    TempDir dir;
    // A line of nothing but "#" is a comment however long, so these files hold no settings and no
    // wrong line: their size alone decides. One "#" more makes the file too long and changes
    // nothing else.
    const std::string most(tvk::net::MaxSettingsFileBytes, '#');
    const auto full = dir.Write("full.conf", most);
    const auto over = dir.Write("over.conf", most + "#");
    const auto fifo = Fifo(dir, "fifo.conf");
    // The device never ends, so a reader that looked for the end of the file before checking its
    // kind would not return.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.conf");
    // Shows that a link is judged by what it leads to: this one is accepted, the one to the device
    // is not.
    std::filesystem::create_symlink(full, dir / "link.conf");

    // Credentials, each folder with one wrong file.
    TempDir fifoCredential, zeroCredential, overCredential, fifoKey;
    // Each credential gets its own folder, so a failure can come only from the one file in it. The
    // key file's message says "cannot use" where the others say "cannot read".
    Fifo(fifoCredential, "broker-user");
    std::filesystem::create_symlink("/dev/zero", zeroCredential / "broker-password");
    overCredential.Write("broker-password", most + "#");
    Fifo(fifoKey, "broker-keyfile");

    // 64 KiB is 64 * 1024 = 65536. The number is spelt out, so changing MaxSettingsFileBytes fails
    // this test until the message is looked at too.
    const std::string larger = ": larger than 65536 bytes, the most it may hold";
    const struct {
        const char* name;
        std::function<std::optional<Failure>()> read;
        std::string message;  // empty: read
    } cases[] = {
        {"config of the most bytes", [&] { return ReadAnyConfig(full); }, ""},
        {"config linked to a regular file", [&] { return ReadAnyConfig(dir / "link.conf"); }, ""},
        {"config a byte too long", [&] { return ReadAnyConfig(over); },
         over.string() + ": cannot read the config file" + larger},
        {"config that is a FIFO", [&] { return ReadAnyConfig(fifo); },
         fifo.string() + ": cannot read the config file: a FIFO, not a regular file"},
        {"config that is a device", [&] { return ReadAnyConfig("/dev/zero"); },
         "/dev/zero: cannot read the config file: a device, not a regular file"},
        {"config linked to a device", [&] { return ReadAnyConfig(dir / "zero.conf"); },
         (dir / "zero.conf").string() +
             ": cannot read the config file: a device, not a regular file"},
        {"credential that is a FIFO", [&] { return ReadCredentials(fifoCredential.path()); },
         (fifoCredential / "broker-user").string() +
             ": cannot read the credential: a FIFO, not a regular file"},
        {"credential linked to a device", [&] { return ReadCredentials(zeroCredential.path()); },
         (zeroCredential / "broker-password").string() +
             ": cannot read the credential: a device, not a regular file"},
        {"credential too long", [&] { return ReadCredentials(overCredential.path()); },
         (overCredential / "broker-password").string() + ": cannot read the credential" + larger},
        {"key file credential that is a FIFO", [&] { return ReadCredentials(fifoKey.path()); },
         (fifoKey / "broker-keyfile").string() +
             ": cannot use the credential: a FIFO, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Failure> failure = c.read();
        if (c.message.empty()) {
            // The message is looked at only when the expectation fails, which is just when there
            // is a failure to take it from.
            EXPECT_FALSE(failure) << failure->message;
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, c.message);
        // The files could be opened or examined; they are refused by the reader's own rule, so
        // there is no system error to pass on.
        EXPECT_EQ(failure->systemError, 0);
    }
}

// The TLS library opens the broker's certificate and key files itself, and would wait on a FIFO
// for ever: one is refused naming its line.
TEST(BrokerSettings, TlsFilesThatAreThereAreRegularFiles) {
    TempDir dir;
    const auto fifo = Fifo(dir, "ca.pem");
    const auto config =
        dir.Write("tls.conf", "broker = 10.0.0.1:8883\nbroker-cafile = " + fifo.string() +
                                  "\nbroker-keyfile = " + (dir / "not-yet.pem").string() + "\n");
    // Reading the settings succeeds, as it only collects the text of each key; the files they name
    // are looked at in BrokerFrom.
    const auto values = tvk::net::ReadSettingsFile(config, [](std::string_view) { return true; });
    ASSERT_TRUE(values) << values.Message();
    // BrokerFrom points this at the setting at fault, so a caller can show where it was written.
    const tvk::net::SettingValue* wrong = nullptr;
    const auto broker = tvk::net::BrokerFrom(*values, wrong);
    ASSERT_FALSE(broker);
    // The line number has stayed with the setting since the file was read, so the message can name
    // it although BrokerFrom is given only the values.
    EXPECT_EQ(broker.Message(), config.string() + ":2: broker-cafile \"" + fifo.string() +
                                    "\": a FIFO, not a regular file");
    ASSERT_NE(wrong, nullptr);
    EXPECT_EQ(wrong->text, fifo.string());

    // A file not there is the TLS library's to tell, when the agent connects.
    tvk::net::SettingValues missing = *values;
    // Takes away the one wrong setting from a copy. The key file that is not there remains, and it
    // alone does not stop the broker's settings from being accepted.
    missing.erase("broker-cafile");
    EXPECT_TRUE(tvk::net::BrokerFrom(missing, wrong));
}

}  // namespace
