// tvkd's settings: options, the config file, credentials and the environment, and where secrets
// may come from; the names it takes; and, from a real tvkd, what it says when its config file or
// state folder fails it and where it finds its glyph table and web console.

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <httplib.h>

#include <map>

#include "tvkagent/settings.h"
#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

namespace fs = std::filesystem;
using tvk::agent::SettingsError;
using tvktest::ChildOptions;

struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<tvk::agent::SettingsError> error;  // none: the settings are taken
    const char* says = "";                           // in the message
};

constexpr std::optional<tvk::agent::SettingsError> Taken = std::nullopt;

std::optional<tvk::agent::SettingsError> ErrorOf(const tvk::agent::SettingsLoad& load) {
    if (load) return std::nullopt;
    return load.ErrorKind();
}

std::string MessageOf(const tvk::agent::SettingsLoad& load) {
    return load ? std::string() : load.Message();
}

tvk::agent::SettingsLoad Load(const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& environment = {}) {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    return tvk::agent::LoadSettings(views, {"/web", "/font.tvk"},
                                    [&](const char* name) -> std::optional<std::string> {
                                        const auto found = environment.find(name);
                                        if (found == environment.end()) return std::nullopt;
                                        return found->second;
                                    });
}

std::vector<std::string> Board(std::vector<std::string> more) {
    std::vector<std::string> arguments = {"--port", "COM1", "--board", "b1"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(AgentSettings, CommandLineIsCheckedAndNeverTakesSecrets) {
    TempDir dir;
    const std::string config = dir.Write("bad.conf", "port = /dev/ttyS0\nbord = b1\n").string();
    const Case cases[] = {
        {"minimal", Board({}), Taken},
        {"no board", {"--port", "COM1"}, tvk::agent::SettingsError::BadValue, "--board"},
        {"board with a slash",
         {"--port", "COM1", "--board", "a/b"},
         tvk::agent::SettingsError::BadValue},
        {"board with a wildcard",
         {"--port", "COM1", "--board", "+"},
         tvk::agent::SettingsError::BadValue},
        {"board named group",
         {"--port", "COM1", "--board", "group"},
         tvk::agent::SettingsError::BadValue,
         "tarvik/group/"},
        {"bad group", Board({"--group", "#"}), tvk::agent::SettingsError::BadValue},
        {"group named group", Board({"--group", "group"}), Taken},
        {"no port", {"--board", "b1"}, tvk::agent::SettingsError::BadValue, "--port"},
        {"password option", Board({"--broker-password", "hunter2"}),
         tvk::agent::SettingsError::BadArgument},
        {"token option", Board({"--http-token", "hunter2"}),
         tvk::agent::SettingsError::BadArgument},
        {"broker without port", Board({"--broker", "host"}), tvk::agent::SettingsError::BadValue,
         "HOST:PORT"},
        {"open console without token", Board({"--http", "0.0.0.0:8080"}),
         tvk::agent::SettingsError::BadValue, "http-token"},
        {"a name that only starts like the loopback",
         Board({"--http", "127.attacker.example:8080"}), tvk::agent::SettingsError::BadValue,
         "http-token"},
        {"loopback console", Board({"--http", "127.0.0.1:8080"}), Taken},
        {"IPv6 loopback console", Board({"--http", "[::1]:8080"}), Taken},
        {"host names", Board({"--http-host", "shop-board.local", "--http-host", "b1"}), Taken},
        {"refresh never", Board({"--refresh", "0"}), Taken},
        {"refresh below zero", Board({"--refresh", "-1"}), tvk::agent::SettingsError::BadValue,
         "refresh"},
        {"refresh not a number", Board({"--refresh", "30s"}), tvk::agent::SettingsError::BadValue,
         "refresh \"30s\""},
        {"host name with a port", Board({"--http-host", "shop-board.local:8080"}),
         tvk::agent::SettingsError::BadValue, "http-host \"shop-board.local:8080\""},
        {"host name with a path", Board({"--http-host", "shop-board.local/console"}),
         tvk::agent::SettingsError::BadValue, "http-host"},
        {"host name with a space", Board({"--http-host", "shop board"}),
         tvk::agent::SettingsError::BadValue, "http-host"},
        {"host name without its value", Board({"--http-host"}),
         tvk::agent::SettingsError::BadArgument},
        {"discovery as a switch", Board({"--ha-discovery"}), Taken},
        {"discovery given a value", Board({"--ha-discovery=on"}),
         tvk::agent::SettingsError::BadArgument, "--ha-discovery takes no value"},
        {"mdns neither on nor off", Board({"--mdns", "maybe"}), tvk::agent::SettingsError::BadValue,
         "mdns \"maybe\": on or off"},
        {"discovery prefix with a wildcard", Board({"--ha-prefix", "home/#"}),
         tvk::agent::SettingsError::BadValue, "ha-prefix"},
        {"discovery prefix ending in a slash", Board({"--ha-prefix", "home/"}),
         tvk::agent::SettingsError::BadValue, "ha-prefix"},
        {"empty name", Board({"--name", ""}), tvk::agent::SettingsError::BadValue, "name"},
        {"unknown config key",
         {"--config", config},
         tvk::agent::SettingsError::BadConfig,
         "bad.conf:2"},
        {"missing config",
         {"--config", (dir / "none.conf").string()},
         tvk::agent::SettingsError::BadConfig,
         "none.conf: cannot read the config file: No such file or directory"},
        {"config that is a folder",
         {"--config", dir.path().string()},
         tvk::agent::SettingsError::BadConfig,
         "cannot read the config file: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tvk::agent::SettingsLoad load = Load(c.arguments);
        EXPECT_EQ(ErrorOf(load), c.error) << MessageOf(load);
        EXPECT_NE(MessageOf(load).find(c.says), std::string::npos) << MessageOf(load);
        EXPECT_EQ(MessageOf(load).find("hunter2"), std::string::npos);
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
                                  "http-token = file-token\n"
                                  "http-host = Shop-Board.local\n"
                                  "http-host = 192.168.1.20\n"
                                  "ha-discovery = on\n"
                                  "ha-prefix = ha/discovery\n"
                                  "name = Зал\n"
                                  "mdns = off\n");
    const tvk::agent::SettingsLoad load =
        Load({"--config", config.string(), "--port", "/dev/ttyACM0"},
             {{"TVKD_BROKER_PASSWORD", "from-env"}, {"STATE_DIRECTORY", "/var/lib/tvkd/hall"}});
    ASSERT_EQ(ErrorOf(load), Taken) << MessageOf(load);
    const tvk::agent::AgentSettings& s = load->settings;
    EXPECT_EQ(s.port, "/dev/ttyACM0");  // the command line wins
    EXPECT_EQ(s.board, "hall");
    EXPECT_EQ(s.groups, (std::vector<std::string>{"lobby", "all"}));
    EXPECT_EQ(s.broker.broker.host, "broker.lan");
    EXPECT_EQ(s.broker.broker.port, 1884);
    EXPECT_EQ(s.broker.user, "tvkd");
    EXPECT_EQ(s.broker.password, "from-env");  // the environment wins over the file
    EXPECT_EQ(s.httpToken, "file-token");
    ASSERT_TRUE(s.http);
    EXPECT_EQ(s.http->port, 8180);
    EXPECT_EQ(s.httpHosts, (std::vector<std::string>{"shop-board.local", "192.168.1.20"}));
    EXPECT_EQ(s.stateDir, "/var/lib/tvkd/hall");
    EXPECT_EQ(s.font, "/font.tvk");
    EXPECT_TRUE(s.haDiscovery);
    EXPECT_EQ(s.haPrefix, "ha/discovery");
    EXPECT_EQ(s.name, "Зал");
    EXPECT_FALSE(s.mdns);

    // The command line's host names take the place of the file's.
    const tvk::agent::SettingsLoad given =
        Load({"--config", config.string(), "--http-host", "[FE80::1]", "--http-host", "board.lan"});
    ASSERT_EQ(ErrorOf(given), Taken) << MessageOf(given);
    EXPECT_EQ(given->settings.httpHosts, (std::vector<std::string>{"fe80::1", "board.lan"}));
}

// A value the config file gives and tvkd cannot take names the file and its line: the command line
// was right, so it is no BadValue, whose message comes with the usage.
TEST(AgentSettings, WrongValuesInTheConfigFileNameTheirLine) {
    struct FileCase {
        const char* name;
        const char* text;
        const char* says;
    };
    const FileCase cases[] = {
        {"board named group", "port = COM1\nboard = group\n", "x.conf:2: board \"group\""},
        {"bad group", "port = COM1\nboard = b1\n\ngroup = a/b\n", "x.conf:4: group \"a/b\""},
        {"host name with a port", "port = COM1\nboard = b1\nhttp-host = shop.local:80\n",
         "x.conf:3: http-host \"shop.local:80\""},
        {"open console without a token", "port = COM1\nboard = b1\nhttp = 0.0.0.0:80\n",
         "x.conf:3: http \"0.0.0.0:80\": an address other than the loopback needs an http-token"},
        {"broker without a port", "port = COM1\nboard = b1\nbroker = lan\n", "x.conf:3: broker"},
    };
    TempDir dir;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const tvk::agent::SettingsLoad load =
            Load({"--config", dir.Write("x.conf", c.text).string()});
        EXPECT_EQ(ErrorOf(load), tvk::agent::SettingsError::BadConfig);
        EXPECT_NE(MessageOf(load).find(c.says), std::string::npos) << MessageOf(load);
    }
}

TEST(AgentSettings, LoopbackMeansOnlyAnAddressOfThisMachine) {
    const std::pair<const char*, bool> hosts[] = {
        {"127.0.0.1", true},
        {"127.255.255.254", true},
        {"::1", true},
        {"0:0:0:0:0:0:0:1", true},
        {"localhost", true},
        {"127.attacker.example", false},
        {"127.0.0.1.attacker.example", false},
        {"localhost.attacker.example", false},
        {"127.1", false},  // only a dotted quad: any other form goes through a resolver
        {"::ffff:127.0.0.1", false},
        {"0.0.0.0", false},
        {"::", false},
        {"128.0.0.1", false},
        {"", false},
    };
    for (const auto& [host, loopback] : hosts) {
        EXPECT_EQ(tvk::net::IsLoopbackHost(host), loopback) << host;
    }
}

TEST(AgentSettings, HostNamesAreNamesAloneInLowerCase) {
    const std::pair<const char*, const char*> names[] = {
        {"shop-board.local", "shop-board.local"},
        {"Shop-Board.LOCAL", "shop-board.local"},
        {"b1", "b1"},
        {"192.168.1.20", "192.168.1.20"},
        {"[fe80::1]", "fe80::1"},
        {"FE80::1", "fe80::1"},
        {"shop-board.local:8080", nullptr},
        {"[::1]:8080", nullptr},
        {"shop-board.local/", nullptr},
        {"http://shop-board.local", nullptr},
        {"shop board", nullptr},
        {"shop.local\n", nullptr},
        {"", nullptr},
        {"-shop.local", nullptr},
        {"shop-.local", nullptr},
        {"shop..local", nullptr},
        {".local", nullptr},
        {"shop.local.", nullptr},
        {"shop_board.local", nullptr},
        {"user@shop.local", nullptr},
        {"[shop.local]", nullptr},
    };
    for (const auto& [given, normal] : names) {
        const std::optional<std::string> name = tvk::net::NormalHostName(given);
        if (normal) {
            EXPECT_EQ(name, std::optional<std::string>(normal)) << given;
        } else {
            EXPECT_FALSE(name) << given << " taken as " << *name;
        }
    }
    EXPECT_TRUE(tvk::net::NormalHostName(std::string(63, 'a') + ".local"));
    EXPECT_FALSE(tvk::net::NormalHostName(std::string(64, 'a') + ".local"));
}

// systemd hands a service its secrets as files in $CREDENTIALS_DIRECTORY (LoadCredential=).
TEST(AgentSettings, CredentialsGiveSecretsBetweenTheFileAndTheEnvironment) {
    struct CredentialCase {
        const char* name;
        std::map<std::string, std::string> files;  // in the credentials folder
        std::map<std::string, std::string> environment;
        std::string password;  // what the settings end with
        std::string token;
    };
    const CredentialCase cases[] = {
        {"credentials fill the secrets, without the line end closing them",
         {{"broker-password", "cred-password\n"}, {"http-token", "cred-token\r\n"}},
         {},
         "cred-password",
         "cred-token"},
        {"a credential takes the place of the config file's secret",
         {{"http-token", "cred-token"}},
         {},
         "file-password",
         "cred-token"},
        {"the environment wins over a credential",
         {{"http-token", "cred-token"}},
         {{"TVKD_HTTP_TOKEN", "env-token"}},
         "file-password",
         "env-token"},
        {"without credential files the config file's stand", {}, {}, "file-password", "file-token"},
    };
    TempDir dir;
    const auto config = dir.Write("tvkd.conf",
                                  "port = COM1\nboard = b1\nbroker-password = file-password\n"
                                  "http-token = file-token\n");
    for (const CredentialCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir credentials;
        for (const auto& [name, text] : c.files) credentials.Write(name, text);
        auto environment = c.environment;
        environment["CREDENTIALS_DIRECTORY"] = credentials.path().string();
        const tvk::agent::SettingsLoad load = Load({"--config", config.string()}, environment);
        ASSERT_EQ(ErrorOf(load), Taken) << MessageOf(load);
        EXPECT_EQ(load->settings.broker.password, c.password);
        EXPECT_EQ(load->settings.httpToken, c.token);
    }

    TempDir credentials;
    credentials.Write("broker-user", "cred-user");
    credentials.Write("broker-keyfile", "-----BEGIN PRIVATE KEY-----\n");
    const tvk::agent::SettingsLoad withKey =
        Load(Board({}), {{"CREDENTIALS_DIRECTORY", credentials.path().string()}});
    ASSERT_EQ(ErrorOf(withKey), Taken) << MessageOf(withKey);
    EXPECT_EQ(withKey->settings.broker.user, "cred-user");
    EXPECT_EQ(withKey->settings.broker.keyFile,
              credentials / "broker-keyfile");  // read where it is

    fs::create_directory(credentials / "http-token");
    const tvk::agent::SettingsLoad unreadable =
        Load(Board({}), {{"CREDENTIALS_DIRECTORY", credentials.path().string()}});
    EXPECT_EQ(ErrorOf(unreadable), tvk::agent::SettingsError::BadConfig);
    EXPECT_NE(MessageOf(unreadable)
                  .find((credentials / "http-token").string() +
                        ": cannot read the credential: Is a directory"),
              std::string::npos)
        << MessageOf(unreadable);
}

// ---- A real tvkd ----

// This process's environment without what would change tvkd's settings or where it finds its data,
// and with `set`.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& set = {}) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry = *variable;
        const std::string_view name = entry.substr(0, entry.find('='));
        const bool ours = name.starts_with("TVKD_") || name.starts_with("XDG_DATA_") ||
                          name == "CREDENTIALS_DIRECTORY" || name == "STATE_DIRECTORY";
        if (!ours) environment.emplace_back(entry);
    }
    for (const auto& [name, value] : set) environment.push_back(name + "=" + value);
    return environment;
}

