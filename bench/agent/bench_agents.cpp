// Agents driving as many display simulators through one Mosquitto broker on this machine (20, or
// the number given; `bench_agents 100` for a hundred boards): how long a group `text` takes from
// its publishing to the first byte and to the whole new frame on each board (p50, p99), the CPU
// time the agents take with every board still and with every board running a line, and the
// frame rate a running line keeps. Prints the figures.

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

// How many bytes a simulator has read from its line: it reads a byte as soon as the wire has
// carried it, so the file grows when a frame's first byte arrives.
std::uintmax_t BytesRead(const std::filesystem::path& record) {
    std::error_code error;
    const auto size = std::filesystem::file_size(record, error);
    return error ? 0 : size;
}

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
    std::vector<std::filesystem::path> records;
    for (int i = 0; i < Boards; ++i) {
        const auto log = dir / ("sim" + std::to_string(i) + ".log");
        records.push_back(dir / ("sim" + std::to_string(i) + ".bytes"));
        sims.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{TVKSIM_PATH, "--headless", "--log", log.string(), "--record",
                                     records.back().string()}));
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
    std::this_thread::sleep_for(std::chrono::seconds(2 + Boards / 20));  // all connected

    std::vector<double> latencies;
    std::vector<double> firstBytes;
    int missed = 0;
    for (int round = 0; round < Rounds; ++round) {
        for (LogTail& log : logs) log.NewLines();
        std::vector<std::uintmax_t> bytesBefore;
        for (const auto& record : records) bytesBefore.push_back(BytesRead(record));
        std::vector<bool> started(Boards, false);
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
                if (!started[i] && BytesRead(records[i]) != bytesBefore[i]) {
                    started[i] = true;
                    firstBytes.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                }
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

    // The agents' CPU time over a window, as seconds per minute for all of them; the frame
    // rate of the slowest and fastest board over its first RateWindow.
    struct Load {
        double cpuSecondsPerMinute = 0;
        double lowestRate = 1e9;
        double highestRate = 0;
    };
    auto measure = [&] {
        Load load;
        for (LogTail& log : logs) log.NewLines();
        std::vector<long long> cpuBefore;
        for (auto& agent : agents) cpuBefore.push_back(CpuTicks(agent->Pid()));
        std::this_thread::sleep_for(RateWindow);
        for (LogTail& log : logs) {
            const double rate = static_cast<double>(log.NewLines().size()) /
                                std::chrono::duration<double>(RateWindow).count();
            load.lowestRate = std::min(load.lowestRate, rate);
            load.highestRate = std::max(load.highestRate, rate);
        }
        std::this_thread::sleep_for(CpuWindow - RateWindow);
        long long ticks = 0;
        for (std::size_t i = 0; i < agents.size(); ++i) {
            ticks += CpuTicks(agents[i]->Pid()) - cpuBefore[i];
        }
        load.cpuSecondsPerMinute = static_cast<double>(ticks) / sysconf(_SC_CLK_TCK) *
                                   (60.0 / std::chrono::duration<double>(CpuWindow).count());
        return load;
    };
    const Load still = measure();  // every board shows the last text
    const std::string running = R"({"items": [{"text": "Running line", "effect": "scroll"}]})";
    mosquitto_publish(publisher, nullptr, "tarvik/group/all/show", static_cast<int>(running.size()),
                      running.data(), 1, false);
    std::this_thread::sleep_for(1s);
    const Load moving = measure();

    std::printf("%d agents, %d simulators, one broker; %d group texts\n", Boards, Boards, Rounds);
    if (!firstBytes.empty()) {
        std::printf(
            "group text to the first byte of the new frame on the line: p50 %.0f ms, p99 %.0f ms "
            "(goal p99 under 30 ms on a resting line)\n",
            Percentile(firstBytes, 0.5), Percentile(firstBytes, 0.99));
    }
    if (!latencies.empty()) {
        std::printf(
            "group text to the whole frame on the simulator (a 14400-baud line): p50 %.0f ms, "
            "p99 %.0f ms, max %.0f ms (%zu frames, %d missed; goal p99 under 155 ms)\n",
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
    std::printf(
        "every board still: agents' CPU time %.2f s per minute in all, %.4f s per board "
        "(goal under 0.05 s); frames a second per board %.2f to %.2f\n",
        still.cpuSecondsPerMinute, still.cpuSecondsPerMinute / Boards, still.lowestRate,
        still.highestRate);
    std::printf(
        "every board running a line: agents' CPU time %.2f s per minute in all, %.4f s per "
        "board; frames a second per board %.2f to %.2f (the line allows 8.0)\n",
        moving.cpuSecondsPerMinute, moving.cpuSecondsPerMinute / Boards, moving.lowestRate,
        moving.highestRate);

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
