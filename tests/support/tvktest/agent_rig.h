#pragma once

// The real parts an agent test runs: a Mosquitto broker on a free loopback port, the display
// simulator with its frame log, tvkd itself, and a small MQTT client to give orders and read the
// state. Each is stopped when it goes out of scope, and killed when the test program ends any
// other way (see ChildProcess). A test program that includes this defines TVKD_PATH, TVKSIM_PATH
// and TVK_FONTS_DIR, and links libmosquitto.

#include <mosquitto.h>
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tvk/display.h"
#include "tvk/files.h"
#include "tvknet/protocol.h"
#include "tvktest/broker.h"
#include "tvktest/child_process.h"
#include "tvktest/loopback.h"
#include "tvktest/temp_dir.h"

namespace agenttest {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using tvk::DisplayFrame;
using tvktest::ChildProcess;
using tvktest::FreePort;
using tvktest::Listening;
using tvktest::TempDir;

// Asks `check` every 20 ms until it holds or `patience` is over.
inline bool Eventually(const std::function<bool()>& check,
                       std::chrono::milliseconds patience = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!check()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The testkit's broker, each start checked by the test.
class Broker : public tvktest::Broker {
  public:
    explicit Broker(bool persistent = false, int port = FreePort(), std::string moreConfig = {})
        : tvktest::Broker(persistent, port, std::move(moreConfig)) {
        EXPECT_TRUE(Started()) << Errors();
    }

    void Start(const std::vector<int>& ports) {
        ASSERT_TRUE(tvktest::Broker::Start(ports)) << Errors();
    }
};

struct Message {
    std::string topic;
    std::string payload;
    bool retained;
};

// A plain libmosquitto client for the test's side: publishes orders (QoS 1, waiting for the
// broker's acknowledgement) and keeps every message on the topics it subscribed to.
class Probe {
  public:
    explicit Probe(int port) {
        mosquitto_lib_init();
        handle_ = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(
            handle_, [](mosquitto*, void* self, const mosquitto_message* message) {
                auto* probe = static_cast<Probe*>(self);
                std::lock_guard lock(probe->mutex_);
                probe->messages_.push_back(
                    {message->topic,
                     message->payloadlen > 0
                         ? std::string(static_cast<const char*>(message->payload),
                                       static_cast<std::size_t>(message->payloadlen))
                         : std::string(),
                     message->retain});
            });
        mosquitto_publish_callback_set(handle_, [](mosquitto*, void* self, int mid) {
            auto* probe = static_cast<Probe*>(self);
            std::lock_guard lock(probe->mutex_);
            probe->acknowledged_.insert(mid);
            probe->changed_.notify_all();
        });
        mosquitto_subscribe_callback_set(handle_,
                                         [](mosquitto*, void* self, int mid, int, const int*) {
                                             auto* probe = static_cast<Probe*>(self);
                                             std::lock_guard lock(probe->mutex_);
                                             probe->acknowledged_.insert(mid);
                                             probe->changed_.notify_all();
                                         });
        connected_ = mosquitto_connect(handle_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
                     mosquitto_loop_start(handle_) == MOSQ_ERR_SUCCESS;
    }
    ~Probe() {
        mosquitto_disconnect(handle_);
        mosquitto_loop_stop(handle_, false);
        mosquitto_destroy(handle_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool Connected() const { return connected_; }

    bool Subscribe(const std::string& topic) {
        int mid = 0;
        if (mosquitto_subscribe(handle_, &mid, topic.c_str(), 1) != MOSQ_ERR_SUCCESS) return false;
        return AwaitAcknowledged(mid);
    }

    bool Publish(const std::string& topic, std::string_view payload, bool retain = false) {
        int mid = 0;
        if (mosquitto_publish(handle_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                              payload.data(), 1, retain) != MOSQ_ERR_SUCCESS) {
            return false;
        }
        return AwaitAcknowledged(mid);
    }

    // Hands the message to the library without waiting for the broker, as a script would.
    bool PublishNoWait(const std::string& topic, std::string_view payload) {
        return mosquitto_publish(handle_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                 payload.data(), 1, false) == MOSQ_ERR_SUCCESS;
    }

    std::vector<Message> Messages(const std::string& topic) {
        std::lock_guard lock(mutex_);
        std::vector<Message> found;
        for (const Message& message : messages_) {
            if (message.topic == topic) found.push_back(message);
        }
        return found;
    }

    // The messages on the topics under `prefix`, in the order they came.
    std::vector<Message> MessagesUnder(const std::string& prefix) {
        std::lock_guard lock(mutex_);
        std::vector<Message> found;
        for (const Message& message : messages_) {
            if (message.topic.starts_with(prefix)) found.push_back(message);
        }
        return found;
    }

    // The messages on the topics under `prefix`, the newest on each topic only.
    std::map<std::string, Message> LatestUnder(const std::string& prefix) {
        std::lock_guard lock(mutex_);
        std::map<std::string, Message> latest;
        for (const Message& message : messages_) {
            if (message.topic.starts_with(prefix)) latest.insert_or_assign(message.topic, message);
        }
        return latest;
    }

  private:
    bool AwaitAcknowledged(int mid) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return acknowledged_.contains(mid); });
    }

    mosquitto* handle_ = nullptr;
    bool connected_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
    std::set<int> acknowledged_;
};

// The display simulator, headless, logging every frame; optionally also reachable as `link`.
class Simulator {
  public:
    // `extra`: more of tvksim's options.
    Simulator(const TempDir& dir, const std::string& name,
              std::optional<std::filesystem::path> link = std::nullopt,
              const std::vector<std::string>& extra = {})
        : log_(dir / (name + ".log")), record_(dir / (name + ".bytes")), link_(std::move(link)) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        std::vector<std::string> command = {TVKSIM_PATH,   "--headless", "--log",
                                            log_.string(), "--record",   record_.string()};
        if (link_) {
            command.push_back("--link");
            command.push_back(link_->string());
        }
        command.insert(command.end(), extra.begin(), extra.end());
        process_.emplace(command);
        pty_ = process_->FirstLine();
    }
    ~Simulator() { Stop(); }

    // The name to open: the link when there is one, else the pseudo-terminal.
    std::string Port() const { return link_ ? link_->string() : pty_; }
    bool Started() const { return !pty_.empty(); }
    pid_t Pid() const { return process_ ? process_->Pid() : -1; }

    void Stop() {
        if (!process_) return;
        process_->Signal(SIGTERM);
        process_->Wait(5s);
        process_.reset();
    }

    std::vector<DisplayFrame> Frames() const {
        std::vector<DisplayFrame> frames;
        std::istringstream in(TempDir::Read(log_));
        for (std::string line; std::getline(in, line);) {
            const std::string hex = line.substr(line.find(' ') + 1);
            if (hex.size() < 2 * tvk::FrameColumns) continue;
            DisplayFrame frame{};
            for (std::size_t i = 0; i < frame.size(); ++i) {
                frame[i] =
                    static_cast<tvk::ColumnByte>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
            }
            frames.push_back(frame);
        }
        return frames;
    }

    // Waits until a frame equal to `wanted` arrives as frame number `from` or later; returns
    // its number, or none.
    std::optional<std::size_t> AwaitFrame(const DisplayFrame& wanted, std::size_t from = 0,
                                          std::chrono::milliseconds patience = 10s) const {
        std::optional<std::size_t> found;
        Eventually(
            [&] {
                const auto frames = Frames();
                for (std::size_t i = from; i < frames.size(); ++i) {
                    if (frames[i] == wanted) {
                        found = i;
                        return true;
                    }
                }
                return false;
            },
            patience);
        return found;
    }

    std::size_t Count() const { return Frames().size(); }

    // How many bytes the simulator has read from the line; it reads a byte as soon as the wire
    // has carried it.
    std::uintmax_t BytesRead() const {
        std::error_code error;
        const auto size = std::filesystem::file_size(record_, error);
        return error ? 0 : size;
    }

    // When each frame arrived, in milliseconds since the simulator started.
    std::vector<long long> Times() const {
        std::vector<long long> times;
        std::istringstream in(TempDir::Read(log_));
        for (std::string line; std::getline(in, line);) {
            if (line.size() > 2 * tvk::FrameColumns) times.push_back(std::stoll(line));
        }
        return times;
    }

    // Waits `time`; then whether the board shows `wanted` and every frame from number `from`
    // on was `wanted`. A board that shows a still picture is sent it once, not again and again.
    bool Holds(const DisplayFrame& wanted, std::size_t from,
               std::chrono::milliseconds time = 1500ms) const {
        std::this_thread::sleep_for(time);
        const auto frames = Frames();
        if (frames.empty() || frames.back() != wanted) return false;
        for (std::size_t i = from; i < frames.size(); ++i) {
            if (frames[i] != wanted) return false;
        }
        return true;
    }

  private:
    std::filesystem::path log_;
    std::filesystem::path record_;
    std::optional<std::filesystem::path> link_;
    std::optional<ChildProcess> process_;
    std::string pty_;
};

// tvkd for board `board` on `port`, its state in `stateDir`, with the suite's glyph table.
class Agent {
  public:
    Agent(const std::string& board, const std::string& port, int brokerPort,
          const std::filesystem::path& stateDir, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> command = {TVKD_PATH,
                                            "--board",
                                            board,
                                            "--port",
                                            port,
                                            "--broker",
                                            "127.0.0.1:" + std::to_string(brokerPort),
                                            "--state-dir",
                                            stateDir.string(),
                                            "--font",
                                            TVK_FONTS_DIR "/chartable.tvk"};
        command.insert(command.end(), extra.begin(), extra.end());
        process_.emplace(command);
    }
    ~Agent() { Stop(SIGTERM); }