// A child's options: this environment as EnvironmentWith(`set`) makes it, and `folder` to work in
// (empty: this one's).
ChildOptions Options(const std::map<std::string, std::string>& set = {},
                     const fs::path& folder = {}) {
    ChildOptions options;
    options.folder = folder.string();
    options.environment = EnvironmentWith(set);
    return options;
}

// Runs a tvkd that is to stop at once; its exit code, with what it wrote on standard error.
struct Ended {
    std::optional<int> code;
    std::string errors;
};

Ended RunToEnd(const std::vector<std::string>& command, const ChildOptions& options = Options()) {
    ChildProcess tvkd(command, options);
    const std::optional<int> code = tvkd.RunToEnd(10s);
    return {code, tvkd.Errors()};
}

struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string says;  // on standard error
    bool usage;        // whether the usage follows
};

void ExpectRefusedAtStart(const FailureCase& c, const std::vector<std::string>& runAs,
                          const ChildOptions& options = Options()) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> command = runAs;
    command.push_back(TVKD_PATH);
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const Ended ended = RunToEnd(command, options);
    EXPECT_EQ(ended.code, 2) << ended.errors;
    EXPECT_NE(ended.errors.find(c.says), std::string::npos) << ended.errors;
    EXPECT_EQ(ended.errors.find("usage:") != std::string::npos, c.usage) << ended.errors;
}

