// 20 agents driving 20 display simulators through one Mosquitto broker on this machine: how long
// a group `text` takes from its publishing to the new frame on each simulator (p50, p99), the
// frame rate each board keeps, and the CPU time the agents take. Prints the figures.

#include <mosquitto.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tvk/files.h"
#include "tvktest/child_process.h"
#include "tvktest/loopback.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tvktest::ChildProcess;
using tvktest::FreePort;
using tvktest::TempDir;

constexpr int Rounds = 20;
constexpr auto RateWindow = 10s;
constexpr auto CpuWindow = 20s;

// The hex form of the frame that shows ASCII `text` at column 0, as tvksim logs it.
std::string TextFrameHex(const tvk::GlyphTable& glyphs, const std::string& text) {
    std::vector<unsigned char> frame(tvk::FrameColumns, 0);
    std::size_t column = 0;
    for (const char c : text) {
        for (std::size_t i = 0; i < tvk::GlyphColumns; ++i) {
            frame[column++] = glyphs[(static_cast<unsigned char>(c) - 1) * tvk::GlyphColumns + i];
        }
    }
    std::string hex;
    char digits[3];
    for (const unsigned char byte : frame) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}

// Reads a simulator's log as it grows.
class LogTail {
  public:
    explicit LogTail(std::filesystem::path path) : path_(std::move(path)) {}

    // The new whole lines since the last call.
    std::vector<std::string> NewLines() {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset_));
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof()) break;  // a line still being written
            offset_ += line.size() + 1;
            lines.push_back(line);
        }
        return lines;
    }

  private:
    std::filesystem::path path_;
    std::size_t offset_ = 0;
};

long long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    // After the name: state is field 0, utime 11, stime 12.
    return std::stoll(fields.at(11)) + std::stoll(fields.at(12));
}

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

}  // namespace

