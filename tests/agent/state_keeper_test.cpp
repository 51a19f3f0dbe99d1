// The agent's state folder written on a thread of its own: in order, a waiting show replaced by
// a newer one, a show nobody waits for settling first while one somebody waits for goes at once,
// failures told, and nothing waiting lost when the keeper stops.

#include "tvkagent/state_keeper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tvktest/held_disk.h"
#include "tvktest/kept_files.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tvktest::HeldDisk;
using tvktest::HeldSync;
using tvktest::Kept;
using tvktest::TempDir;
using Waited = tvk::agent::StateKeeper::Waited;

// What the agent gives a show nobody waits for, near enough.
constexpr auto Settling = 60ms;

int FailingSync(int) {
    errno = EIO;
    return -1;
}

class StateKeeperTest : public ::testing::Test {
  protected:
    void SetUp() override { tvktest::heldDisk = &held; }
    void TearDown() override { tvktest::heldDisk = nullptr; }

    HeldDisk held;
    TempDir dir;
    // What the keeper told: the shows written, and the failures.
    std::vector<std::string> written;
    std::vector<std::string> failures;
    std::mutex toldMutex;
    tvk::agent::StateKeeper::Written tell = [this](const std::string& show,
                                                   const tvk::agent::StoreResult& kept) {
        std::lock_guard lock(toldMutex);
        written.push_back(show);
        if (!kept) failures.push_back(kept.Message());
    };
};