TEST(AgentStart, AConfigFileOrStateFolderThatFailsIsSaidWithItsReasonAndNoUsage) {
    TempDir dir;
    const std::string noPort = (dir / "ttyNone").string();
    const std::string state = (dir / "state").string();
    const std::string wrongLine = dir.Write("wrong.conf", "port = COM1\nbord = b1\n").string();
    const std::string groupBoard = dir.Write("group.conf", "port = COM1\nboard = group\n").string();
    const std::string file = dir.Write("file", "").string();
    const FailureCase cases[] = {
        {"missing config",
         {"--config", (dir / "none.conf").string()},
         "none.conf: cannot read the config file: No such file or directory",
         false},
        {"config that is a folder",
         {"--config", dir.path().string()},
         "cannot read the config file: Is a directory",
         false},
        {"wrong line in the config", {"--config", wrongLine}, "wrong.conf:2: unknown key", false},
        {"wrong value in the config", {"--config", groupBoard}, "group.conf:2: board", false},
        {"option without its value", {"--port"}, "--port needs a value", true},
        {"wrong value on the command line",
         {"--port", noPort, "--board", "group", "--state-dir", state},
         "board \"group\"",
         true},
        {"state folder beneath a file",
         {"--port", noPort, "--board", "b1", "--state-dir", file + "/state"},
         "tvkd: " + file + "/state: cannot write the state folder: Not a directory",
         false},
    };
    for (const FailureCase& c : cases) ExpectRefusedAtStart(c, {});
}

