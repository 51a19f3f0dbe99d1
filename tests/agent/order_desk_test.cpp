// The order desk on its own, with a sign that has no board and a state folder on a disk that
// holds its flushes: which of the orders that wait is taken, and what each sender is told.

#include "tvkagent/order_desk.h"

#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tvktest/agent_rig.h"
#include "tvktest/held_disk.h"
#include "tvktest/kept_files.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using agenttest::Eventually;
using Json = nlohmann::json;
using tvktest::HeldDisk;
using tvktest::HeldSync;
using tvktest::Kept;
using tvktest::TempDir;

class OrderDeskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tvktest::heldDisk = &held;
        desk.OnAnswer(
            [this](const tvk::agent::PostedOrder& order, const tvk::net::OrderAnswer& answer) {
                std::lock_guard lock(mutex);
                answers[order.correlationData] = tvk::net::ToJson(answer);
            });
    }
    void TearDown() override {
        held.Release();
        desk.Stop();
        tvktest::heldDisk = nullptr;
    }

    // A show posted over MQTT, asking for an answer told apart by `name`.
    static tvk::agent::PostedOrder Posted(const std::string& name) {
        return {tvk::net::OrderKind::Text, name, "tarvik/b1/text", false, "answers/me", name};
    }
    std::optional<Json> AnswerTo(const std::string& name) {
        std::lock_guard lock(mutex);
        const auto found = answers.find(name);
        return found == answers.end() ? std::nullopt : std::optional(found->second);
    }

    HeldDisk held;
    TempDir dir;
    tvk::agent::OrderReader reader{TVK_FONTS_DIR "/chartable.tvk"};
    tvk::agent::Sign sign{"", {}, {}};
    tvk::agent::OrderDesk desk{reader, tvk::agent::ShowStore(dir.path(), HeldSync), sign};
    std::mutex mutex;
    std::map<std::string, Json> answers;
};

TEST_F(OrderDeskTest, OfTwoShowsWaitingBehindASlowDiskTheLaterIsTakenAndTheEarlierTold) {
    // An HTTP order waits for the disk, and the desk with it.
    std::thread console([this] { ASSERT_TRUE(desk.Take(tvk::net::OrderKind::Text, "HTTP")); });
    held.AwaitWaiting();
    desk.Post(Posted("FIRST"));
    EXPECT_TRUE(Eventually([this] { return desk.OrdersWaiting() == 0; }));  // in hand
    desk.Post(Posted("EARLIER"));
    desk.Post(Posted("LATER"));
    EXPECT_EQ(desk.OrdersWaiting(), 1u);
    EXPECT_TRUE(Eventually([this] { return AnswerTo("EARLIER").has_value(); }));
    EXPECT_EQ(AnswerTo("EARLIER"), (Json{{"ok", false},
                                         {"error", "a newer order came before this one was shown"},
                                         {"code", "other"}}));

    held.Release();
    console.join();
    ASSERT_TRUE(Eventually([this] { return AnswerTo("LATER").has_value(); }));
    EXPECT_EQ(AnswerTo("FIRST"), (Json{{"ok", true}, {"kept", true}}));
    EXPECT_EQ(AnswerTo("LATER"), (Json{{"ok", true}, {"kept", true}}));
    EXPECT_NE(desk.CurrentShow().find("\"LATER\""), std::string::npos) << desk.CurrentShow();
    const auto kept = Kept(tvk::agent::ShowStore(dir.path()).Load());
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->find("\"LATER\""), std::string::npos) << *kept;
}

// Alerts wait to be read as they came, a few megabytes of them at most: an old one gives way.
TEST_F(OrderDeskTest, AlertsWaitingToBeReadAreBoundedInBytesAndTheOldestGivesWay) {
    std::thread console([this] { ASSERT_TRUE(desk.Take(tvk::net::OrderKind::Text, "HTTP")); });
    held.AwaitWaiting();
    desk.Post(Posted("FIRST"));
    EXPECT_TRUE(Eventually([this] { return desk.OrdersWaiting() == 0; }));  // in hand
    // Six of them, with the JSON around their pictures, are all that may wait.
    const std::string picture(tvk::agent::OrderDesk::MaxWaitingBytes / 6 - 20, 'A');
    for (const char* name : {"A1", "A2", "A3", "A4", "A5", "A6", "A7"}) {
        desk.Post({tvk::net::OrderKind::Alert, R"({"data": ")" + picture + R"("})",
                   "tarvik/b1/alert", false, "answers/me", name});
    }
    EXPECT_EQ(desk.OrdersWaiting(), 6u);
    EXPECT_EQ(AnswerTo("A1"),
              (Json{{"ok", false}, {"error", "too many orders were waiting"}, {"code", "busy"}}));
    EXPECT_EQ(AnswerTo("A2"), std::nullopt);
    held.Release();
    console.join();
    EXPECT_TRUE(Eventually([this] { return AnswerTo("A7").has_value(); }));
}

// Whatever the desk tells is published on the network: the sign's status when its error
// changes, an order's answer. A publisher may need the desk itself (the MQTT link asks it for its
// show on every connection), so nothing is told while the desk's lock is held. The publisher here
// asks the desk from another thread, as a network thread would, and notes when it cannot.
class OrderDeskTelling : public ::testing::Test {
  protected:
    void SetUp() override {
        desk.OnAnswer(
            [this](const tvk::agent::PostedOrder&, const tvk::net::OrderAnswer&) { Publish(); });
        deskToAsk = &desk;
    }
    void TearDown() override {
        deskToAsk = nullptr;
        desk.Stop();
        for (std::thread& asker : askers) asker.join();
    }

