// tvkctl against real agents: two boards of group "lobby" (tvkd driving tvksim's pseudo-
// terminals) on a Mosquitto broker of the test's own, and tvkctl run as owners and scripts run
// it.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "tvk/fonts.h"
#include "tvk/terminal_board.h"
#include "tvk/typeset.h"
#include "tvknet/mqtt_client.h"
#include "tvktest/agent_rig.h"
#include "tvktest/bridge_recipe.h"
#include "tvktest/kept_files.h"

namespace agenttest {
namespace {

// What one run of tvkctl left behind. In these tests the exit code is 0 when the order was carried
// out, 1 when a board refused, 2 when the command line or the show file was wrong, and 3 when a
// board or the broker did not answer.
struct CtlRun {
    std::optional<int> exitCode;
    std::string output;
    std::string errors;
};

CtlRun RunCtl(const std::vector<std::string>& command) {
    ChildProcess ctl(command);
    const auto exitCode = ctl.RunToEnd(30s);
    return {exitCode, ctl.Output(), ctl.Errors()};
}

// Two boards of group "lobby" on a broker of their own, and a probe that sees their states and
// every order sent to them.
class Fleet : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(probe.Subscribe("tarvik/#"));
        for (const char* id : {"b1", "b2"}) {
            ASSERT_TRUE(AwaitState(probe, id, [](const Json& s) {
                return s.value("port", Json()) == "open";
            })) << id;
        }
    }

    std::string BrokerAddress() const { return "127.0.0.1:" + std::to_string(broker.Port()); }

    // tvkctl with `arguments` after --broker (or without it, when `withBroker` is false).
    CtlRun Ctl(const std::vector<std::string>& arguments, bool withBroker = true) {
        std::vector<std::string> command = {TVKCTL_PATH};
        if (withBroker) command.insert(command.end(), {"--broker", BrokerAddress()});
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunCtl(command);
    }

    // The payloads sent to `topic`, in order.
    std::vector<std::string> Sent(const std::string& topic) {
        // Everything seen on the topic is returned, not only the latest order, so a test that uses
        // a topic twice has to compare counts or take the last entry.
        std::vector<std::string> payloads;
        for (const Message& message : probe.Messages(topic)) payloads.push_back(message.payload);
        return payloads;
    }

    // The order of these members matters: they are built from top to bottom, and the probe and
    // both boards need the broker's port. They are destroyed in reverse, so the boards go before
    // the broker and the folder goes last.
    TempDir dir;
    Broker broker;
    Probe probe{broker.Port()};
    Board b1{dir, "b1", broker.Port(), {"--group", "lobby"}};
    Board b2{dir, "b2", broker.Port(), {"--group", "lobby"}};
};

TEST_F(Fleet, EveryCommandIsAnsweredAndSaysWhatTheBoardDid) {
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string said;
        std::function<bool(const Json&)> state;  // what the board's state shows then
    } cases[] = {
        {{"text", "b1", "AB"},
         0,
         "b1: shown\n",
         [](const Json& s) {
             return s.value("text", Json()) == "AB" && s.value("item", Json()) == 0;
         }},
        {{"alert", "b1", "CD", "--seconds", "30"},
         0,
         "b1: alerted\n",
         [](const Json& s) {
             return s.value("alert", Json()) == true && s.value("text", Json()) == "CD";
         }},
        {{"pause", "b1"},
         0,
         "b1: paused\n",
         [](const Json& s) { return s.value("paused", Json()) == true; }},
        {{"resume", "b1"},
         0,
         "b1: resumed\n",
         [](const Json& s) { return s.value("paused", Json()) == false; }},
        {{"next", "b1"}, 0, "b1: moved on\n", nullptr},
        {{"clear", "b1"},
         0,
         "b1: cleared\n",
         [](const Json& s) { return s.value("cleared", Json()) == true; }},
        {{"dismiss", "b1"}, 0, "b1: dismissed\n", nullptr},
    };
    for (const auto& c : cases) {
        const CtlRun run = Ctl(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[0] << run.errors;
        EXPECT_EQ(run.output, c.said) << c.arguments[0];
        if (c.state) {
            EXPECT_TRUE(AwaitState(probe, "b1", c.state)) << c.arguments[0];
        }
    }
    EXPECT_TRUE(b1.sim.AwaitFrame(TextFrame("AB")));
    EXPECT_TRUE(b1.sim.AwaitFrame(TextFrame("CD")));
    EXPECT_EQ(Sent("tarvik/b1/command"),
              (std::vector<std::string>{"pause", "resume", "next", "clear", "dismiss"}));
    EXPECT_EQ(Sent("tarvik/b2/command"), std::vector<std::string>{});
}

TEST_F(Fleet, AShowTheBoardCannotKeepIsNotReportedAsPlainlyShown) {
    const std::string says = tvktest::BlockTheKeptShow(b1.state);
    const CtlRun run = Ctl({"text", "b1", "AB"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "b1: shown, not kept: " + says + "\n");
}

// "2027-01-09" here and now.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%F");
    return text.str();
}

