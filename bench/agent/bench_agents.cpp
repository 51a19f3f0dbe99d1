// Agents driving as many display simulators through one Mosquitto broker on this machine (20, or
// the number given; `bench_agents 100` for a hundred boards, `bench_agents 100 60` for sixty group
// texts in place of twenty): how long a group `text` takes from its publishing to the first byte
// and to the whole new frame on each board (p50, p99), the CPU time the agents take with every
// board still and with every board running a line, and the frame rate a running line keeps.
// Each figure is printed with what it measures.
// Prints the figures. Arrivals are timed from inotify events as the simulators write their record
// and log files, not by looking at the files over and over, by a watcher at real-time priority
// where the system allows it.

#include <fcntl.h>
#include <mosquitto.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tvk/detail/file_descriptor.h"
#include "tvk/files.h"
#include "tvktest/broker.h"
#include "tvktest/child_process.h"
#include "tvktest/loopback.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tvk::detail::FileDescriptor;
using tvktest::ChildProcess;
using tvktest::FreePort;
using tvktest::TempDir;

constexpr int DefaultRounds = 20;
constexpr auto CpuWindow = 20s;

// How many bytes a simulator has read from its line: it reads once the wire has carried 14 bytes
// (a UART's trigger level), so the file grows 14 byte times after a frame's first byte arrives.
std::uintmax_t BytesRead(const FileDescriptor& record) {
    struct stat status {};
    return fstat(record.Get(), &status) == 0 ? static_cast<std::uintmax_t>(status.st_size) : 0;
}

// The frame that shows ASCII `text` at column 0.
std::string TextFrame(const tvk::GlyphTable& glyphs, const std::string& text) {
    std::string frame(tvk::FrameColumns, '\0');
    std::size_t column = 0;
    for (const char c : text) {
        for (std::size_t i = 0; i < tvk::GlyphColumns; ++i) {
            frame[column++] = static_cast<char>(
                glyphs[(static_cast<unsigned char>(c) - 1) * tvk::GlyphColumns + i]);
        }
    }
    return frame;
}

// A frame's hex form, as tvksim logs it.
std::string Hex(const std::string& frame) {
    std::string hex;
    char digits[3];
    for (const char byte : frame) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
        hex += digits;
    }
    return hex;
}

// The measuring thread at a real-time priority while it is held, where the system allows it: a
// change is then read, and timed, when the kernel reports it, not when two busy cores next give
// the measuring its turn. The agents, simulators and broker keep their own priorities.
class MeasuringPriority {
  public:
    MeasuringPriority() {
        pthread_getschedparam(pthread_self(), &policy_, &param_);
        const sched_param measuring{sched_get_priority_min(SCHED_FIFO)};
        raised_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &measuring) == 0;
    }
    ~MeasuringPriority() {
        if (raised_) pthread_setschedparam(pthread_self(), policy_, &param_);
    }
    MeasuringPriority(const MeasuringPriority&) = delete;
    MeasuringPriority& operator=(const MeasuringPriority&) = delete;

    bool Raised() const { return raised_; }

  private:
    int policy_ = SCHED_OTHER;
    sched_param param_{};
    bool raised_ = false;
};

// Reads a simulator's log as it grows.
class LogTail {
  public:
    explicit LogTail(const std::filesystem::path& path)
        : file_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

    // The new whole lines since the last call.
    std::vector<std::string> NewLines() {
        char chunk[65536];
        ssize_t got;
        while ((got = pread(file_.Get(), chunk, sizeof chunk, offset_)) > 0) {
            offset_ += got;
            pending_.append(chunk, static_cast<std::size_t>(got));
        }
        std::vector<std::string> lines;
        std::size_t begin = 0;
        for (std::size_t end; (end = pending_.find('\n', begin)) != std::string::npos;) {
            lines.push_back(pending_.substr(begin, end - begin));
            begin = end + 1;
        }
        pending_.erase(0, begin);  // a line still being written
        return lines;
    }