// The service runs as a user of its own that may not read a root-owned 0640 file: the message
// must say so, not "cannot read" alone.
TEST(AgentStart, AnotherUserIsToldWhatItMayNotRead) {
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody || !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root, the user nobody and setpriv to start tvkd as another user";
    }
    const std::vector<std::string> asNobody = {
        "/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
        "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
    std::vector<std::string> version = asNobody;
    version.insert(version.end(), {TVKD_PATH, "--version"});
    if (RunToEnd(version).code != 0) {
        GTEST_SKIP() << "nobody cannot run " << TVKD_PATH << " (a folder on its way is closed)";
    }

    TempDir dir;  // root's, 0755: nobody may look in but not write
    const auto config = dir.Write("tvkd-hall.conf", "port = COM1\nboard = hall\n");
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TempDir credentials;
    const auto token = credentials.Write("http-token", "secret");
    fs::permissions(token, fs::perms::owner_read);
    const std::string noPort = (dir / "ttyNone").string();

    ExpectRefusedAtStart({"config readable by root alone",
                          {"--config", config.string()},
                          config.string() + ": cannot read the config file: Permission denied",
                          false},
                         asNobody);
    ExpectRefusedAtStart(
        {"state folder in a folder it may not write",
         {"--port", noPort, "--board", "b1", "--state-dir", (dir / "s").string()},
         (dir / "s").string() + ": cannot write the state folder: Permission denied",
         false},
        asNobody);
    ExpectRefusedAtStart({"credential readable by root alone",
                          {"--port", noPort, "--board", "b1", "--state-dir", (dir / "s").string()},
                          token.string() + ": cannot read the credential: Permission denied",
                          false},
                         asNobody,
                         Options({{"CREDENTIALS_DIRECTORY", credentials.path().string()}}));
}

