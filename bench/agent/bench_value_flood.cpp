// One agent whose show takes two values from one topic, one the payload itself and one by a JSON
// pointer, while that topic is flooded with 3,000 messages of 1 MB each at QoS 0 (or the number
// given: `bench_value_flood 500`), as fast as the broker takes them. Prints how long the flood
// took to publish, how long until the agent's state showed the last message's value, and the
// agent's whole-process memory: its resident peak (VmHWM) before the flood and after it, and
// what it holds (VmRSS) once the flood is over.

#include <mosquitto.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "tvktest/broker.h"
#include "tvktest/child_process.h"
#include "tvktest/loopback.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int DefaultMessages = 3000;
constexpr std::size_t MessageBytes = 1 << 20;
// Messages handed to the library and not yet written to the broker: the publisher's own
// memory stays small.
constexpr int MostOutstanding = 16;

// A line of /proc/PID/status ("VmHWM:    12345 kB") in megabytes; -1 when not found.
double StatusMegabytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) return std::atof(line.c_str() + field.size() + 1) / 1024;
    }
    return -1;
}

// The publisher's side: what the agent's state says, and how many messages are still unsent.
struct Watch {
    std::mutex mutex;
    std::string state;
    std::atomic<int> outstanding{0};
};

bool WaitFor(Watch& watch, const std::string& wanted, std::chrono::seconds patience) {
    const auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
        {
            std::lock_guard lock(watch.mutex);
            if (watch.state.find(wanted) != std::string::npos) return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : DefaultMessages;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tvktest::TempDir dir;
    tvktest::Broker broker;
    if (!broker.Started()) return 1;
    const int port = broker.Port();

    tvktest::ChildProcess sim({TVKSIM_PATH, "--headless"});
    const std::string pty = sim.FirstLine();
    tvktest::ChildProcess agent({TVKD_PATH, "--board", "flood", "--port", pty, "--broker",
                                 "127.0.0.1:" + std::to_string(port), "--state-dir",
                                 (dir / "state").string(), "--font",
                                 TVK_FONTS_DIR "/chartable.tvk"});

    Watch watch;
    mosquitto_lib_init();
    mosquitto* client = mosquitto_new(nullptr, true, &watch);
    mosquitto_message_callback_set(client, [](mosquitto*, void* data, const mosquitto_message* m) {
        auto& watch = *static_cast<Watch*>(data);
        std::lock_guard lock(watch.mutex);
        watch.state.assign(static_cast<const char*>(m->payload),
                           static_cast<std::size_t>(m->payloadlen));
    });
    mosquitto_publish_callback_set(
        client, [](mosquitto*, void* data, int) { --static_cast<Watch*>(data)->outstanding; });
    if (mosquitto_connect(client, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) return 1;
    mosquitto_subscribe(client, nullptr, "tarvik/flood/state", 0);
    mosquitto_loop_start(client);

    const std::string show =
        R"({"values": {"raw": {"mqtt": "x/flood"}, "t": {"mqtt": "x/flood", "pointer": "/t"}},
            "items": [{"text": "{raw} {t}"}]})";
    if (!WaitFor(watch, R"("port":"open")", 30s)) {
        std::fprintf(stderr, "the agent never came\n%s\n", agent.Errors().c_str());
        return 1;
    }
    mosquitto_publish(client, nullptr, "tarvik/flood/show", static_cast<int>(show.size()),
                      show.data(), 1, false);
    if (!WaitFor(watch, R"("t":{"age":null)", 30s)) {
        std::fprintf(stderr, "the agent never took the show\n%s\n", agent.Errors().c_str());
        return 1;
    }
    const double peakBefore = StatusMegabytes(agent.Pid(), "VmHWM");

    const auto start = Clock::now();
    for (int i = 0; i < messages; ++i) {
        std::string payload = R"({"t": )" + std::to_string(i) + R"(, "pad": ")";
        payload.resize(MessageBytes - 2, 'x');
        payload += "\"}";
        while (watch.outstanding >= MostOutstanding) std::this_thread::sleep_for(100us);
        ++watch.outstanding;
        mosquitto_publish(client, nullptr, "x/flood", static_cast<int>(payload.size()),
                          payload.data(), 0, false);
    }
    while (watch.outstanding > 0) std::this_thread::sleep_for(1ms);
    const double published = std::chrono::duration<double>(Clock::now() - start).count();
    const std::string last = R"({"t": "last"})";
    mosquitto_publish(client, nullptr, "x/flood", static_cast<int>(last.size()), last.data(), 0,
                      false);
    const bool shown = WaitFor(watch, R"("text":"last")", 300s);
    const double taken = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("messages on the value topic: %d of %zu bytes, QoS 0\n", messages, MessageBytes);
    std::printf("published in: %.1f s (%.0f MB/s)\n", published,
                static_cast<double>(messages) * MessageBytes / 1e6 / published);
    std::printf("the last value in the agent's state after: %s%.1f s\n", shown ? "" : "never, ",
                taken);
    std::printf("tvkd peak resident memory (VmHWM) before the flood: %.1f MB\n", peakBefore);
    std::printf("tvkd peak resident memory (VmHWM) with the flood: %.1f MB\n",
                StatusMegabytes(agent.Pid(), "VmHWM"));
    std::printf("tvkd resident memory (VmRSS) after it: %.1f MB\n",
                StatusMegabytes(agent.Pid(), "VmRSS"));

    mosquitto_disconnect(client);
    mosquitto_loop_stop(client, false);
    mosquitto_destroy(client);
    mosquitto_lib_cleanup();
    agent.Signal(SIGTERM);
    agent.Wait(10s);
    sim.Signal(SIGTERM);
    sim.Wait(5s);
    broker.Stop();
    return shown ? 0 : 1;
}
