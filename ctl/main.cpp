// tvkctl [--broker HOST:PORT] [--config FILE] [--timeout SECONDS] COMMAND ...: orders for the
// boards' agents over MQTT, and the boards listed and watched.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board_table.h"
#include "commands.h"
#include "session.h"
#include "tvk/command_line.h"
#include "tvk/signals.h"
#include "tvk/version.h"
#include "tvk/whole_number.h"
#include "tvknet/broker_settings.h"
#include "tvknet/protocol.h"
#include "watch.h"

namespace {

using namespace tvkctl;

constexpr const char* Usage =
    "usage: tvkctl [--broker HOST:PORT] [--config FILE] [--timeout SECONDS] COMMAND ...\n";

// Kept by hand in step with Commands, Options and Run: the 5 seconds told here for --timeout are
// the 5000 ms that Run starts with.
constexpr const char* Help =
    "Gives the agents of Tarvik boards (tvkd) orders over MQTT and tells what each board\n"
    "answered; lists the boards and watches them. TARGET is a board id, or @GROUP for every\n"
    "board of a group.\n"
    "\n"
    "Commands:\n"
    "  boards [--json | --ids]          every board whose state the broker holds\n"
    "  show TARGET SHOW.json            send a show, its pictures and BDF fonts inline\n"
    "  text TARGET TEXT [--for TIME]    show a text (TIME: seconds, or 90s, 10m, 1h)\n"
    "  alert TARGET TEXT [--seconds N] [--priority P]\n"
    "                                   interrupt the show with a text for N seconds\n"
    "  pause|resume|clear|next|dismiss TARGET\n"
    "                                   hold, go on, darken, skip an item, end an alert\n"
    "  watch TARGET [--board]           a line for each change of state, until Ctrl-C;\n"
    "                                   --board: the board drawn in the terminal\n"
    "\n"
    "Options (before or after the command):\n"
    "  --broker HOST:PORT  the MQTT broker (127.0.0.1:1883, or the config file's)\n"
    "  --config FILE       a tvkd config file: its broker, broker-user, broker-password,\n"
    "                      broker-cafile, broker-certfile and broker-keyfile\n"
    "  --timeout SECONDS   how long to wait for the broker and for the agents' answers (5)\n"
    "  -h, --help          show this help\n"
    "  -v, --version       show the version\n"
    "\n"
    "The broker's user and password never come from the command line: from the config file,\n"
    "systemd's credentials (broker-user, broker-password, broker-keyfile in\n"
    "$CREDENTIALS_DIRECTORY) or, over those, TVKD_BROKER_USER and TVKD_BROKER_PASSWORD.\n"
    "\n"
    "Exit status: 0 done; 1 a board refused the order; 2 a wrong command line, or a show or\n"
    "config file that cannot be used; 3 no broker, or a board that did not answer in time;\n"
    "4 every refusal was of a board too busy to take it now (send it again later).\n";

// A row of the command table. ReadRun checks the command line against it, which is what lets main
// and OrderOf index the arguments without checking their number again.
struct CommandSpec {
    std::string_view name;
    std::size_t arguments;                  // after the command's name
    std::vector<std::string_view> options;  // its own, besides everyone's
};

// A target counts as an argument, so "show" has 2 (TARGET and SHOW.json) and "boards", which has
// no target, 0. A command that is neither "boards" nor "watch" is taken for an order by main and
// goes through OrderOf.
const CommandSpec Commands[] = {
    {"boards", 0, {"json", "ids"}},
    {"show", 2, {}},
    {"text", 2, {"for"}},
    {"alert", 2, {"seconds", "priority"}},
    {"pause", 1, {}},
    {"resume", 1, {}},
    {"clear", 1, {}},
    {"next", 1, {}},
    {"dismiss", 1, {}},
    {"watch", 1, {"board"}},
};

// The options of all the commands together, since the line is parsed before its command is known;
// ReadRun then refuses those that the command does not have. The ones marked false are only asked
// for with Has, the others are read with Last for their value.
constexpr tvk::OptionSpec Options[] = {
    {"broker"}, {"config"},  {"timeout"},  {"json", false},  {"ids", false},
    {"for"},    {"seconds"}, {"priority"}, {"board", false},
};
constexpr std::string_view EveryonesOptions[] = {"broker", "config", "timeout"};

// Refuse gives back the exit status to end with; Say only speaks, so whoever calls it sets the
// status too.
constexpr tvk::ProgramVoice Voice{"tvkctl", Usage, Help};

// A number of seconds, such as 2.5.
std::optional<double> ReadSeconds(std::string_view text) {
    double value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: from_chars stops at the "s" of "2.5s" without an error,
    // and only the comparison of `end` refuses it.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// What ReadRun hands on once the command line and the broker's settings have passed their checks;
// main only reads it.
struct Run {
    // Points into Commands, which lives as long as the program, so a Run can be moved freely.
    const CommandSpec* command = nullptr;
    std::vector<std::string> arguments;  // the command's
    tvk::CommandLine line;
    tvk::net::BrokerSettings broker;
    std::chrono::milliseconds timeout{5000};
};

// A config file or a credential that cannot be read, or a broker that is no HOST:PORT.
enum class BrokerError { BadSettings };

// The broker from the config file, the command line, the credentials and the environment.
tvk::Result<tvk::net::BrokerSettings, BrokerError> LoadBroker(const tvk::CommandLine& line) {
    const auto fail = [](std::string message) {
        return tvk::Failure<BrokerError>{BrokerError::BadSettings, std::move(message)};
    };
    tvk::net::SettingValues values;
    if (const auto config = line.Last("config")) {
        // A tvkd config file has the board's settings too, which are not ours to check.
        auto read = tvk::net::ReadSettingsFile(*config, [](std::string_view) { return true; });
        if (!read) return fail(read.Message());
        values = std::move(*read);
    }
    // Replaces what the config file said of the broker rather than adding to it, so this step has
    // to follow the reading of the file.
    if (const auto broker = line.Last("broker")) values["broker"] = {{*broker, {}}};
    // Comes after the file and the command line because it is given the values gathered so far.
    const auto secrets =
        tvk::net::ReadOutsideSecrets(tvk::net::BrokerSecrets, tvk::net::ProcessEnvironment, values);
    if (!secrets) return fail(secrets.Message());
    const tvk::net::SettingValue* wrong = nullptr;
    const auto broker = tvk::net::BrokerFrom(values, wrong);
    if (!broker) return fail(broker.Message());
    return *broker;
}

// The command line read; none with `exitCode` set when it is wrong or asks for help.
std::optional<Run> ReadRun(int argc, char** argv, int& exitCode) {
    auto read = Voice.Read(argc, argv, Options, tvk::Version, exitCode);
    if (!read) return std::nullopt;
    Run run;
    run.line = std::move(*read);
    if (run.line.arguments.empty()) {
        exitCode = Voice.Refuse("no command given");
        return std::nullopt;
    }
    const std::string& name = run.line.arguments.front();
    // The projection compares the name of each row with the word given; the match is exact, so
    // "Show" is an unknown command.
    const auto command = std::ranges::find(Commands, name, &CommandSpec::name);
    if (command == std::end(Commands)) {
        exitCode = Voice.Refuse("unknown command \"" + name + "\"");
        return std::nullopt;
    }
    run.command = &*command;
    // The command's own name is dropped: from here on arguments[0] is the target, and arguments[1]
    // the show file or the text.
    run.arguments.assign(run.line.arguments.begin() + 1, run.line.arguments.end());
    // The number must match exactly, so a text of several words has to be quoted: text hall Good
    // morning gives 3 arguments where 2 are wanted, and is refused rather than cut to "Good".
    if (run.arguments.size() != command->arguments) {
        exitCode = Voice.Refuse(name + " takes " + std::to_string(command->arguments) +
                                (command->arguments == 1 ? " argument" : " arguments"));
        return std::nullopt;
    }
    // The parser let through any option that some command knows. With pause hall --for 10m, "for"
    // is neither everyone's nor in the row of "pause", so it is refused here instead of being
    // silently ignored.
    for (const auto& [option, value] : run.line.options) {
        if (std::ranges::find(EveryonesOptions, option) == std::end(EveryonesOptions) &&
            std::ranges::find(command->options, option) == command->options.end()) {
            exitCode = Voice.Refuse("--" + option + " is no option of " + name);
            return std::nullopt;
        }
    }
    // Both belong to "boards" and so pass the loop above; only one form of the list can be
    // printed.
    if (run.line.Has("json") && run.line.Has("ids")) {
        exitCode = Voice.Refuse("--json and --ids exclude each other");
        return std::nullopt;
    }
    if (const auto timeout = run.line.Last("timeout")) {
        const auto seconds = ReadSeconds(*timeout);
        // Written as a negated range so that "nan", which from_chars reads as a number, is refused
        // too: every comparison with it is false. The upper bound also keeps the conversion to
        // milliseconds below far from overflowing.
        if (!seconds || !(*seconds > 0 && *seconds <= 3600)) {
            exitCode = Voice.Refuse("--timeout needs a number of seconds above 0, at most 3600");
            return std::nullopt;
        }
        // Rounded to the nearest millisecond, as the cast cuts the fraction off: 0.0016 s is 1.6
        // ms, plus 0.5 makes 2.1, cut to 2.
        run.timeout = std::chrono::milliseconds(static_cast<long long>(*seconds * 1000 + 0.5));
    }
    // Left to the end, so that a mistake in the command line is told before any config file or
    // credential is read.
    const auto broker = LoadBroker(run.line);
    if (!broker) {
        // The command line was right: no usage.
        Voice.Say(broker.Message());
        exitCode = ExitUsage;
        return std::nullopt;
    }
    run.broker = *broker;
    return run;
}

// The order the command line gives; none with `exitCode` set when it cannot be sent.
std::optional<Order> OrderOf(const Run& run, int& exitCode) {
    // Called for orders only, never for "boards" or "watch". The target in arguments[0] has been
    // read by main already; what is used here is arguments[1] and the options.
    const std::string_view name = run.command->name;
    if (name == "show") {
        auto order = ShowOrder(run.arguments[1]);
        if (order) return std::move(*order);
        Voice.Say(order.Message());
        exitCode = ExitUsage;
        return std::nullopt;
    }
    if (name == "text") {
        // Stays empty without --for, which TextOrder takes as a text with no time given; a time
        // that cannot be read must therefore end here and not pass as none.
        std::optional<long long> seconds;
        if (const auto given = run.line.Last("for")) {
            seconds = ReadDuration(*given);
            if (!seconds) {
                exitCode = Voice.Refuse("--for needs a time: whole seconds, or 90s, 10m, 1h");
                return std::nullopt;
            }
        }
        return TextOrder(run.arguments[1], seconds);
    }
    if (name == "alert") {
        std::optional<double> seconds;
        std::optional<long long> priority;
        if (const auto given = run.line.Last("seconds")) {
            seconds = ReadSeconds(*given);
            if (!seconds || !(*seconds > 0)) {
                exitCode = Voice.Refuse("--seconds needs a number of seconds above 0");
                return std::nullopt;
            }
        }
        if (const auto given = run.line.Last("priority")) {
            // The bounds are those of the type, so nothing but a whole number that fits is asked
            // for at this point.
            priority = tvk::ParseWhole(*given, std::numeric_limits<long long>::min(),
                                       std::numeric_limits<long long>::max());
            if (!priority) {
                exitCode = Voice.Refuse("--priority needs a whole number");
                return std::nullopt;
            }
        }
        return AlertOrder(run.arguments[1], seconds, priority);
    }
    // By now the name can only be pause, resume, clear, next or dismiss, each of them a word that
    // CommandOrder knows.
    return CommandOrder(name);
}

// The boards whose states the broker holds.
std::optional<BoardTable> ReadBoards(BrokerSession& session, std::chrono::milliseconds timeout) {
    if (!session.Follow({std::string(tvk::net::topics::AllStates)}, Clock::now() + timeout)) {
        Voice.Say("the broker did not hand out the boards' states");
        return std::nullopt;
    }
    BoardTable table;
    // Follow has returned, so the states that the broker retained are in the queue already. A
    // deadline of now makes Next hand them out without waiting and end the loop once the queue is
    // empty.
    while (const auto message = session.Next(Clock::now())) {
        table.Take(message->topic, message->payload);
    }
    return table;
}

// Turns the outcome of the connection into an exit status, ExitDone meaning that main may go on.
int Connect(BrokerSession& session, const Run& run) {
    const auto connected = session.Connect(run.timeout);
    if (connected) return ExitDone;
    const std::string broker =
        run.broker.broker.host + ":" + std::to_string(run.broker.broker.port);
    // An absent broker and a refused login look the same from here, as both just run into the
    // timeout. The other errors come from setting up the client, so they count as unusable
    // settings and not as a missing answer.
    if (connected.ErrorKind() == tvk::net::MqttError::NoAnswer) {
        Voice.Say("no broker took us in at " + broker + " (not there, or it refused the login)");
        return ExitNoAnswer;
    }
    Voice.Say(broker + ": " + connected.Message());
    return ExitUsage;
}

}  // namespace

// Reads and checks the command line, the target and the order, then connects, and only then
// branches: a watch runs until a signal, "boards" prints the table, and the rest send their order.
// Each step that fails returns its own exit status, so later steps may rely on what earlier ones
// set.
int main(int argc, char** argv) {
    int exitCode = ExitDone;
    const std::optional<Run> run = ReadRun(argc, argv, exitCode);
    if (!run) return exitCode;
    const std::string_view name = run->command->name;

    std::optional<Target> target;
    // "boards" has no arguments at all, so arguments[0] may be read only for the others. `target`
    // is set for every command but "boards", and the code below dereferences it on that ground.
    if (name != "boards") {
        auto read = ReadTarget(run->arguments[0]);
        if (!read) return Voice.Refuse(read.Message());
        target = std::move(*read);
        // Has("board") is enough to know that the command is "watch": ReadRun refused the option
        // for any other.
        if (run->line.Has("board") && !target->group.empty()) {
            return Voice.Refuse("watch --board draws one board, not a group");
        }
    }
    // Everything is read and checked before the broker is asked for anything.
    std::optional<Order> order;
    if (name != "boards" && name != "watch") {
        order = OrderOf(*run, exitCode);
        if (!order) return exitCode;
    }

    // A watch goes on until it is asked to end; the signals are caught before the session starts
    // its network thread. Any other command ends by itself, and a signal ends it at once.
    std::optional<tvk::SignalCatcher> signals;
    if (name == "watch") signals.emplace(std::initializer_list<int>{ResizeSignal});

    // Declared after `signals` and so destroyed before it: the client is stopped while a watch's
    // signals are still being caught.
    BrokerSession session(run->broker);
    if (const int connected = Connect(session, *run); connected != ExitDone) return connected;

    if (name == "watch") {
        return run->line.Has("board") ? WatchBoard(session, *target, run->timeout, *signals)
                                      : WatchStates(session, *target, run->timeout, *signals);
    }
    // An order to a group needs the states too, since they tell which boards belong to it and so
    // whose answers to wait for. A single board is sent its order without this round trip.
    std::optional<BoardTable> boards;
    if (name == "boards" || !target->group.empty()) {
        boards = ReadBoards(session, run->timeout);
        if (!boards) return ExitNoAnswer;
    }
    if (name == "boards") {
        const std::string text = run->line.Has("json")  ? boards->JsonList()
                                 : run->line.Has("ids") ? boards->Ids()
                                                        : boards->Table();
        std::fputs(text.c_str(), stdout);
        return ExitDone;
    }
    // Empty for a single board, whose id the target carries itself.
    const std::vector<std::string> groupBoards =
        boards ? boards->InGroup(target->group) : std::vector<std::string>{};
    return SendOrder(session, *target, *order, groupBoards, run->timeout);
}