TEST_F(StateKeeperTest, AShowWaitingBehindASlowDiskGivesWayToANewerOne) {
    tvk::agent::StateKeeper keeper(tvk::agent::ShowStore(dir.path(), HeldSync), tell, Settling);
    const auto first = keeper.KeepShow("first");
    held.AwaitWaiting();  // "first" is being written
    // Whoever waits for "second" hears once "third" is written.
    std::atomic<int> thens{0};
    const auto second =
        keeper.KeepShow("second", Waited::Yes, [&](const tvk::agent::StoreResult& kept) {
            EXPECT_TRUE(kept);
            EXPECT_EQ(Kept(tvk::agent::ShowStore(dir.path()).Load()), "third");
            ++thens;
        });
    const auto third =
        keeper.KeepShow("third", Waited::No, [&](const tvk::agent::StoreResult&) { ++thens; });
    keeper.KeepNote("retained.json", "{}");
    held.Release();
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_TRUE(third.get());
    keeper.Stop();
    EXPECT_EQ(Kept(keeper.Store().Load()), "third");
    EXPECT_EQ(Kept(keeper.Store().LoadNote("retained.json")), "{}");
    // A file and its folder each for "first", "third" and the note: "second" was never written.
    EXPECT_EQ(held.flushes, 6);
    EXPECT_EQ(written, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(thens, 2);
    EXPECT_TRUE(failures.empty());
}

TEST_F(StateKeeperTest, AShowNobodyWaitsForSettlesAndABurstIsWrittenOnce) {
    held.Release();
    tvk::agent::StateKeeper keeper(tvk::agent::ShowStore(dir.path(), HeldSync), tell, Settling);
    const auto start = tvk::agent::StateKeeper::Clock::now();
    static_cast<void>(keeper.KeepShow("first"));
    static_cast<void>(keeper.KeepShow("second"));
    keeper.KeepNote("retained.json", "{}");
    const auto last = keeper.KeepShow("last");
    EXPECT_EQ(Kept(keeper.Store().Load()), std::nullopt);
    EXPECT_TRUE(last.get());
    EXPECT_GE(tvk::agent::StateKeeper::Clock::now() - start, Settling);
    EXPECT_EQ(Kept(keeper.Store().Load()), "last");
    keeper.Stop();
    EXPECT_EQ(Kept(keeper.Store().LoadNote("retained.json")), "{}");
    // The last show and the note, each a file and its folder.
    EXPECT_EQ(held.flushes, 4);
    EXPECT_EQ(written, (std::vector<std::string>{"last"}));
}

TEST_F(StateKeeperTest, AShowSomebodyWaitsForIsWrittenAtOnceWithWhatSettles) {
    held.Release();
    tvk::agent::StateKeeper keeper(tvk::agent::ShowStore(dir.path(), HeldSync), tell, 1h);
    const auto settling = keeper.KeepShow("settling");
    keeper.KeepNote("retained.json", "{}");
    const auto asked = keeper.KeepShow("asked", Waited::Yes);
    ASSERT_EQ(asked.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(asked.get());
    EXPECT_TRUE(settling.get());  // the same save
    EXPECT_EQ(Kept(keeper.Store().Load()), "asked");
    keeper.Stop();
    EXPECT_EQ(Kept(keeper.Store().LoadNote("retained.json")), "{}");
}

// A board whose frame waits for the show hurries it: written at once on the caller's thread,
// the note left to settle after it.
TEST_F(StateKeeperTest, AHurriedShowIsWrittenAtOnceAndItsNoteAfterIt) {
    held.Release();
    tvk::agent::StateKeeper keeper(tvk::agent::ShowStore(dir.path(), HeldSync), tell, 1h);
    const auto settling = keeper.KeepShow("settling");
    keeper.KeepNote("retained.json", "{}");
    keeper.Hurry();
    ASSERT_EQ(settling.wait_for(0s), std::future_status::ready);
    EXPECT_TRUE(settling.get());
    EXPECT_EQ(Kept(keeper.Store().Load()), "settling");
    EXPECT_EQ(Kept(keeper.Store().LoadNote("retained.json")), std::nullopt);
    keeper.Hurry();  // nothing waits
    keeper.Stop();
    EXPECT_EQ(Kept(keeper.Store().LoadNote("retained.json")), "{}");
    EXPECT_EQ(written, (std::vector<std::string>{"settling"}));
}

TEST_F(StateKeeperTest, WhatSettlesIsWrittenAtOnceWhenTheKeeperStops) {
    held.Release();
    tvk::agent::StateKeeper keeper(tvk::agent::ShowStore(dir.path(), HeldSync), tell, 1h);
    static_cast<void>(keeper.KeepShow("settling"));
    keeper.KeepNote("retained.json", "{}");
    keeper.Stop();
    EXPECT_EQ(Kept(tvk::agent::ShowStore(dir.path()).Load()), "settling");
    EXPECT_EQ(Kept(tvk::agent::ShowStore(dir.path()).LoadNote("retained.json")), "{}");
}

TEST_F(StateKeeperTest, WhatWaitsIsWrittenBeforeTheKeeperEnds) {
    tvk::agent::StateKeeper keeper(tvk::agent::ShowStore(dir.path(), HeldSync), tell, Settling);
    static_cast<void>(keeper.KeepShow("first"));
    held.AwaitWaiting();
    static_cast<void>(keeper.KeepShow("last"));
    std::thread stopper([&] { keeper.Stop(); });
    held.Release();
    stopper.join();
    EXPECT_EQ(Kept(tvk::agent::ShowStore(dir.path()).Load()), "last");
    // Once stopped, a show is written at once, on the caller's thread.
    EXPECT_TRUE(keeper.KeepShow("after").get());
    EXPECT_EQ(Kept(tvk::agent::ShowStore(dir.path()).Load()), "after");
}

TEST_F(StateKeeperTest, AShowThatCannotBeKeptIsToldAndTheOldOneStays) {
    ASSERT_TRUE(tvk::agent::ShowStore(dir.path()).Save("old"));
    tvk::agent::StateKeeper keeper(tvk::agent::ShowStore(dir.path(), FailingSync), tell, Settling);
    const tvk::agent::StoreResult kept = keeper.KeepShow("new").get();
    ASSERT_FALSE(kept);
    const std::string expected = "the show plays but cannot be kept in " +
                                 (dir.path() / "show.json").string() + ": " + std::strerror(EIO);
    EXPECT_EQ(kept.Message(), expected);
    keeper.Stop();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], expected);
    EXPECT_EQ(Kept(tvk::agent::ShowStore(dir.path()).Load()), "old");
}

}  // namespace
