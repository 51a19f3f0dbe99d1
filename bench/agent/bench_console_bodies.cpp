// One agent's memory under compressed bodies that unpack far beyond the body limit: a gzip body
// of about 2 MB that unpacks to 2 GiB, posted once and then by several clients at once (8, or
// the number given: `bench_console_bodies 16`), beside the largest plain body an order may have.
// Prints how long each answer took, what it was, and the agent's peak resident memory (the
// whole tvkd process's VmHWM) before and after.

#include <pwd.h>
#include <unistd.h>
#include <zlib.h>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tvknet/protocol.h"
#include "tvktest/broker.h"
#include "tvktest/child_process.h"
#include "tvktest/loopback.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tvktest::ChildProcess;
using tvktest::FreePort;
using tvktest::TempDir;

constexpr std::size_t Unpacked = std::size_t{2} << 30;  // 2 GiB of zeros

// `size` zero bytes as a gzip stream.
std::string GzipOfZeros(std::size_t size) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    const std::string zeros(1 << 20, '\0');
    std::string packed;
    std::string room(1 << 16, '\0');
    for (std::size_t left = size; left > 0 || stream.avail_in > 0;) {
        if (stream.avail_in == 0) {
            const std::size_t piece = std::min(left, zeros.size());
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            stream.avail_in = static_cast<uInt>(piece);
            left -= piece;
        }
        stream.next_out = reinterpret_cast<Bytef*>(room.data());
        stream.avail_out = static_cast<uInt>(room.size());
        deflate(&stream, Z_NO_FLUSH);
        packed.append(room.data(), room.size() - stream.avail_out);
    }
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(room.data());
        stream.avail_out = static_cast<uInt>(room.size());
        result = deflate(&stream, Z_FINISH);
        packed.append(room.data(), room.size() - stream.avail_out);
    }
    deflateEnd(&stream);
    return packed;
}

// The peak resident memory of process `pid` so far, in MB (VmHWM); -1 when unknown.
double PeakMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::strtod(line.c_str() + 6, nullptr) / 1024;
    }
    return -1;
}

bool Await(const std::function<bool()>& ready, std::chrono::seconds patience) {
    for (const auto end = Clock::now() + patience; Clock::now() < end;) {
        if (ready()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

struct Posted {
    int status = 0;  // 0: no answer
    double ms = 0;
};

Posted Post(int port, const std::string& body, const httplib::Headers& headers) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60s);
    client.set_write_timeout(60s);
    const auto start = Clock::now();
    const auto answer = client.Post("/api/show", headers, body, "application/json");
    const std::chrono::duration<double, std::milli> took = Clock::now() - start;
    return {answer ? answer->status : 0, took.count()};
}

void Print(const char* what, const Posted& posted) {
    std::printf("  %-44s answer %d after %.0f ms\n", what, posted.status, posted.ms);
}

}  // namespace

int main(int argc, char** argv) {
    const int together = argc > 1 ? std::atoi(argv[1]) : 8;
    TempDir dir;
    const tvktest::Broker broker;
    if (!broker.Started()) return 1;
    const int brokerPort = broker.Port();
    ChildProcess sim({TVKSIM_PATH, "--headless", "--log", (dir / "sim.log").string()});
    const std::string pty = sim.FirstLine();
    const int httpPort = FreePort();
    ChildProcess agent({TVKD_PATH, "--board", "b1", "--port", pty, "--broker",
                        "127.0.0.1:" + std::to_string(brokerPort), "--state-dir",
                        (dir / "state").string(), "--font", TVK_FONTS_DIR "/chartable.tvk",
                        "--http", "127.0.0.1:" + std::to_string(httpPort)});
    if (!Await([&] { return tvktest::Listening(httpPort); }, 30s)) {
        std::fprintf(stderr, "the agent's console did not open: %s\n", agent.Errors().c_str());
        return 1;
    }

    const auto packStart = Clock::now();
    const std::string bomb = GzipOfZeros(Unpacked);
    const std::chrono::duration<double> packing = Clock::now() - packStart;
    std::printf(
        "gzip body: %zu bytes, unpacking to %zu bytes (made in %.1f s); body limit %zu "
        "bytes\n",
        bomb.size(), Unpacked, packing.count(), tvk::net::MaxOrderBytes);
    std::printf("tvkd peak resident memory (VmHWM, whole process) after start: %.1f MB\n",
                PeakMegabytes(agent.Pid()));

    // The largest plain show an order may be, for comparison.
    std::string largest = R"({"items": [{"text": "BIG", "seconds": 60}]})";
    largest.insert(largest.size() - 1, tvk::net::MaxOrderBytes - largest.size(), ' ');
    Print("largest plain show (2 MiB):", Post(httpPort, largest, {}));
    std::printf("tvkd VmHWM after it: %.1f MB\n", PeakMegabytes(agent.Pid()));

    const httplib::Headers gzip = {{"Content-Encoding", "gzip"}};
    Print("one gzip body:", Post(httpPort, bomb, gzip));
    std::printf("tvkd VmHWM after it: %.1f MB\n", PeakMegabytes(agent.Pid()));

    std::vector<Posted> answers(static_cast<std::size_t>(together));
    std::vector<std::thread> clients;
    for (auto& answer : answers) {
        clients.emplace_back([&] { answer = Post(httpPort, bomb, gzip); });
    }
    for (auto& client : clients) client.join();
    std::printf("%d gzip bodies at once:\n", together);
    for (const Posted& answer : answers) Print("gzip body:", answer);
    std::printf("tvkd VmHWM after them (the goal: under 64 MB): %.1f MB\n",
                PeakMegabytes(agent.Pid()));
    return 0;
}