TEST_F(Fleet, AnOrderThatPlaysOrWaitsBehindAMessageOrAnAlertSaysSo) {
    CtlRun run = Ctl({"text", "b1", "AB", "--for", "168h"});
    EXPECT_EQ(run.output, "b1: shown\n") << run.errors;
    Json state;
    ASSERT_TRUE(AwaitState(probe, "b1", [&](const Json& s) {
        state = s;
        return s.value("text", Json()) == "AB" && s.value("ends", Json()).is_string();
    }));
    // A week on is another day: the date is said with the time.
    const std::string ends = state["ends"].get<std::string>();
    const std::string week = ends.substr(0, 10) + " " + ends.substr(11, 5);

    // Shows and texts play behind the message, which has the board for a week.
    const std::string show = dir.Write("show.json", R"({"items": [{"text": "CD"}]})").string();
    run = Ctl({"show", "b1", show});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "b1: shown (behind a message until " + week + ")\n");
    run = Ctl({"text", "b1", "EF"});
    EXPECT_EQ(run.output, "b1: shown (behind a message until " + week + ")\n");
    // The other board has nothing over its show.
    run = Ctl({"text", "b2", "EF"});
    EXPECT_EQ(run.output, "b2: shown\n");

    // An alert of the message's priority waits; an urgent one has the board at once, and a
    // message after it waits behind it.
    run = Ctl({"alert", "b1", "GH"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "b1: alert waits behind a message (priority 2)\n");
    run = Ctl({"alert", "b1", "IJ", "--priority", "3", "--seconds", "60"});
    EXPECT_EQ(run.output, "b1: alerted\n");
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("text", Json()) == "IJ"; }));
    run = Ctl({"text", "b1", "KL", "--for", "60"});
    EXPECT_EQ(run.output, "b1: message waits behind an alert (priority 3)\n");

    // Once the alert and the message end, an order shows at once again.
    ASSERT_EQ(Ctl({"dismiss", "b1"}).exitCode, 0);
    ASSERT_EQ(Ctl({"dismiss", "b1"}).exitCode, 0);
    ASSERT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("text", Json()) == "GH"; }));
    ASSERT_EQ(Ctl({"dismiss", "b1"}).exitCode, 0);
    ASSERT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("text", Json()) == "KL"; }));
    // A minute on is today, but for a minute before midnight.
    const std::string minute = LatestState(probe, "b1")["ends"].get<std::string>();
    const std::string until = minute.starts_with(Today())
                                  ? minute.substr(11, 5)
                                  : minute.substr(0, 10) + " " + minute.substr(11, 5);
    run = Ctl({"show", "b1", show});
    EXPECT_EQ(run.output, "b1: shown (behind a message until " + until + ")\n");
    ASSERT_EQ(Ctl({"dismiss", "b1"}).exitCode, 0);
    ASSERT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return !s.value("alert", true); }));
    run = Ctl({"show", "b1", show});
    EXPECT_EQ(run.output, "b1: shown\n");
}

// A board whose port is not there takes no turns: alerts wait there for it in order.
TEST_F(Fleet, AnAlertSaysItWaitsBehindOneGivenBefore) {
    Agent away("b3", (dir / "no-port").string(), broker.Port(), dir / "b3-state");
    ASSERT_TRUE(AwaitState(probe, "b3", [](const Json& s) { return s.contains("port"); }));
    CtlRun run = Ctl({"alert", "b3", "AB"});
    EXPECT_EQ(run.output, "b3: alerted\n") << run.errors;
    run = Ctl({"alert", "b3", "CD", "--priority", "1"});
    EXPECT_EQ(run.output, "b3: alert waits behind an alert (priority 2)\n") << run.errors;
    run = Ctl({"alert", "b3", "EF", "--priority", "3"});
    EXPECT_EQ(run.output, "b3: alerted\n") << run.errors;
}

// What goes on the broker: a text alone as the plain text every agent takes, its time and an
// alert's priority only when given.
TEST_F(Fleet, TimesAndPrioritiesAreSentOnlyWhenGiven) {
    // Times are sent in seconds whatever unit was typed: 10m becomes 600, and a bare 45 stays 45.
    // A text alone goes out without JSON, but an alert is an object even when it holds nothing but
    // its text.
    const struct {
        std::vector<std::string> arguments;
        std::string topic;
        Json sent;  // null: the plain text "EF"
    } cases[] = {
        {{"text", "b2", "EF"}, "tarvik/b2/text", nullptr},
        {{"text", "b2", "EF", "--for", "10m"}, "tarvik/b2/text", {{"text", "EF"}, {"for", 600}}},
        {{"text", "b2", "EF", "--for", "45"}, "tarvik/b2/text", {{"text", "EF"}, {"for", 45}}},
        {{"alert", "b2", "EF"}, "tarvik/b2/alert", {{"text", "EF"}}},
        {{"alert", "b2", "EF", "--seconds", "2.5", "--priority", "3"},
         "tarvik/b2/alert",
         {{"text", "EF"}, {"seconds", 2.5}, {"priority", 3}}},
    };
    for (const auto& c : cases) {
        // Several cases share a topic, so the last payload could still be the previous case's.
        // Counting first and waiting for one more ties the payload read below to this run; the
        // probe may get it only after tvkctl has ended.
        const std::size_t before = Sent(c.topic).size();
        const CtlRun run = Ctl(c.arguments);
        ASSERT_TRUE(run.exitCode) << run.errors;
        ASSERT_TRUE(Eventually([&] { return Sent(c.topic).size() > before; })) << c.topic;
        const std::string payload = Sent(c.topic).back();
        if (c.sent.is_null()) {
            EXPECT_EQ(payload, "EF");
        } else {
            EXPECT_EQ(Json::parse(payload), c.sent) << payload;
        }
    }
}