TEST(AgentStart, AMissingStateFolderIsMadeAndLeftWithNothingInIt) {
    TempDir dir;
    const fs::path state = dir / "var" / "lib" / "tvkd" / "b1";
    ChildProcess tvkd({TVKD_PATH, "--port", (dir / "ttyNone").string(), "--board", "b1", "--broker",
                       "127.0.0.1:" + std::to_string(FreePort()), "--state-dir", state.string()},
                      Options());
    ASSERT_TRUE(Eventually([&] {
        return tvkd.Errors().find("tvkd: board b1") != std::string::npos;
    })) << tvkd.Errors();
    EXPECT_TRUE(fs::is_directory(state));
    EXPECT_TRUE(fs::is_empty(state));
    tvkd.Signal(SIGTERM);
    EXPECT_TRUE(tvkd.Wait(10s));
}

// The console's token as a credential reaches a real tvkd.
TEST(AgentStart, ATokenGivenAsACredentialGuardsTheConsole) {
    TempDir dir;
    TempDir credentials;
    credentials.Write("http-token", "cred-token\n");
    Broker broker;
    Simulator sim(dir, "b1");
    const int httpPort = FreePort();
    ChildProcess tvkd({TVKD_PATH, "--port", sim.Port(), "--board", "b1", "--broker",
                       "127.0.0.1:" + std::to_string(broker.Port()), "--state-dir",
                       (dir / "state").string(), "--http", "127.0.0.1:" + std::to_string(httpPort)},
                      Options({{"CREDENTIALS_DIRECTORY", credentials.path().string()}}));
    ASSERT_TRUE(Eventually([&] { return Listening(httpPort); })) << tvkd.Errors();
    httplib::Client client("127.0.0.1", httpPort);
    const auto without = client.Get("/api/state");
    ASSERT_TRUE(without);
    EXPECT_EQ(without->status, 401);
    const auto with = client.Get("/api/state", {{"Authorization", "Bearer cred-token"}});
    ASSERT_TRUE(with);
    EXPECT_EQ(with->status, 200);
    EXPECT_EQ(tvkd.Errors().find("cred-token"), std::string::npos);
}