  private:
    FileDescriptor file_;
    off_t offset_ = 0;
    std::string pending_;
};

// The files that have been written to, as the kernel reports it.
class FileWatch {
  public:
    FileWatch() : inotify_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {}

    enum class Times { Every, Once };

    // A number that names the file in Changes; -1 when it cannot be watched. A file watched
    // once is reported at its next change only (watched again, it gets a new number), so that a
    // line's every read does not wake the measuring.
    int Add(const std::filesystem::path& path, Times times = Times::Every) {
        return inotify_add_watch(inotify_.Get(), path.c_str(),
                                 IN_MODIFY | (times == Times::Once ? IN_ONESHOT : 0u));
    }

    struct Changes {
        Clock::time_point at;  // when they were read
        std::vector<int> files;
        bool overflowed = false;  // some were lost: any file may have changed
    };

    // The changes reported up to `deadline`, waiting for one if there is none yet; none when the
    // deadline passes first.
    std::optional<Changes> Next(Clock::time_point deadline) {
        alignas(inotify_event) char buffer[65536];
        ssize_t got;
        while ((got = read(inotify_.Get(), buffer, sizeof buffer)) < 0) {
            if (errno != EAGAIN && errno != EINTR) return std::nullopt;
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (wait.count() <= 0) return std::nullopt;
            pollfd ready{inotify_.Get(), POLLIN, 0};
            poll(&ready, 1, static_cast<int>(wait.count()));
        }
        Changes changes{Clock::now(), {}, false};
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW) changes.overflowed = true;
            if (event->mask & IN_MODIFY) changes.files.push_back(event->wd);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        return changes;
    }

    // Forgets the changes reported so far.
    void Drop() {
        while (Next(Clock::now())) {
        }
    }

    void Close() { inotify_.Reset(); }

  private:
    FileDescriptor inotify_;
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

// How often the process has gone to sleep and been woken, all its threads together (their
// voluntary context switches): what an idle agent costs a machine beside its CPU time.
long long WakeUps(pid_t pid) {
    long long wakeUps = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "status");
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("voluntary_ctxt_switches:"))
                wakeUps += std::stoll(line.substr(24));
        }
    }
    return wakeUps;
}