TEST_F(Fleet, AShowGoesWithItsPictureAndBdfFontInlineAndIsShown) {
    dir.Write("dot.tvk", std::string("\x07\x00\x07", 3));
    std::filesystem::copy_file(TVK_TEST_DATA_DIR "/tiny.bdf", dir / "tiny.bdf");
    const auto show = dir.Write("show.json", R"({"items": [
        {"text": "A", "font": "tiny.bdf", "seconds": 1},
        {"picture": "dot.tvk", "seconds": 60}]})");

    const CtlRun run = Ctl({"show", "@lobby", show.string()});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "b1: shown\nb2: shown\n");

    const tvk::FontLoad tiny = tvk::LoadTypeface(TVK_TEST_DATA_DIR "/tiny.bdf");
    ASSERT_TRUE(tiny) << tiny.Message();
    const DisplayFrame text = FrameWith(tvk::Typeset(**tiny, "A").columns, 0);
    const DisplayFrame picture = FrameWith({0x07, 0x00, 0x07}, 0);
    for (Board* board : {&b1, &b2}) {
        const auto shown = board->sim.AwaitFrame(text);
        ASSERT_TRUE(shown) << board->id;
        EXPECT_TRUE(board->sim.AwaitFrame(picture, *shown)) << board->id;
    }
    const Json sent = Json::parse(Sent("tarvik/group/lobby/show").back());
    EXPECT_EQ(sent.at("items").at(0).at("font-data"), TempDir::Read(TVK_TEST_DATA_DIR "/tiny.bdf"));
    EXPECT_EQ(sent.at("items").at(1).at("data"), "BwAH");
    EXPECT_FALSE(sent.at("items").at(0).contains("font"));
    EXPECT_FALSE(sent.at("items").at(1).contains("picture"));
}

// A show the reader refuses, or one no board could take, is told before anything is sent; a
// show the agent refuses is told with the item and the field it names.
TEST_F(Fleet, ShowsAreRefusedBeforeSendingOrByTheBoard) {
    dir.Write("table.tvk", TempDir::Read(TVK_FONTS_DIR "/chartable.tvk"));
    // Messages count items from 1. The first three shows are stopped by tvkctl itself, with 2 and
    // a message on standard error. The clock of 65 characters is one over the limit of 64; tvkctl
    // lets it through and the board refuses it, which gives 1.
    const struct {
        const char* name;
        std::string show;
        int exitCode;
        std::string said;  // on standard output for a board's refusal, else on standard error
    } cases[] = {
        {"speed", R"({"items": [{"text": "A"}, {"text": "B", "speed": 11}]})", 2,
         "tvkctl: speed.json: item 2: \"speed\": must be from 1 to 10 (found 11)\n"},
        {"missing", R"({"items": [{"picture": "none.tvk"}]})", 2,
         "tvkctl: missing.json: item 1: \"picture\": cannot read none.tvk\n"},
        {"table", R"({"items": [{"text": "A", "font": "table.tvk"}]})", 2,
         "tvkctl: table.json: item 1: \"font\": table.tvk: only a BDF font can be sent to a "
         "board (a board sets texts without one in its own glyph table)\n"},
        {"clock", R"({"items": [{"data": "AQ=="}, {"clock": ")" + std::string(65, 'H') + R"("}]})",
         1, "b1: refused: show: item 2: \"clock\": at most 64 characters (item 2, field clock)\n"},
    };
    for (const auto& c : cases) {
        const auto file = dir.Write(std::string(c.name) + ".json", c.show);
        const CtlRun run = Ctl({"show", "b1", file.string()});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(c.exitCode == 1 ? run.output : run.errors, c.said) << c.name;
    }
    // Only the show the board refused went out.
    EXPECT_EQ(Sent("tarvik/b1/show").size(), 1u);
}

// A board too busy for one more alert refuses it with the code busy: tvkctl says the refusal as
// it always did and ends with 4, so that a script knows the same order may come again later.
TEST_F(Fleet, ABoardTooBusyForTheOrderEndsWithFour) {
    // An urgent alert holds b1 while the others wait their turn, as many as may wait.
    ASSERT_EQ(Ctl({"alert", "b1", "UR", "--priority", "3", "--seconds", "3600"}).exitCode, 0);
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(probe.Publish("tarvik/b1/alert", R"({"text": "W"})"));
    CtlRun run;
    EXPECT_TRUE(Eventually([&] {
        run = Ctl({"alert", "b1", "XY"});
        return run.exitCode != 0;
    })) << run.output;
    EXPECT_EQ(run.exitCode, 4) << run.output << run.errors;
    EXPECT_EQ(run.output.rfind("b1: refused: alert: too many alerts wait their turn", 0), 0u)
        << run.output;
    // The other board takes it; the group's only refusal is busy.
    run = Ctl({"alert", "@lobby", "XY"});
    EXPECT_EQ(run.exitCode, 4) << run.output << run.errors;
    EXPECT_NE(run.output.find("b2: alerted\n"), std::string::npos) << run.output;
}

