// tvkd as it runs on a board: a real broker, the real agent, the display simulator for a board.
// Orders go in over MQTT; what the board shows is read from the simulator's frame log.

#include <fstream>

#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

class AgentOverMqtt : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(probe.Connected());
        ASSERT_TRUE(probe.Subscribe("tarvik/+/state"));
    }

    void StartBoard() {
        board.emplace(dir, "b1", broker.Port());
        ASSERT_TRUE(AwaitState(probe, "b1",
                               [](const Json& s) { return s.value("port", Json()) == "open"; }));
    }

    bool Order(const std::string& kind, std::string_view payload) {
        return probe.Publish(board->Topic(kind), payload);
    }

    TempDir dir;
    Broker broker;
    Probe probe{broker.Port()};
    std::optional<Board> board;
};

// The board's port opens while the first connection is still being made, and its state wants
// out at once: published then, it went out ahead of the CONNECT, and the broker dropped the
// connection as a protocol error.
TEST_F(AgentOverMqtt, TheFirstConnectionIsTakenAsItIs) {
    StartBoard();
    ASSERT_TRUE(Order("text", "AB"));
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("AB")));
    const std::string said = board->agent->Errors();
    EXPECT_NE(said.find("connected to the broker"), std::string::npos) << said;
    EXPECT_EQ(said.find("lost the broker"), std::string::npos) << said;
}

TEST_F(AgentOverMqtt, TextStandsAtTheLeft) {
    StartBoard();
    ASSERT_TRUE(Order("text", "AB"));
    EXPECT_TRUE(board->sim.AwaitFrame(TextFrame("AB")));
}

TEST_F(AgentOverMqtt, ShowWithAnInlinePicturePlaysItsItemsInTurn) {
    StartBoard();
    // "/4H/" is the picture FF 81 FF; centred it stands at column (180 - 3) / 2 = 88.
    ASSERT_TRUE(Order("show", R"({"items": [
        {"data": "/4H/", "align": "center", "seconds": 0.5},
        {"text": "AB", "align": "right", "seconds": 0.5}]})"));
    const auto picture = board->sim.AwaitFrame(FrameWith({0xFF, 0x81, 0xFF}, 88));
    ASSERT_TRUE(picture);
    const auto text = board->sim.AwaitFrame(TextFrame("AB", 168), *picture);
    ASSERT_TRUE(text);
    EXPECT_TRUE(board->sim.AwaitFrame(FrameWith({0xFF, 0x81, 0xFF}, 88), *text));
}

TEST_F(AgentOverMqtt, AlertInterruptsTheShowWhichThenGoesOnWhereItWas) {
    StartBoard();
    ASSERT_TRUE(Order("show", PictureShow({"AQ==", "Ag=="}, 30)));
    const auto before = board->sim.AwaitFrame(First);
    ASSERT_TRUE(before);
    ASSERT_TRUE(Order("alert", R"({"data": "Aw==", "seconds": 1})"));
    const auto alert = board->sim.AwaitFrame(Third, *before);
    ASSERT_TRUE(alert);
    // The state says it as the README does.
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) {
        return s.value("item", Json()) == "alert" && s.value("alert", Json()) == true &&
               s.value("live", Json()) == false;
    }));
    // Back to the first item, not the second: its 30 seconds are far from over.
    const auto after = board->sim.AwaitFrame(First, *alert);
    ASSERT_TRUE(after);
    const auto frames = board->sim.Frames();
    for (std::size_t i = *after; i < frames.size(); ++i) EXPECT_NE(frames[i], Second);
    EXPECT_TRUE(AwaitState(probe, "b1", [](const Json& s) {
        return s.value("item", Json()) == 0 && s.value("alert", Json()) == false;
    }));
}