// Frames a second from a simulator's log lines over a window: from the time stamps of the first
// and the last frame, so that the figure is not rounded to whole frames of the window.
double FrameRate(const std::vector<std::string>& lines, Clock::duration window) {
    if (lines.size() < 2) {
        return static_cast<double>(lines.size()) / std::chrono::duration<double>(window).count();
    }
    const double first = std::stod(lines.front().substr(0, lines.front().find(' ')));
    const double last = std::stod(lines.back().substr(0, lines.back().find(' ')));
    return last > first ? static_cast<double>(lines.size() - 1) / ((last - first) / 1000) : 0;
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
    // More rounds give a steadier p99 on a busy machine.
    const int Rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : DefaultRounds;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TempDir dir;
    // The simulators' records are the measuring's own files: they are kept in memory where the
    // machine has a memory file system, so that writing them takes no disk journal's work from
    // the cores the agents share. The agents' state folders stay on the disk.
    const TempDir simFiles(
        std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : dir.path());
    tvk::GlyphTable glyphs{};
    if (!tvk::LoadGlyphTable(glyphs, TVK_FONTS_DIR "/chartable.tvk")) return 1;

    tvktest::Broker broker;
    if (!broker.Started()) return 1;
    const int port = broker.Port();

    std::vector<std::unique_ptr<ChildProcess>> sims;
    std::vector<std::unique_ptr<ChildProcess>> agents;
    std::vector<LogTail> logs;
    std::vector<std::filesystem::path> logPaths;
    std::vector<std::filesystem::path> records;
    for (int i = 0; i < Boards; ++i) {
        const auto log = logPaths.emplace_back(simFiles / ("sim" + std::to_string(i) + ".log"));
        records.push_back(simFiles / ("sim" + std::to_string(i) + ".bytes"));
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

    // The agents' `frame` topic says when each agent has sent a frame. An agent publishes it once
    // the port has taken the frame and the frame's wire time has passed, so it comes after the
    // whole frame is on the line, not when the agent starts sending it.
    struct Watch {
        std::mutex mutex;
        std::string wanted;  // the frame's bytes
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
            const std::string_view frame(static_cast<const char*>(message->payload),
                                         static_cast<std::size_t>(message->payloadlen));
            std::lock_guard lock(watch.mutex);
            if (board < 0 || board >= static_cast<int>(watch.seen.size()) || watch.seen[board] ||
                frame != watch.wanted) {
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
    FileWatch files;
    struct Watched {
        int board;
        bool log;  // else the record
    };
    std::unordered_map<int, Watched> watched;
    std::vector<FileDescriptor> recordFiles;
    std::vector<int> recordWatches(Boards, -1);  // a round's first change of each record
    for (int i = 0; i < Boards; ++i) {
        recordFiles.emplace_back(open(records[i].c_str(), O_RDONLY | O_CLOEXEC));
        watched[files.Add(logPaths[i])] = {i, true};
    }
    std::optional<MeasuringPriority> measuring(std::in_place);
    const bool measuredAtRealTime = measuring->Raised();
    for (int round = 0; round < Rounds; ++round) {
        files.Drop();
        for (LogTail& log : logs) log.NewLines();
        std::vector<std::uintmax_t> bytesBefore;
        for (const auto& record : recordFiles) bytesBefore.push_back(BytesRead(record));
        for (int i = 0; i < Boards; ++i) {
            watched.erase(recordWatches[i]);
            recordWatches[i] = files.Add(records[i], FileWatch::Times::Once);
            watched[recordWatches[i]] = {i, false};
        }
        std::vector<bool> started(Boards, false);
        const std::string text = "R" + std::to_string(round);
        const std::string wantedFrame = TextFrame(glyphs, text);
        const std::string wanted = Hex(wantedFrame);
        const auto start = Clock::now();
        {
            std::lock_guard lock(watch.mutex);
            watch.wanted = wantedFrame;
            watch.start = start;
            watch.seen.assign(Boards, false);
        }
        mosquitto_publish(publisher, nullptr, "tarvik/group/all/text",
                          static_cast<int>(text.size()), text.data(), 1, false);
        std::vector<bool> seen(Boards, false);
        int left = Boards;
        while (left > 0) {
            const auto changes = files.Next(start + 5s);
            if (!changes) break;
            const double at =
                std::chrono::duration<double, std::milli>(changes->at - start).count();
            std::vector<Watched> changed;
            if (changes->overflowed) {
                for (const auto& [file, what] : watched) changed.push_back(what);
            }
            for (const int file : changes->files) {
                if (const auto what = watched.find(file); what != watched.end()) {
                    changed.push_back(what->second);
                }
            }
            for (const auto [board, log] : changed) {
                if (!log) {
                    if (!started[board] && BytesRead(recordFiles[board]) != bytesBefore[board]) {
                        started[board] = true;
                        firstBytes.push_back(at);
                    }
                    continue;
                }
                if (seen[board]) continue;
                for (const std::string& line : logs[board].NewLines()) {
                    if (line.substr(line.find(' ') + 1) != wanted) continue;
                    seen[board] = true;
                    --left;
                    latencies.push_back(at);
                    break;
                }
            }
        }
        missed += left;
        std::this_thread::sleep_for(300ms);
    }
    measuring.reset();
    files.Close();  // the CPU figures below are taken without it

    // The agents' CPU time over a window, as seconds per minute for all of them; the frame
    // rate of the slowest and fastest board over the same window.
    struct Load {
        double cpuSecondsPerMinute = 0;
        double wakeUpsPerMinute = 0;  // per agent
        double lowestRate = 1e9;
        double highestRate = 0;
    };
    auto measure = [&] {
        Load load;
        for (LogTail& log : logs) log.NewLines();
        std::vector<long long> cpuBefore;
        std::vector<long long> wakeUpsBefore;
        for (auto& agent : agents) {
            cpuBefore.push_back(CpuTicks(agent->Pid()));
            wakeUpsBefore.push_back(WakeUps(agent->Pid()));
        }
        std::this_thread::sleep_for(CpuWindow);
        for (LogTail& log : logs) {
            const double rate = FrameRate(log.NewLines(), CpuWindow);
            load.lowestRate = std::min(load.lowestRate, rate);
            load.highestRate = std::max(load.highestRate, rate);
        }
        long long ticks = 0;
        long long wakeUps = 0;
        for (std::size_t i = 0; i < agents.size(); ++i) {
            ticks += CpuTicks(agents[i]->Pid()) - cpuBefore[i];
            wakeUps += WakeUps(agents[i]->Pid()) - wakeUpsBefore[i];
        }
        load.wakeUpsPerMinute = static_cast<double>(wakeUps) / static_cast<double>(agents.size()) *
                                (60.0 / std::chrono::duration<double>(CpuWindow).count());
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

    std::printf("%d agents, %d simulators, one broker; %d group texts; arrivals timed %s\n", Boards,
                Boards, Rounds,
                measuredAtRealTime ? "by a watcher at real-time priority"
                                   : "at normal priority (no real-time priority allowed here), "
                                     "so a busy machine makes them late");
    if (!firstBytes.empty()) {
        // The simulator takes bytes as a UART does, at a trigger level of 14 bytes.
        const double trigger = 14 * 10 * 1000.0 / 14400;
        std::printf(
            "group text to the simulator's first read of the new frame: p50 %.0f ms, p99 %.0f ms; "
            "it reads once 14 bytes have come (%.1f ms), so the first byte was on the line by "
            "p50 %.0f ms, p99 %.0f ms (goal p99 under 30 ms on a resting line)\n",
            Percentile(firstBytes, 0.5), Percentile(firstBytes, 0.99), trigger,
            Percentile(firstBytes, 0.5) - trigger, Percentile(firstBytes, 0.99) - trigger);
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
            std::printf(
                "group text to the agent's frame topic, published once the frame has left the "
                "line: p50 %.0f ms, p99 %.0f ms\n",
                Percentile(watch.latencies, 0.5), Percentile(watch.latencies, 0.99));
        }
    }
    std::printf(
        "every board still: agents' CPU time %.2f s per minute in all, %.4f s per board "
        "(goal under 0.05 s); each agent woken %.0f times a minute, all its threads together; "
        "frames a second per board %.3f to %.3f\n",
        still.cpuSecondsPerMinute, still.cpuSecondsPerMinute / Boards, still.wakeUpsPerMinute,
        still.lowestRate, still.highestRate);
    std::printf(
        "every board running a line: agents' CPU time %.2f s per minute in all, %.4f s per "
        "board; frames a second per board %.3f to %.3f over %.0f s, from the simulators' time "
        "stamps (the line allows 8.000)\n",
        moving.cpuSecondsPerMinute, moving.cpuSecondsPerMinute / Boards, moving.lowestRate,
        moving.highestRate, std::chrono::duration<double>(CpuWindow).count());

    mosquitto_disconnect(publisher);
    mosquitto_loop_stop(publisher, false);
    mosquitto_destroy(publisher);
    for (auto& agent : agents) agent->Signal(SIGTERM);
    for (auto& agent : agents) agent->Wait(10s);
    for (auto& sim : sims) sim->Signal(SIGTERM);
    for (auto& sim : sims) sim->Wait(10s);
    broker.Stop();
    return missed == 0 ? 0 : 1;
}