    // Counts what it told once it has looked at the desk's lock.
    void Publish() {
        tvk::agent::OrderDesk* asked = deskToAsk.load();
        if (!asked) return;
        // The asker gets the lock once the desk lets it go, after this has given up waiting.
        auto answered = std::make_shared<std::promise<void>>();
        std::future<void> show = answered->get_future();
        {
            std::lock_guard lock(askersMutex);
            askers.emplace_back([asked, answered] {
                static_cast<void>(asked->CurrentShow());
                answered->set_value();
            });
        }
        if (show.wait_for(2s) != std::future_status::ready) ++toldUnderLock;
        ++told;
    }

    // An order that is refused sets the sign's error; the next order taken clears it.
    void SetAnError() {
        ASSERT_FALSE(desk.Take(tvk::net::OrderKind::Command, "sing"));
        told = 0;
    }

    std::atomic<tvk::agent::OrderDesk*> deskToAsk{nullptr};
    std::atomic<int> told{0};
    std::atomic<int> toldUnderLock{0};
    std::mutex askersMutex;
    std::vector<std::thread> askers;
    TempDir dir;
    tvk::agent::OrderReader reader{TVK_FONTS_DIR "/chartable.tvk"};
    tvk::agent::Sign sign{"", {}, {{}, [this] { Publish(); }, {}}};
    tvk::agent::OrderDesk desk{reader, tvk::agent::ShowStore(dir.path()), sign};
};

TEST_F(OrderDeskTelling, AShowTakenOverHttpClearsTheErrorOutsideTheLock) {
    SetAnError();
    ASSERT_TRUE(desk.Take(tvk::net::OrderKind::Text, "HTTP"));
    EXPECT_EQ(sign.Status().error, "");
    EXPECT_GE(told.load(), 1);
    EXPECT_EQ(toldUnderLock.load(), 0);
}

TEST_F(OrderDeskTelling, ACommandTakenOverHttpClearsTheErrorOutsideTheLock) {
    SetAnError();
    ASSERT_TRUE(desk.Take(tvk::net::OrderKind::Command, "pause"));
    EXPECT_GE(told.load(), 1);
    EXPECT_EQ(toldUnderLock.load(), 0);
}

TEST_F(OrderDeskTelling, APostedCommandIsAnsweredOutsideTheLock) {
    desk.Post(
        {tvk::net::OrderKind::Command, "pause", "tarvik/b1/command", false, "answers/me", "c"});
    ASSERT_TRUE(Eventually([this] { return told.load() >= 1; }));
    EXPECT_EQ(toldUnderLock.load(), 0);
}

TEST_F(OrderDeskTelling, AnAlertTheSignHasNoRoomForIsRefusedOutsideTheLock) {
    // The sign is not started: its alerts wait, and the one past the most is refused.
    for (std::size_t i = 0; i < tvk::agent::Sign::MaxWaitingAlerts; ++i) {
        ASSERT_TRUE(desk.Take(tvk::net::OrderKind::Alert, R"({"text": "A"})"));
    }
    told = 0;
    const tvk::agent::OrderOutcome refused =
        desk.Take(tvk::net::OrderKind::Alert, R"({"text": "A"})");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.ErrorKind(), tvk::agent::OrderError::Busy);
    EXPECT_GE(told.load(), 1);
    EXPECT_EQ(toldUnderLock.load(), 0);
}

// A disk that takes this long for each flush (a show takes two: its file and its folder).
constexpr auto SlowFlush = 150ms;

int SlowSync(int fd) {
    std::this_thread::sleep_for(SlowFlush);
    return fsync(fd);
}

// A kept show is what a crash brings back: once the board has the first whole frame of a new
// show, the new show is the kept one, however slow the disk, for an order nobody waits for too.
TEST(OrderDeskOnALine, TheBoardHasANewShowsFirstWholeFrameOnlyOnceItIsKept) {
    TempDir dir;
    // A board that waits long enough in the middle of a frame for this slow disk.
    agenttest::Simulator board(dir, "board", std::nullopt, {"--gap", "2000"});
    ASSERT_TRUE(board.Started());
    const tvk::agent::ShowStore store(dir / "state", SlowSync);
    ASSERT_TRUE(tvk::agent::ShowStore(dir / "state").Save(agenttest::PictureShow({"AQ=="})));
    const tvk::agent::OrderReader reader(TVK_FONTS_DIR "/chartable.tvk");
    tvk::agent::Sign sign(board.Port(), {}, {});
    tvk::agent::OrderDesk desk(reader, store, sign);
    sign.Start();

    const std::string show = agenttest::PictureShow({"Ag=="});
    desk.Post({tvk::net::OrderKind::Show, show, "tarvik/b1/show", false, "", ""});
    const auto arrived = board.AwaitFrame(agenttest::Second);
    const auto kept = Kept(tvk::agent::ShowStore(dir / "state").Load());
    EXPECT_TRUE(arrived);
    EXPECT_EQ(kept, show) << "the board has the new show, the state folder the old one";
    desk.Stop();
    sign.Stop();
}

}  // namespace