int main(int argc, char** argv) {
    // The number of boards may be given (to compare with one board alone); 20 by default.
    const int Boards = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TempDir dir;
    tvk::GlyphTable glyphs{};
    if (!tvk::LoadGlyphTable(glyphs, TVK_FONTS_DIR "/chartable.tvk")) return 1;

    const int port = FreePort();
    const auto config =
        dir.Write("mosquitto.conf", "allow_anonymous true\nlistener " + std::to_string(port) +
                                        " 127.0.0.1\nuser " + getpwuid(geteuid())->pw_name + "\n");
    ChildProcess broker({"/usr/sbin/mosquitto", "-c", config.string()});
    std::this_thread::sleep_for(500ms);

    std::vector<std::unique_ptr<ChildProcess>> sims;
    std::vector<std::unique_ptr<ChildProcess>> agents;
    std::vector<LogTail> logs;
    for (int i = 0; i < Boards; ++i) {
        const auto log = dir / ("sim" + std::to_string(i) + ".log");
        sims.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{TVKSIM_PATH, "--headless", "--log", log.string()}));
        const std::string pty = sims.back()->FirstLine();
        agents.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
            TVKD_PATH, "--board", "b" + std::to_string(i), "--group", "all", "--port", pty,
            "--broker", "127.0.0.1:" + std::to_string(port), "--state-dir",
            (dir / ("state" + std::to_string(i))).string(), "--font",
            TVK_FONTS_DIR "/chartable.tvk"}));
        logs.emplace_back(log);
    }

    // The agents' `frame` topic says when each agent has sent a frame: the latency without the
    // simulator's own reading of the line.
    struct Watch {
        std::mutex mutex;
        std::string wanted;
        Clock::time_point start;
        std::vector<bool> seen;
        std::vector<double> latencies;
    } watch;
    watch.seen.assign(Boards, true);
    mosquitto_lib_init();
    mosquitto* publisher = mosquitto_new(nullptr, true, &watch);
    mosquitto_message_callback_set(
        publisher, [](mosquitto*, void* data, const mosquitto_message* message) {
            auto& watch = *static_cast<Watch*>(data);
            const std::string topic = message->topic;  // tarvik/bN/frame
            const int board = std::atoi(topic.c_str() + 8);
            std::string hex;
            char digits[3];
            for (int i = 0; i < message->payloadlen; ++i) {
                std::snprintf(digits, sizeof digits, "%02x",
                              static_cast<const unsigned char*>(message->payload)[i]);
                hex += digits;
            }
            std::lock_guard lock(watch.mutex);
            if (board < 0 || board >= static_cast<int>(watch.seen.size()) || watch.seen[board] ||
                hex != watch.wanted) {
                return;
            }
            watch.seen[board] = true;
            watch.latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - watch.start).count());
        });
    if (mosquitto_connect(publisher, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) return 1;
    mosquitto_subscribe(publisher, nullptr, "tarvik/+/frame", 0);
    mosquitto_loop_start(publisher);
    std::this_thread::sleep_for(2s);  // every agent connected and subscribed

    std::vector<double> latencies;
    int missed = 0;
    for (int round = 0; round < Rounds; ++round) {
        for (LogTail& log : logs) log.NewLines();
        const std::string text = "R" + std::to_string(round);
        const std::string wanted = TextFrameHex(glyphs, text);
        const auto start = Clock::now();
        {
            std::lock_guard lock(watch.mutex);
            watch.wanted = wanted;
            watch.start = start;
            watch.seen.assign(Boards, false);
        }
        mosquitto_publish(publisher, nullptr, "tarvik/group/all/text",
                          static_cast<int>(text.size()), text.data(), 1, false);
        std::vector<bool> seen(Boards, false);
        int left = Boards;
        while (left > 0 && Clock::now() - start < 5s) {
            for (int i = 0; i < Boards; ++i) {
                if (seen[i]) continue;
                for (const std::string& line : logs[i].NewLines()) {
                    if (line.substr(line.find(' ') + 1) != wanted) continue;
                    seen[i] = true;
                    --left;
                    latencies.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    break;
                }
            }
            std::this_thread::sleep_for(2ms);
        }
        missed += left;
        std::this_thread::sleep_for(300ms);
    }

    // Frame rate: frames logged by each simulator over a window.
    for (LogTail& log : logs) log.NewLines();
    std::vector<long long> cpuBefore;
    for (auto& agent : agents) cpuBefore.push_back(CpuTicks(agent->Pid()));
    std::this_thread::sleep_for(RateWindow);
    double lowest = 1e9, highest = 0;
    for (LogTail& log : logs) {
        const double rate = static_cast<double>(log.NewLines().size()) /
                            std::chrono::duration<double>(RateWindow).count();
        lowest = std::min(lowest, rate);
        highest = std::max(highest, rate);
    }
    std::this_thread::sleep_for(CpuWindow - RateWindow);
    long long ticks = 0;
    for (std::size_t i = 0; i < agents.size(); ++i) {
        ticks += CpuTicks(agents[i]->Pid()) - cpuBefore[i];
    }
    const double cpuSecondsPerMinute = static_cast<double>(ticks) / sysconf(_SC_CLK_TCK) *
                                       (60.0 / std::chrono::duration<double>(CpuWindow).count());

    std::printf("%d agents, %d simulators, one broker; %d group texts\n", Boards, Boards, Rounds);
    if (!latencies.empty()) {
        std::printf(
            "group text to frame on the simulator: p50 %.0f ms, p99 %.0f ms, max %.0f ms "
            "(%zu frames, %d missed; goal p99 under 250 ms)\n",
            Percentile(latencies, 0.5), Percentile(latencies, 0.99),
            *std::max_element(latencies.begin(), latencies.end()), latencies.size(), missed);
    }
    {
        std::lock_guard lock(watch.mutex);
        if (!watch.latencies.empty()) {
            std::printf("group text to the frame sent by the agent: p50 %.0f ms, p99 %.0f ms\n",
                        Percentile(watch.latencies, 0.5), Percentile(watch.latencies, 0.99));
        }
    }
    std::printf("frames a second per board: %.2f to %.2f (the line allows 8.0)\n", lowest, highest);
    std::printf("agents' CPU time: %.2f s per minute in all, %.3f s per agent\n",
                cpuSecondsPerMinute, cpuSecondsPerMinute / Boards);

    mosquitto_disconnect(publisher);
    mosquitto_loop_stop(publisher, false);
    mosquitto_destroy(publisher);
    for (auto& agent : agents) agent->Signal(SIGTERM);
    for (auto& agent : agents) agent->Wait(10s);
    for (auto& sim : sims) sim->Signal(SIGTERM);
    for (auto& sim : sims) sim->Wait(10s);
    broker.Signal(SIGTERM);
    broker.Wait(10s);
    return missed == 0 ? 0 : 1;
}
