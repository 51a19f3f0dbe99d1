// One agent flooded with alerts that must wait: an urgent alert holds the board while 400 alerts
// with pictures of a million columns (1.3 MB of JSON each) come over MQTT, as fast as the broker
// takes them, and then 400 more over HTTP. Prints the agent's resident memory (whole process:
// VmRSS and its peak VmHWM from /proc) before and after each flood, and how the HTTP alerts were
// answered. The agent must stay under 64 MB.

#include <httplib.h>
#include <mosquitto.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "tvktest/broker.h"
#include "tvktest/child_process.h"
#include "tvktest/loopback.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tvktest::ChildProcess;
using tvktest::FreePort;
using tvktest::TempDir;

constexpr int Alerts = 400;

// A line of /proc/PID/status, in kB ("VmHWM", "VmRSS"); -1 when it cannot be read.
long StatusKilobytes(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key + ":")) return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

void PrintMemory(pid_t agent, const char* when) {
    std::printf("%-40s VmRSS %6.1f MB, VmHWM (peak) %6.1f MB\n", when,
                static_cast<double>(StatusKilobytes(agent, "VmRSS")) / 1024,
                static_cast<double>(StatusKilobytes(agent, "VmHWM")) / 1024);
}

// Looks every 20 ms until `check` holds or `patience` is over.
template <typename Check>
bool WaitFor(Check check, std::chrono::milliseconds patience = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!check()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string Alert(const std::string& data, int priority, int seconds) {
    return R"({"data":")" + data + R"(","priority":)" + std::to_string(priority) +
           R"(,"seconds":)" + std::to_string(seconds) + "}";
}

}  // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TempDir dir;
    const tvktest::Broker broker(false, FreePort(), "max_queued_messages 10000\n");
    if (!broker.Started()) return 1;
    const int brokerPort = broker.Port();
    const int httpPort = FreePort();
    ChildProcess sim({TVKSIM_PATH, "--headless"});
    const std::string pty = sim.FirstLine();
    ChildProcess agent({TVKD_PATH, "--board", "b1", "--port", pty, "--broker",
                        "127.0.0.1:" + std::to_string(brokerPort), "--state-dir",
                        (dir / "state").string(), "--font", TVK_FONTS_DIR "/chartable.tvk",
                        "--http", "127.0.0.1:" + std::to_string(httpPort)});
    if (!WaitFor([&] { return tvktest::Listening(httpPort); })) return 1;
    PrintMemory(agent.Pid(), "started:");

    httplib::Client http("127.0.0.1", httpPort);
    http.set_read_timeout(30s);
    // The urgent alert holds the board for ten minutes: everything after it waits.
    const auto urgent = http.Post("/api/alert", Alert("Aw==", 3, 600), "application/json");
    if (!urgent || urgent->status != 200) return 1;

    const std::string picture(4 * 333'333, 'A');  // 999,999 dark columns
    const std::string alert = Alert(picture, 2, 5);
    mosquitto_lib_init();
    mosquitto* publisher = mosquitto_new(nullptr, true, nullptr);
    if (mosquitto_connect(publisher, "127.0.0.1", brokerPort, 30) != MOSQ_ERR_SUCCESS) return 1;
    mosquitto_loop_start(publisher);
    for (int i = 0; i < Alerts; ++i) {
        mosquitto_publish(publisher, nullptr, "tarvik/b1/alert", static_cast<int>(alert.size()),
                          alert.data(), 1, false);
    }
    // A command after the alerts is taken after them: once the board is paused, all are read.
    mosquitto_publish(publisher, nullptr, "tarvik/b1/command", 5, "pause", 1, false);
    const bool paused = WaitFor(
        [&] {
            const auto state = http.Get("/api/state");
            return state && state->body.find(R"("paused":true)") != std::string::npos;
        },
        120s);
    std::printf("%d alerts over MQTT %s\n", Alerts, paused ? "read" : "NOT all read in 120 s");
    PrintMemory(agent.Pid(), "after the MQTT flood:");

    std::map<int, int> statuses;
    for (int i = 0; i < Alerts; ++i) {
        const auto answer = http.Post("/api/alert", alert, "application/json");
        ++statuses[answer ? answer->status : 0];
    }
    std::printf("%d alerts over HTTP answered:", Alerts);
    for (const auto& [status, count] : statuses) std::printf(" %d x %d", count, status);
    std::printf("\n");
    PrintMemory(agent.Pid(), "after the HTTP flood:");
    const long peak = StatusKilobytes(agent.Pid(), "VmHWM");
    std::printf("peak %s the 64 MB goal\n", peak >= 0 && peak < 64 * 1024 ? "within" : "BEYOND");

    mosquitto_disconnect(publisher);
    mosquitto_loop_stop(publisher, false);
    mosquitto_destroy(publisher);
    mosquitto_lib_cleanup();
    return 0;
}