TEST_F(Fleet, AGroupListsEveryBoardItKnowsAndWhichDidNotAnswer) {
    CtlRun run = Ctl({"text", "@lobby", "XY"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "b1: shown\nb2: shown\n");
    EXPECT_TRUE(b1.sim.AwaitFrame(TextFrame("XY")));
    EXPECT_TRUE(b2.sim.AwaitFrame(TextFrame("XY")));

    // A board of the group whose agent is silent: its state is there, no answer comes.
    ASSERT_TRUE(probe.Publish("tarvik/b0/state", R"({"online": true, "groups": ["lobby"]})", true));
    // b0 is known only by the state just published, which tvkctl, started afterwards, must still
    // get from the broker. Boards are listed by id, so the silent b0 stands first, and one missing
    // answer is enough for 3.
    run = Ctl({"--timeout", "1", "pause", "@lobby"});
    EXPECT_EQ(run.exitCode, 3) << run.errors;
    EXPECT_EQ(run.output, "b0: no answer within 1 s\nb1: paused\nb2: paused\n");

    // One board refuses: 1, over the one that did not answer.
    run = Ctl({"--timeout", "1", "show", "@lobby",
               dir.Write("bad.json", R"({"items": [{"clock": ")" + std::string(65, 'H') + R"("}]})")
                   .string()});
    // The state of b0 is still on the broker, so this run meets a silent board as well as a
    // refusal.
    EXPECT_EQ(run.exitCode, 1);

    // A group no board names: nobody to wait for, and nobody answered.
    run = Ctl({"--timeout", "0.5", "pause", "@nobody"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.output,
              "@nobody: no answer within 0.5 s (no board of the group is known by its state)\n");
}

TEST_F(Fleet, NoAnswerAndNoBrokerEndWithThree) {
    // A board named directly needs no known state: it is waited for until the time is up. Its
    // missing answer is written to standard output, while a broker that cannot be reached is
    // reported on standard error.
    CtlRun run = Ctl({"--timeout", "0.5", "text", "ghost", "AB"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.output, "ghost: no answer within 0.5 s\n");

    // Nothing is expected to listen on a free port, so the connection itself fails. The run names
    // its own broker, hence the false.
    const std::string nowhere = "127.0.0.1:" + std::to_string(FreePort());
    run = Ctl({"--broker", nowhere, "--timeout", "0.5", "boards"}, false);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.errors, "tvkctl: no broker took us in at " + nowhere +
                              " (not there, or it refused the login)\n");
}

TEST_F(Fleet, BoardsAreListedForPeopleAndForScripts) {
    CtlRun run = Ctl({"boards"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output,
              "BOARD  ONLINE  ITEM  PORT  CONSOLE\n"
              "b1     yes     -     open  -\n"
              "b2     yes     -     open  -\n");

    run = Ctl({"boards", "--ids"});
    EXPECT_EQ(run.output, "b1\nb2\n");

    run = Ctl({"boards", "--json"});
    const Json list = Json::parse(run.output);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(0).at("id"), "b1");
    EXPECT_EQ(list.at(0).at("online"), true);
    EXPECT_EQ(list.at(0).at("port"), "open");
    EXPECT_EQ(list.at(1).at("groups"), Json::array({"lobby"}));

    // What another client writes as a state cannot reach the terminal as control characters.
    ASSERT_TRUE(probe.Publish("tarvik/evil/state",
                              R"({"online": true, "port": "\u001b[2Jgone", "item": 3})", true));
    run = Ctl({"boards"});
    EXPECT_NE(run.output.find("evil   yes     3     ?[2Jgone"), std::string::npos) << run.output;
}

// Options stand before or after the command and its arguments; a wrong command line ends with
// 2 and the usage, and sends nothing.
TEST_F(Fleet, OptionsStandAnywhereAndAWrongCommandLineSendsNothing) {
    // A config file as tvkd uses it, with a port and a board besides the broker: tvkctl has to
    // accept it and take the broker's address from it.
    const auto config =
        dir.Write("tvkd-b1.conf", "port = COM1\nboard = b1\nbroker = " + BrokerAddress() + "\n");
    // The runs that succeed give the broker before, between or after the other words, or through
    // the file, with the value after a space or an equals sign. Among the wrong ones are an option
    // of another command (--for with pause), times of zero, and a board id with a space in it.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
        {{"--broker", BrokerAddress(), "pause", "b1"}, 0},
        {{"pause", "--broker", BrokerAddress(), "b1"}, 0},
        {{"pause", "b1", "--broker=" + BrokerAddress(), "--timeout=5"}, 0},
        {{"--config", config.string(), "resume", "b1"}, 0},
        {{"resume", "b1", "--config=" + config.string()}, 0},
        {{"pause", "b1", "--no-such-option"}, 2},
        {{"pause", "b1", "--for", "10"}, 2},
        {{"pause"}, 2},
        {{"pause", "b1", "b2"}, 2},
        {{"jump", "b1"}, 2},
        {{"pause", "no spaces"}, 2},
        {{"pause", "@"}, 2},
        {{"text", "b1", "AB", "--for", "10x"}, 2},
        {{"text", "b1", "AB", "--for", "0"}, 2},
        {{"alert", "b1", "AB", "--priority", "high"}, 2},
        {{"pause", "b1", "--timeout", "0"}, 2},
        {{"boards", "--json", "--ids"}, 2},
        {{"watch", "@lobby", "--board"}, 2},
        {{}, 2},
    };
    for (const auto& c : cases) {
        const CtlRun run = Ctl(c.arguments, false);
        std::string shown;
        for (const std::string& argument : c.arguments) shown += argument + " ";
        EXPECT_EQ(run.exitCode, c.exitCode) << shown << run.errors;
        // Standard output stays empty, so a script that reads it does not take the usage text for
        // an answer.
        if (c.exitCode == 2) {
            EXPECT_EQ(run.output, "") << shown;
            EXPECT_NE(run.errors.find("usage: tvkctl "), std::string::npos) << shown;
        }
    }
    // Exactly the five runs that ended with 0 have left an order: three pauses and two resumes.
    EXPECT_EQ(Sent("tarvik/b1/command"),
              (std::vector<std::string>{"pause", "pause", "pause", "resume", "resume"}));
    EXPECT_EQ(Sent("tarvik/b1/text"), std::vector<std::string>{});
}

TEST_F(Fleet, WatchPrintsEachChangeOfStateAndDrawsTheBoard) {
    unsetenv("COLUMNS");  // the board drawn at its full width on a pipe
    ChildProcess states({TVKCTL_PATH, "watch", "b1", "--broker", BrokerAddress()});
    // The watchers have to be up before the orders are sent, or the changes looked for later could
    // pass before they listen. This one is known by its first line, the drawing one by its note on
    // standard error, the group one by its line for b2.
    ASSERT_EQ(states.FirstLine(), "b1: online, nothing shown, port open");
    ChildProcess group({TVKCTL_PATH, "--broker", BrokerAddress(), "watch", "@lobby"});
    ChildProcess drawn({TVKCTL_PATH, "--broker", BrokerAddress(), "watch", "b1", "--board"});
    ASSERT_TRUE(Eventually([&] { return drawn.Errors().find("watching") != std::string::npos; }));
    ASSERT_TRUE(Eventually([&] { return group.Output().find("b2: online") != std::string::npos; }));

    ASSERT_EQ(Ctl({"text", "b1", "AB"}).exitCode, 0);
    ASSERT_EQ(Ctl({"pause", "b1"}).exitCode, 0);
    // The text and the pause are two orders, so this line can appear only once both are in the
    // board's state.
    const std::string paused = "b1: online, item 0 \"AB\", port open, paused\n";
    EXPECT_TRUE(Eventually([&] { return states.Output().find(paused) != std::string::npos; }))
        << states.Output();
    EXPECT_TRUE(Eventually([&] { return group.Output().find(paused) != std::string::npos; }))
        << group.Output();
    const std::string board = tvk::BrailleBoard(TextFrame("AB"));
    EXPECT_TRUE(Eventually([&] { return drawn.Output().find(board) != std::string::npos; }))
        << drawn.Output();

    // A watch runs until it is stopped, so SIGTERM counts as a normal end with 0.
    for (ChildProcess* watch : {&states, &group, &drawn}) {
        watch->Signal(SIGTERM);
        EXPECT_EQ(watch->RunToEnd(5s), 0);
    }
    // The heartbeat's state every 10 s changes nothing worth a line: each line is a change.
    std::istringstream lines(states.Output());
    // Only neighbours are compared: the same line may come back later, after another state in
    // between.
    std::vector<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(seen.empty() || seen.back() != line) << line;
        seen.push_back(line);
    }
}

// The broker's login as tvkd finds it: in the config file, systemd's credentials and, over those,
// the environment; never on the command line.
// A second site's broker bridged to the hub with the README's lines: tvkctl at either site
// orders a board at the other, and a group spread over both, and hears every board answer.
TEST(BridgedSites, TvkctlHearsEveryAnswerAcrossTheBridge) {
    TempDir dir;
    Broker hub;
    const std::string bridge = tvktest::ReadmeBridgeTo(TVK_README, hub.Port());
    ASSERT_NE(bridge.find("connection "), std::string::npos) << "no bridge in the README";
    Broker site(false, FreePort(), bridge);
    Board near(dir, "near", hub.Port(), {"--group", "shop"});
    Board far(dir, "far", site.Port(), {"--group", "shop"});
    // Each site knows both boards by their states, which cross the bridge.
    for (const Broker* broker : {&hub, &site}) {
        Probe probe(broker->Port());
        ASSERT_TRUE(probe.Subscribe("tarvik/+/state"));
        for (const char* id : {"near", "far"}) {
            ASSERT_TRUE(AwaitState(
                probe, id, [](const Json& s) { return s.value("port", "") == "open"; }, 30s))
                << id << " at port " << broker->Port();
        }
    }
    const auto ctlAt = [](const Broker& broker, const std::vector<std::string>& order) {
        std::vector<std::string> command = {TVKCTL_PATH, "--broker",
                                            "127.0.0.1:" + std::to_string(broker.Port())};
        command.insert(command.end(), order.begin(), order.end());
        return RunCtl(command);
    };

    CtlRun run = ctlAt(site, {"text", "near", "AB"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "near: shown\n");
    EXPECT_TRUE(near.sim.AwaitFrame(TextFrame("AB")));

    run = ctlAt(site, {"text", "@shop", "CD"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "far: shown\nnear: shown\n");
    EXPECT_TRUE(near.sim.AwaitFrame(TextFrame("CD")));
    EXPECT_TRUE(far.sim.AwaitFrame(TextFrame("CD")));

    run = ctlAt(hub, {"pause", "far"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "far: paused\n");
}

// The broker's login as tvkd finds it: in the config file, systemd's credentials and, over those,
// the environment; never on the command line.
TEST(BrokerLogin, ComesFromTheConfigFileTheCredentialsAndTheEnvironment) {
    TempDir dir;
    const auto passwords = dir / "passwords";
    // -c makes the file anew and -b takes the password from the command line, so nothing is asked
    // for at a terminal.
    ChildProcess made(
        {"/usr/bin/mosquitto_passwd", "-b", "-c", passwords.string(), "tvk", "s3cret"});
    if (made.RunToEnd(10s) != 0) GTEST_SKIP() << "mosquitto_passwd cannot make a password file";
    // Others may read the file because a broker started as root can go over to another account,
    // which must still be able to open it.
    std::filesystem::permissions(passwords, std::filesystem::perms::owner_read |
                                                std::filesystem::perms::owner_write |
                                                std::filesystem::perms::others_read);
    // Without anonymous access a missing or wrong login keeps tvkctl out, and it ends with 3 just
    // as if no broker were there.
    Broker broker(false, FreePort(),
                  "allow_anonymous false\npassword_file " + passwords.string() + "\n");
    const std::string address = "127.0.0.1:" + std::to_string(broker.Port());
    const auto login = [&](const std::string& user, const std::string& password) {
        return "broker = " + address + "\nbroker-user = " + user +
               "\nbroker-password = " + password + "\n";
    };
    dir.Write("right.conf", login("tvk", "s3cret"));
    dir.Write("wrong.conf", login("tvk", "guess"));
    std::filesystem::create_directory(dir / "credentials");
    // Both files end with a line break that is not part of the login, so it has to be dropped on
    // reading for the credentials to be accepted.
    dir.Write("credentials/broker-user", "tvk\n");
    dir.Write("credentials/broker-password", "s3cret\n");

    // Sources are set against each other so that the exit code tells which one won. With
    // wrong.conf the password from the environment is enough, as the user still comes from the
    // file: the values are taken one by one. In the last case the user nobody from the environment
    // spoils credentials that are right.
    const struct {
        const char* name;
        std::string config;
        std::vector<std::string> environment;
        int exitCode;
    } cases[] = {
        {"none", "", {}, 3},
        {"config file", "right.conf", {}, 0},
        {"wrong password", "wrong.conf", {}, 3},
        {"environment over the file", "wrong.conf", {"TVKD_BROKER_PASSWORD=s3cret"}, 0},
        {"credentials over the file",
         "wrong.conf",
         {"CREDENTIALS_DIRECTORY=" + (dir / "credentials").string()},
         0},
        {"environment over the credentials",
         "",
         {"CREDENTIALS_DIRECTORY=" + (dir / "credentials").string(), "TVKD_BROKER_USER=nobody"},
         3},
    };
    for (const auto& c : cases) {
        std::vector<std::string> command = {TVKCTL_PATH, "--timeout", "2", "boards"};
        if (c.config.empty()) {
            command.insert(command.end(), {"--broker", address});
        } else {
            command.insert(command.end(), {"--config", (dir / c.config).string()});
        }
        tvktest::ChildOptions options;
        options.environment = c.environment;
        ChildProcess ctl(command, options);
        EXPECT_EQ(ctl.RunToEnd(20s), c.exitCode) << c.name << ": " << ctl.Errors();
    }
}

// A fake agent, as any client of the broker can be: it holds states of boards b1 and b2 of group
// "lobby" and answers every order to them, or to the group, with the payloads it is given, in
// their order.
class FakeAgent {
  public:
    explicit FakeAgent(int brokerPort)
        : client_(
              [&] {
                  tvk::net::MqttSettings settings;
                  settings.broker.broker.port = brokerPort;
                  return settings;
              }(),
              {[this] { OnConnected(); },
               [](bool) {},
               [this](const tvk::net::MqttMessage& message) { OnMessage(message); },
               {}}) {}
    ~FakeAgent() { client_.Stop(); }

    // Connected, the states published and the order topics subscribed to.
    bool Start() {
        if (!client_.Start()) return false;
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return ready_; });
    }

    void AnswerWith(std::vector<std::string> answers) {
        std::lock_guard lock(mutex_);
        answers_ = std::move(answers);
    }

  private:
    static constexpr const char* Ready = "fake/ready";

    void OnConnected() {
        for (const char* board : {"b1", "b2"}) {
            client_.Publish(std::string("tarvik/") + board + "/state",
                            R"({"online": true, "groups": ["lobby"]})", 1, true);
        }
        // The broker takes a client's packets in order: once the mark comes back, so have the
        // states, and the orders are heard.
        client_.Subscribe({"tarvik/b1/+", "tarvik/b2/+", "tarvik/group/lobby/+", Ready}, 1);
        client_.Publish(Ready, "", 1, false);
    }

    void OnMessage(const tvk::net::MqttMessage& message) {
        std::vector<std::string> answers;
        {
            std::lock_guard lock(mutex_);
            if (message.topic == Ready) {
                ready_ = true;
                changed_.notify_all();
                return;
            }
            if (message.responseTopic.empty()) return;
            answers = answers_;
        }
        for (const std::string& answer : answers) {
            client_.Answer(message.responseTopic, message.correlationData, answer);
        }
    }

    tvk::net::MqttClient client_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    std::vector<std::string> answers_;
};

class HostileAgent : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(fake.Start()); }

    CtlRun Ctl(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {TVKCTL_PATH, "--broker",
                                            "127.0.0.1:" + std::to_string(broker.Port())};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess ctl(command);
        const auto exitCode = ctl.RunToEnd(30s);
        return {exitCode, ctl.Output(), ctl.Errors()};
    }

    // Mosquitto drops what is beyond 1000 messages queued for a client: a storm of answers must
    // reach tvkctl whole, its last one too.
    Broker broker{false, FreePort(), "max_queued_messages 20000\n"};
    FakeAgent fake{broker.Port()};
};