// ---- Where a real tvkd finds its glyph table and web console ----

// The suite's web folder, beside fonts/ in the source tree.
fs::path SourceWeb() {
    return fs::path(TVK_FONTS_DIR).parent_path() / "web";
}

void PutData(const fs::path& folder) {
    fs::create_directories(folder);
    fs::copy_file(fs::path(TVK_FONTS_DIR) / tvk::GlyphTableFileName,
                  folder / tvk::GlyphTableFileName);
    fs::copy(SourceWeb(), folder / "web", fs::copy_options::recursive);
}

// A tvkd of its own in `bin`, with no share/tvk beside it.
fs::path CopyOfTvkd(const fs::path& bin) {
    fs::create_directories(bin);
    fs::copy_file(TVKD_PATH, bin / "tvkd");
    return bin / "tvkd";
}

// A tvkd without --font and --web on board b1 with its console on the loopback, started in a
// working folder of its own and with the XDG data folders pointed at `dataHome` and nothing else.
class DataSearchRig {
  public:
    DataSearchRig(const fs::path& program, const fs::path& workingFolder, const fs::path& dataHome,
                  const TempDir& dir, int brokerPort)
        : sim_(dir, "b1"),
          tvkd_(
              {program.string(), "--port", sim_.Port(), "--board", "b1", "--broker",
               "127.0.0.1:" + std::to_string(brokerPort), "--state-dir", (dir / "state").string(),
               "--http", "127.0.0.1:" + std::to_string(httpPort_)},
              Options({{"XDG_DATA_HOME", dataHome.string()}, {"XDG_DATA_DIRS", dataHome.string()}},
                      workingFolder)) {
        listening_ = Eventually([&] { return Listening(httpPort_); });
    }
    ~DataSearchRig() {
        tvkd_.Signal(SIGTERM);
        tvkd_.Wait(10s);
    }