TEST_F(AgentOverMqtt, CommandsPauseClearResumeAndSkip) {
    StartBoard();
    ASSERT_TRUE(Order("show", PictureShow({"AQ==", "Ag=="})));
    auto at = board->sim.AwaitFrame(First);
    ASSERT_TRUE(at);

    struct Step {
        const char* command;
        std::optional<DisplayFrame> shows;  // the frame that must come after it
        std::function<bool(const Json&)> state;
    };
    const Step steps[] = {
        {"next", Second, [](const Json& s) { return s.value("item", Json()) == 1; }},
        {"pause", std::nullopt, [](const Json& s) { return s.value("paused", Json()) == true; }},
        {"clear", DisplayFrame{}, [](const Json& s) { return s.value("cleared", Json()) == true; }},
        {"resume", Second,
         [](const Json& s) {
             return s.value("paused", Json()) == false && s.value("cleared", Json()) == false;
         }},
        {"next", First, [](const Json& s) { return s.value("item", Json()) == 0; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        const std::size_t from = board->sim.Count();
        ASSERT_TRUE(Order("command", step.command));
        EXPECT_TRUE(AwaitState(probe, "b1", step.state));
        if (step.shows) {
            EXPECT_TRUE(board->sim.AwaitFrame(*step.shows, from));
        }
    }
}

TEST_F(AgentOverMqtt, PausedBoardHoldsItsFrame) {
    StartBoard();
    ASSERT_TRUE(Order("show", R"({"items": [{"data": "/4H/", "effect": "scroll"}]})"));
    ASSERT_TRUE(board->sim.AwaitFrame(FrameWith({0xFF, 0x81, 0xFF}, 170)));
    ASSERT_TRUE(Order("command", "pause"));
    ASSERT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("paused", Json()) == true; }));
    std::this_thread::sleep_for(300ms);  // a frame may have been on its way
    const std::size_t from = board->sim.Count();
    EXPECT_TRUE(board->sim.Holds(board->sim.Frames().back(), from));
}

TEST_F(AgentOverMqtt, GroupOrdersReachEveryBoardOfTheGroup) {
    Board one(dir, "b1", broker.Port(), {"--group", "hall"});
    Board two(dir, "b2", broker.Port(), {"--group", "hall", "--group", "door"});
    Board other(dir, "b3", broker.Port(), {"--group", "door"});
    for (const char* id : {"b1", "b2", "b3"}) {
        ASSERT_TRUE(
            AwaitState(probe, id, [](const Json& s) { return s.value("port", Json()) == "open"; }));
    }
    ASSERT_TRUE(probe.Publish("tarvik/group/hall/text", "AB"));
    EXPECT_TRUE(one.sim.AwaitFrame(TextFrame("AB")));
    EXPECT_TRUE(two.sim.AwaitFrame(TextFrame("AB")));
    ASSERT_TRUE(probe.Publish("tarvik/group/door/text", "CD"));
    EXPECT_TRUE(two.sim.AwaitFrame(TextFrame("CD")));
    EXPECT_TRUE(other.sim.AwaitFrame(TextFrame("CD")));
    for (const DisplayFrame& frame : one.sim.Frames()) EXPECT_NE(frame, TextFrame("CD"));
}

TEST_F(AgentOverMqtt, RetainedShowReachesABoardThatComesOnlineLater) {
    ASSERT_TRUE(probe.Publish("tarvik/b1/show", PictureShow({"Aw=="}), true));
    StartBoard();
    EXPECT_TRUE(board->sim.AwaitFrame(Third));
}

TEST_F(AgentOverMqtt, StateIsRetainedAndTheLastWillSaysOffline) {
    StartBoard();
    ASSERT_TRUE(Order("text", "AB"));
    ASSERT_TRUE(board->sim.AwaitFrame(TextFrame("AB")));
    ASSERT_TRUE(AwaitState(probe, "b1", [](const Json& s) { return s.value("frames", 0) > 0; }));
    const Json state = LatestState(probe, "b1");
    EXPECT_EQ(state.at("online"), true);
    EXPECT_EQ(state.at("board"), "b1");
    EXPECT_EQ(state.at("port"), "open");
    EXPECT_EQ(state.at("item"), 0);
    EXPECT_EQ(state.at("paused"), false);
    EXPECT_TRUE(state.at("error").is_null());
    EXPECT_FALSE(state.contains("console"));  // no HTTP console was asked for

    // A client that comes later gets the retained state.
    Probe late(broker.Port());
    ASSERT_TRUE(late.Subscribe("tarvik/b1/state"));
    EXPECT_TRUE(
        AwaitState(late, "b1", [](const Json& s) { return s.value("online", Json()) == true; }));

    board->agent->Stop(SIGKILL);
    EXPECT_TRUE(
        AwaitState(probe, "b1", [](const Json& s) { return s.value("online", Json()) == false; }));
    Probe after(broker.Port());
    ASSERT_TRUE(after.Subscribe("tarvik/b1/state"));
    EXPECT_TRUE(AwaitState(after, "b1", [](const Json& s) {
        return s == Json{{"online", false}};
    }));
}