// What tvkctl prints of an answer has no control characters and is cut short, and only the
// boards asked are told of.
TEST_F(HostileAgent, AnswersArePrintedWithoutControlsCutShortAndOnlyForTheBoardsAsked) {
    const std::string escapes = "\x1b]0;owned\x07\x1b[31mred\x1b[2K";
    const std::string huge(5 * 1024 * 1024, 'E');
    std::vector<std::string> storm;
    for (int i = 0; i < 8000; ++i)
        storm.push_back(Json{{"ok", true}, {"board", "x" + std::to_string(i)}}.dump());
    storm.push_back(R"({"ok": true, "board": "b1"})");
    const struct {
        const char* name;
        std::vector<std::string> answers;
        int exitCode;
        std::string said;
    } cases[] = {
        {"escapes in the error and the field",
         {Json{{"ok", false}, {"board", "b1"}, {"error", escapes}, {"field", escapes}}.dump()},
         1,
         "b1: refused: ?]0;owned??[31mred?[2K (field ?]0;owned??[31mred?[2K)\n"},
        {"escapes as the board",
         {Json{{"ok", false}, {"board", "b1" + escapes}, {"error", "x"}}.dump()},
         3,
         "b1: no answer within 1 s\n"},
        {"an error of 5 MB",
         {Json{{"ok", false}, {"board", "b1"}, {"error", huge}}.dump()},
         1,
         "b1: refused: " + std::string(400, 'E') + "\u2026\n"},
        {"a storm of boards that are not there", storm, 0, "b1: shown\n"},
        {"a second answer",
         {R"({"ok": true, "board": "b1"})", R"({"ok": false, "board": "b1", "error": "no"})"},
         0,
         "b1: shown\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.AnswerWith(c.answers);
        const CtlRun run = Ctl({"--timeout", "1", "text", "b1", "AB"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
        EXPECT_EQ(run.output, c.said);
    }
}

// A group where one board refuses and another takes the order has been refused, whichever
// answers first.
TEST_F(HostileAgent, OneRefusalOfAGroupEndsWithOneInEitherOrder) {
    const std::string refused = R"({"ok": false, "board": "b1", "error": "no"})";
    const std::string took = R"({"ok": true, "board": "b2"})";
    for (const auto& answers : {std::vector{refused, took}, std::vector{took, refused}}) {
        SCOPED_TRACE(answers.front());
        fake.AnswerWith(answers);
        const CtlRun run = Ctl({"pause", "@lobby"});
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_EQ(run.output, "b1: refused: no\nb2: paused\n");
    }
}

// Only a group whose every refusal is busy ends with 4: any other refusal beside ends with 1.
TEST_F(HostileAgent, BusyAloneEndsWithFour) {
    const std::string busy =
        R"({"ok": false, "board": "b1", "error": "too many wait", "code": "busy"})";
    const std::string busyToo =
        R"({"ok": false, "board": "b2", "error": "too many wait", "code": "busy"})";
    const std::string refused = R"({"ok": false, "board": "b2", "error": "no", "code": "range"})";
    const struct {
        std::vector<std::string> answers;
        int exitCode;
    } cases[] = {{{busy, busyToo}, 4}, {{busy, refused}, 1}, {{refused, busy}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers.back());
        fake.AnswerWith(c.answers);
        const CtlRun run = Ctl({"pause", "@lobby"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
        EXPECT_NE(run.output.find("b1: refused: too many wait\n"), std::string::npos) << run.output;
    }
}

// A config file or a credential that is no small regular file, for tvkd and tvkctl alike: refused
// at once saying what it is, exit 2. Each program runs with its address space bounded, so that a
// reader that took /dev/zero whole would fail at once instead of filling the machine.
TEST(SettingsFiles, SpecialFilesAreRefusedAtOnceSayingWhatTheyAre) {
    namespace fs = std::filesystem;
    TempDir dir;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    const auto large = dir.Write("large", std::string(64 * 1024 + 1, '#'));
    fs::create_symlink("/dev/zero", dir / "zero");
    const struct {
        const char* name;
        fs::path file;
        std::string says;
    } files[] = {
        {"/dev/zero", "/dev/zero", "a device, not a regular file"},
        {"a FIFO", fifo, "a FIFO, not a regular file"},
        {"a folder", dir / "folder", "Is a directory"},
        {"a file too large", large, "larger than 65536 bytes, the most it may hold"},
        {"a link to /dev/zero", dir / "zero", "a device, not a regular file"},
    };
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of address space for its shadow: a program built with
    // it cannot start under a bound of 1 GiB, so there the bound is the test's time alone.
    const std::vector<std::string> bounded = {"/usr/bin/prlimit", "--"};
#else
    const std::vector<std::string> bounded = {"/usr/bin/prlimit", "--as=1073741824", "--"};
#endif
    if (!fs::exists(bounded.front())) GTEST_SKIP() << "needs prlimit to bound the programs' memory";

    int number = 0;
    for (const auto& f : files) {
        // A credential: a folder of a link to the file, named as the program reads it.
        const auto credential = [&](const char* name) {
            const fs::path folder = dir / ("credentials" + std::to_string(++number));
            fs::create_directory(folder);
            fs::create_symlink(f.file, folder / name);
            return folder;
        };
        const fs::path token = credential("http-token");
        const fs::path password = credential("broker-password");
        const struct {
            const char* use;
            std::vector<std::string> command;
            std::vector<std::string> environment;
            fs::path named;  // what the message names
        } runs[] = {
            {"tvkd's config", {TVKD_PATH, "--config", f.file.string()}, {}, f.file},
            {"tvkd's http-token",
             {TVKD_PATH, "--port", "COM1", "--board", "b1", "--state-dir",
              (dir / "state").string()},
             {"CREDENTIALS_DIRECTORY=" + token.string()},
             token / "http-token"},
            {"tvkctl's config", {TVKCTL_PATH, "--config", f.file.string(), "boards"}, {}, f.file},
            {"tvkctl's broker-password",
             {TVKCTL_PATH, "--broker", "127.0.0.1:1", "boards"},
             {"CREDENTIALS_DIRECTORY=" + password.string()},
             password / "broker-password"},
        };
        for (const auto& run : runs) {
            SCOPED_TRACE(std::string(run.use) + " as " + f.name);
            std::vector<std::string> command = bounded;
            command.insert(command.end(), run.command.begin(), run.command.end());
            tvktest::ChildOptions options;
            options.environment = run.environment;
            ChildProcess program(command, options);
            EXPECT_EQ(program.RunToEnd(10s), 2) << program.Errors();
            EXPECT_NE(program.Errors().find(run.named.string() + ": cannot read the "),
                      std::string::npos)
                << program.Errors();
            EXPECT_NE(program.Errors().find(f.says), std::string::npos) << program.Errors();
        }
    }
}

TEST_F(Fleet, BashCompletesCommandsAndBoardIds) {
    const std::string script = TVKCTL_COMPLETION;
    // With -n bash only parses the script, so a syntax error shows here with its message and not
    // as an empty completion below.
    ChildProcess check({"/bin/bash", "-n", script});
    ASSERT_EQ(check.RunToEnd(10s), 0) << check.Errors();

    // Does what bash does on the Tab key: sets the words and the index of the one being completed,
    // calls the script's function and prints the replies one per line. The index counts from 0
    // with the program itself, so "pa" is word 1.
    const auto complete = [&](const std::string& words, int word) {
        ChildProcess bash({"/bin/bash", "-c",
                           "source " + script + "; COMP_WORDS=(" + words +
                               "); COMP_CWORD=" + std::to_string(word) +
                               "; _tvkctl; printf '%s\\n' \"${COMPREPLY[@]}\""});
        EXPECT_EQ(bash.RunToEnd(10s), 0) << bash.Errors();
        return bash.Output();
    };
    const std::string ctl = TVKCTL_PATH;
    EXPECT_EQ(complete(ctl + " pa", 1), "pause\n");
    EXPECT_EQ(complete(ctl + " boards --j", 2), "--json\n");
    // The two quotes keep an empty word in the array as word 4, after the program, --broker, its
    // address and pause. The ids come from the broker named in the words, so the option has to be
    // understood in both spellings.
    EXPECT_EQ(complete(ctl + " --broker " + BrokerAddress() + " pause ''", 4), "b1\nb2\n");
    EXPECT_EQ(complete(ctl + " text --broker=" + BrokerAddress() + " b", 3), "b1\nb2\n");
}

}  // namespace
}  // namespace agenttest