    void Stop(int signal) {
        if (!process_) return;
        process_->Signal(signal);
        process_->Wait(10s);
        process_.reset();
    }

    std::string Errors() { return process_ ? process_->Errors() : std::string(); }
    pid_t Pid() const { return process_ ? process_->Pid() : -1; }

    // Whether the agent still runs.
    bool Running() { return process_ && !process_->Wait(0ms); }

    // Sends `signal` and waits up to `patience` for the agent to end; whether it did.
    bool EndsWithin(int signal, std::chrono::milliseconds patience) {
        if (!process_) return true;
        process_->Signal(signal);
        return process_->Wait(patience).has_value();
    }

  private:
    std::optional<ChildProcess> process_;
};

// The newest state the board published, parsed; null when none came yet.
inline Json LatestState(Probe& probe, const std::string& board) {
    const auto messages = probe.Messages(tvk::net::topics::OfBoard(board, tvk::net::topics::State));
    if (messages.empty()) return nullptr;
    return Json::parse(messages.back().payload, nullptr, false);
}

inline bool AwaitState(Probe& probe, const std::string& board,
                       const std::function<bool(const Json&)>& wanted,
                       std::chrono::milliseconds patience = 10s) {
    return Eventually(
        [&] {
            const Json state = LatestState(probe, board);
            return state.is_object() && wanted(state);
        },
        patience);
}

// The suite's glyph table, and the frame that shows ASCII `text` set in it from `column` on.
inline const tvk::GlyphTable& Glyphs() {
    static const tvk::GlyphTable table = [] {
        tvk::GlyphTable loaded{};
        EXPECT_TRUE(tvk::LoadGlyphTable(loaded, TVK_FONTS_DIR "/chartable.tvk"));
        return loaded;
    }();
    return table;
}

inline DisplayFrame FrameWith(const tvk::ColumnImage& image, int column) {
    DisplayFrame frame{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        const long x = column + static_cast<long>(i);
        if (x >= 0 && x < tvk::FrameColumns) frame[static_cast<std::size_t>(x)] = image[i];
    }
    return frame;
}

inline DisplayFrame TextFrame(std::string_view text, int column = 0) {
    tvk::ColumnImage image;
    for (const char c : text) {
        const auto code = static_cast<std::size_t>(static_cast<unsigned char>(c));
        for (std::size_t i = 0; i < tvk::GlyphColumns; ++i) {
            image.push_back(Glyphs()[(code - 1) * tvk::GlyphColumns + i]);
        }
    }
    return FrameWith(image, column);
}

// A frame of one lit column `byte` at column 0: what the show {"data": base64 of `byte`} shows.
inline DisplayFrame OneColumn(tvk::ColumnByte byte) {
    return FrameWith({byte}, 0);
}

// What the pictures "AQ==", "Ag==" and "Aw==" (one column each: 0x01, 0x02, 0x03) show.
inline const DisplayFrame First = OneColumn(0x01);
inline const DisplayFrame Second = OneColumn(0x02);
inline const DisplayFrame Third = OneColumn(0x03);

// A show of pictures given as base64, each shown `seconds`.
inline std::string PictureShow(const std::vector<std::string>& pictures, double seconds = 60) {
    Json items = Json::array();
    for (const std::string& data : pictures)
        items.push_back({{"data", data}, {"seconds", seconds}});
    return Json{{"items", items}}.dump();
}

// One board: a simulator and an agent on it, and a probe that watches the board's state.
struct Board {
    Board(const TempDir& dir, const std::string& id, int brokerPort,
          const std::vector<std::string>& extra = {})
        : id(id), sim(dir, id), state(dir / (id + "-state")) {
        EXPECT_TRUE(sim.Started());
        agent.emplace(id, sim.Port(), brokerPort, state, extra);
    }

    std::string Topic(const std::string& kind) const { return tvk::net::topics::OfBoard(id, kind); }

    std::string id;
    Simulator sim;
    std::filesystem::path state;
    std::optional<Agent> agent;
};

// A broker of its own with board b1 on it, and a probe that watches the board's state.
struct BoardOnItsBroker {
    explicit BoardOnItsBroker(const std::vector<std::string>& extra = {})
        : board(dir, "b1", broker.Port(), extra) {}

    // Whether the board's port came open.
    bool Ready() {
        return probe.Subscribe("tarvik/b1/state") && AwaitState(probe, "b1", [](const Json& s) {
                   return s.value("port", Json()) == "open";
               });
    }

    TempDir dir;
    Broker broker;
    Probe probe{broker.Port()};
    Board board;
};

// A test with board b1 on a broker of its own, ordered over MQTT.
class OrderedBoard : public BoardOnItsBroker, public ::testing::Test {
  protected:
    bool Order(const std::string& kind, std::string_view payload) {
        return probe.Publish(board.Topic(kind), payload);
    }
};

}  // namespace agenttest
