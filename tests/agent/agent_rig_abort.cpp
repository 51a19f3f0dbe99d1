// Starts what an agent test starts (a broker, a simulator and tvkd on it), writes their process
// ids on one line, and aborts as a test stopped by a sanitizer does, without a destructor run.
// agent_rig_test.cpp checks that nothing it started outlives it.

#include <cstdio>
#include <cstdlib>

#include "tvktest/agent_rig.h"

int main() {
    agenttest::BoardOnItsBroker rig;
    if (!rig.Ready()) return 1;
    std::printf("%d %d %d\n", static_cast<int>(rig.broker.Pid()),
                static_cast<int>(rig.board.sim.Pid()), static_cast<int>(rig.board.agent->Pid()));
    std::fflush(stdout);
    std::abort();
}
