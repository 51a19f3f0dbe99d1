#pragma once

// A Mosquitto broker of the test's own (or the benchmark's), with its config in a folder of its
// own, listening on loopback ports only. With persistence on it keeps sessions and queued
// messages in that folder across a stop and a start.

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tvktest/child_process.h"
#include "tvktest/loopback.h"
#include "tvktest/temp_dir.h"

namespace tvktest {

class Broker {
  public:
    // How long a broker has to listen once started.
    static constexpr std::chrono::seconds Patience{10};

    // `moreConfig`: lines for the config, such as a bridge to another broker.
    explicit Broker(bool persistent = false, int port = FreePort(), std::string moreConfig = {})
        : persistent_(persistent), port_(port), moreConfig_(std::move(moreConfig)) {
        started_ = Start({port_});
    }
    ~Broker() { Stop(); }
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return process_ ? process_->Pid() : -1; }
    // Whether the first start listened on the broker's port in time.
    bool Started() const { return started_; }
    std::string Errors() { return process_ ? process_->Errors() : std::string(); }

    // Starts on the given loopback ports (the broker's own port, another, or both); true once it
    // listens on every one of them.
    bool Start(const std::vector<int>& ports) {
        // Run as root, mosquitto would turn into the "mosquitto" user, who may not write here.
        std::string config =
            "allow_anonymous true\nuser " + std::string(getpwuid(geteuid())->pw_name) + "\n";
        for (const int port : ports) config += "listener " + std::to_string(port) + " 127.0.0.1\n";
        if (persistent_) {
            config += "persistence true\npersistence_location " + dir_.path().string() + "/\n";
        }
        const auto file = dir_.Write("mosquitto.conf", config + moreConfig_);
        process_.emplace(std::vector<std::string>{"/usr/sbin/mosquitto", "-c", file.string()});
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        for (const int port : ports) {
            while (!Listening(port)) {
                if (std::chrono::steady_clock::now() > deadline) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return true;
    }

    // SIGTERM: a persistent broker writes its sessions out as it ends.
    void Stop() {
        if (!process_) return;
        process_->Signal(SIGTERM);
        process_->Wait(std::chrono::seconds(10));
        process_.reset();
    }

  private:
    TempDir dir_;
    bool persistent_;
    int port_;
    std::string moreConfig_;
    bool started_ = false;
    std::optional<ChildProcess> process_;
};

}  // namespace tvktest
