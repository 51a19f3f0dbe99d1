// The rig itself: what a test starts ends with it, however the test ends.

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tvktest/agent_rig.h"

namespace agenttest {
namespace {

// Whether process `pid` has ended: gone, or a zombie that no one has reaped yet.
bool Ended(pid_t pid) {
    if (kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto state = line.rfind(") ");
    return state == std::string::npos || line.compare(state + 2, 1, "Z") == 0;
}

TEST(AgentRig, WhatATestStartedEndsWhenTheTestAborts) {
    ChildProcess test({AGENT_RIG_ABORT_PATH});
    std::istringstream line(test.FirstLine(30s));
    const auto status = test.Wait(30s);
    std::vector<pid_t> started;
    for (pid_t pid; line >> pid;) started.push_back(pid);
    ASSERT_EQ(started.size(), 3u) << test.Errors();
    ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT) << test.Errors();

    for (const pid_t pid : started) {
        EXPECT_TRUE(Eventually([pid] { return Ended(pid); }, 5s)) << "process " << pid;
    }
    // So that a failing run leaves nothing behind.
    for (const pid_t pid : started) {
        if (!Ended(pid)) kill(pid, SIGKILL);
    }
}

}  // namespace
}  // namespace agenttest
