// The signal catcher every program without windows takes its signals through: a signal sent to
// the process is kept for the program to look at, wakes a rest, and ends a wait for the end.

#include <gtest/gtest.h>

#ifndef _WIN32

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "tvk/signals.h"

namespace {

using namespace std::chrono_literals;

// The signal mask as it was before the test, given back once any signal the test sent and the
// catcher left is taken, so that a failing test fails instead of ending the test program.
class SignalCatcherTest : public testing::Test {
  protected:
    void SetUp() override { pthread_sigmask(SIG_SETMASK, nullptr, &before_); }
    void TearDown() override {
        sigset_t sent;
        sigemptyset(&sent);
        for (const int signal : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&sent, signal);
        const timespec now{0, 0};
        while (sigtimedwait(&sent, nullptr, &now) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }

    static void Send(int signal) { kill(getpid(), signal); }

  private:
    sigset_t before_{};
};

TEST_F(SignalCatcherTest, KeepsEachSignalForTheProgramToLookAt) {
    tvk::SignalCatcher signals({SIGHUP, SIGWINCH});
    EXPECT_FALSE(signals.EndAsked());
    EXPECT_FALSE(signals.Came(SIGHUP));

    Send(SIGHUP);
    EXPECT_FALSE(signals.Came(SIGWINCH));
    EXPECT_TRUE(signals.Came(SIGHUP));
    EXPECT_FALSE(signals.Came(SIGHUP)) << "a signal is told once";
    EXPECT_FALSE(signals.EndAsked());

    Send(SIGTERM);
    EXPECT_TRUE(signals.EndAsked());
    EXPECT_TRUE(signals.EndAsked()) << "an end asked for stays asked";
    Send(SIGINT);
    EXPECT_TRUE(signals.EndAsked());
    EXPECT_FALSE(signals.Came(0)) << "the signal a system lacks never comes";
}

TEST_F(SignalCatcherTest, ASignalEndsARest) {
    tvk::SignalCatcher signals({SIGHUP});
    std::thread sender([] { Send(SIGHUP); });
    // An hour's rest: only the signal can end it before the test's time runs out.
    signals.Rest(1h);
    sender.join();
    EXPECT_TRUE(signals.Came(SIGHUP));
}

TEST_F(SignalCatcherTest, TheEndAskedFromAnotherThreadEndsTheWait) {
    tvk::SignalCatcher signals;
    std::thread asker([] { tvk::AskToEnd(); });
    signals.WaitForEnd();
    asker.join();
    EXPECT_TRUE(signals.EndAsked());
}

}  // namespace

#endif