    bool Up() const { return listening_; }
    httplib::Client Client() const { return httplib::Client("127.0.0.1", httpPort_); }
    const Simulator& Sim() const { return sim_; }
    std::string Errors() { return tvkd_.Errors(); }

  private:
    int httpPort_ = FreePort();
    Simulator sim_;
    ChildProcess tvkd_;
    bool listening_ = false;
};

TEST(AgentData, FoundWhereEveryProgramOfTheSuiteLooks) {
    struct Place {
        const char* name;
        bool built;             // the built tvkd itself, else a copy with nothing beside it
        const char* dataUnder;  // the data's folder, from the case's folder; none: none put
    };
    const Place places[] = {
        {"the build's share/tvk, from an unrelated working folder", true, nullptr},
        {"the working folder", false, "work"},
        {"XDG_DATA_HOME", false, "data/tvk"},
        {"the program's own folder", false, "bin"},
    };
    Broker broker;
    const std::string page = TempDir::Read(SourceWeb() / "index.html");
    ASSERT_FALSE(page.empty());
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        TempDir dir;
        fs::create_directories(dir / "work");
        fs::create_directories(dir / "data");
        const fs::path program = place.built ? fs::path(TVKD_PATH) : CopyOfTvkd(dir / "bin");
        if (place.dataUnder) PutData(dir / place.dataUnder);

        DataSearchRig rig(program, dir / "work", dir / "data", dir, broker.Port());
        ASSERT_TRUE(rig.Up()) << rig.Errors();
        httplib::Client client = rig.Client();
        const auto index = client.Get("/");
        ASSERT_TRUE(index);
        EXPECT_EQ(index->status, 200);
        EXPECT_EQ(index->body, page);
        const auto text = client.Post("/api/text", "AB", "text/plain");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->status, 200) << text->body;
        EXPECT_TRUE(rig.Sim().AwaitFrame(TextFrame("AB")));
        EXPECT_EQ(rig.Errors().find("no glyph table"), std::string::npos) << rig.Errors();
    }
}

TEST(AgentData, NoneFoundIsSaidAtStartNamingThePlacesAndTheAgentRunsOn) {
    Broker broker;
    TempDir dir;
    fs::create_directories(dir / "work");
    const fs::path program = CopyOfTvkd(dir / "bin");
    DataSearchRig rig(program, dir / "work", dir / "data", dir, broker.Port());
    ASSERT_TRUE(rig.Up()) << rig.Errors();

    const std::string errors = rig.Errors();
    for (const std::string& said :
         {std::string("no glyph table: chartable.tvk is in none of the working folder (") +
              (dir / "work").string() + ")",
          (dir / "share" / "tvk").string(), (dir / "data" / "tvk").string(), (dir / "bin").string(),
          std::string("no web console")}) {
        EXPECT_NE(errors.find(said), std::string::npos) << said << "\n" << errors;
    }
    httplib::Client client = rig.Client();
    const auto state = client.Get("/api/state");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 200);
    const auto text = client.Post("/api/text", "AB", "text/plain");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->status, 400);
    EXPECT_NE(text->body.find("chartable.tvk"), std::string::npos) << text->body;
    const auto index = client.Get("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 404);
}

}  // namespace
}  // namespace agenttest