TEST_F(AgentOverMqtt, RestartResumesTheKeptShow) {
    StartBoard();
    ASSERT_TRUE(Order("show", PictureShow({"Ag=="})));
    ASSERT_TRUE(board->sim.AwaitFrame(Second));
    // The show goes to the disk while its first frame is on the line, from a thread that gives
    // way to everything else: on a busy machine it may come after the frame.
    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(board->state / "show.json"); }));
    board->agent->Stop(SIGKILL);  // as a crash or a power cut would
    const std::size_t from = board->sim.Count();

    // The order was not retained: the show can only come from the state folder.
    board->agent.emplace("b1", board->sim.Port(), broker.Port(), board->state);
    EXPECT_TRUE(board->sim.AwaitFrame(Second, from));
}

// The promise a kept show makes, on a line at 14400 baud: once the board has the first whole
// frame of a new show, a crash brings back that show, never the one before, even when the order
// asked for no answer and the crash comes at once.
TEST_F(AgentOverMqtt, ACrashOnceTheBoardHasTheNewShowNeverBringsBackTheOldOne) {
    StartBoard();
    for (const char* text : {"T1", "T2", "T3", "T4", "T5"}) {
        const std::size_t ordered = board->sim.Count();
        ASSERT_TRUE(Order("text", text));
        ASSERT_TRUE(board->sim.AwaitFrame(TextFrame(text), ordered)) << text;
        board->agent->Stop(SIGKILL);
        const std::size_t from = board->sim.Count();
        board->agent.emplace("b1", board->sim.Port(), broker.Port(), board->state);
        const auto shown = board->sim.AwaitFrame(TextFrame(text), from);
        ASSERT_TRUE(shown) << text << " did not come back";
        const auto frames = board->sim.Frames();
        for (std::size_t i = from; i < *shown; ++i) EXPECT_EQ(frames[i], DisplayFrame{}) << text;
    }
}

struct Refusal {
    const char* name;
    const char* kind;
    std::string payload;
    const char* says;  // in state.error
};

TEST_F(AgentOverMqtt, BadOrdersAreRefusedAndTheShowGoesOn) {
    StartBoard();
    ASSERT_TRUE(Order("show", PictureShow({"AQ=="})));
    ASSERT_TRUE(board->sim.AwaitFrame(First));

    const std::string tooWide(1'000'001 / 3 * 4 + 4, 'A');  // 1,000,002 columns
    const Refusal refusals[] = {
        {"not JSON", "show", "{\"items\": [", "not valid JSON"},
        {"wrong field", "show", R"({"items": [{"data": "AQ==", "effect": "zoom"}]})", "\"effect\""},
        {"a picture file", "show", R"({"items": [{"picture": "/etc/passwd"}]})", "\"picture\""},
        {"a font file", "show", R"({"items": [{"text": "A", "font": "/etc/passwd"}]})", "\"font\""},
        {"too wide a picture", "show", R"({"items": [{"data": ")" + tooWide + "\"}]}",
         "at most 1000000 columns"},
        {"alert not JSON", "alert", "{", "alert: not valid JSON"},
        {"alert naming a file", "alert", R"({"picture": "x.tvk"})", "\"picture\""},
        {"unknown command", "command", "reboot", "\"command\""},
        {"text not UTF-8", "text", "\xff\xfe", "not UTF-8"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        ASSERT_TRUE(Order(refusal.kind, refusal.payload));
        EXPECT_TRUE(AwaitState(probe, "b1", [&](const Json& s) {
            return s.value("error", Json()).is_string() &&
                   s.value("error", Json()).get<std::string>().find(refusal.says) !=
                       std::string::npos;
        })) << LatestState(probe, "b1").dump();
        // Something accepted in between clears the error, so each refusal shows anew.
        ASSERT_TRUE(Order("command", "resume"));
        ASSERT_TRUE(AwaitState(probe, "b1",
                               [](const Json& s) { return s.value("error", Json()).is_null(); }));
    }
    EXPECT_TRUE(board->sim.Holds(First, board->sim.Count()));
    // The kept show is still the good one.
    EXPECT_EQ(TempDir::Read(board->state / "show.json"), PictureShow({"AQ=="}));
}

}  // namespace
}  // namespace agenttest
