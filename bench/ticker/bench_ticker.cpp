// The ticker window running offscreen against the display simulator at 14400 baud: how many
// frames a second reach the display, beside the line's limit, and how long a press of
// "Старт/Пауза" waits before the line pauses.
//
// A press is posted to the button from another thread at a random moment, as a click from the
// window system arrives while a frame is being sent; it is answered once that frame is out.

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tvk/display.h"
#include "tvk/files.h"
#include "tvktest/child_process.h"
#include "tvktest/temp_dir.h"
#include "tvkticker/running_picture.h"
#include "tvkticker/ticker_window.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int Speed = 3;
constexpr auto RunTime = 6s;
constexpr int PausePresses = 12;

struct LoggedFrame {
    long long milliseconds;
    std::string hex;
};

// tvksim's frame log: milliseconds since it started, a space, the frame in hex.
std::vector<LoggedFrame> ReadFrameLog(const std::filesystem::path& path) {
    std::vector<LoggedFrame> frames;
    std::ifstream log(path);
    LoggedFrame frame;
    while (log >> frame.milliseconds >> frame.hex) frames.push_back(frame);
    return frames;
}

std::string Hex(const tvk::DisplayFrame& frame) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const tvk::ColumnByte column : frame) {
        hex += digits[column >> 4];
        hex += digits[column & 15];
    }
    return hex;
}

// How many of the logged frames, from the first, are the ones the engine cuts in a run from the
// start at a steady speed.
int FramesMatchingTheEngine(const std::filesystem::path& picture,
                            const std::vector<LoggedFrame>& logged) {
    tvk::TickerState line;
    const tvk::File file = tvk::OpenFile(picture, "rb");
    tvkticker::LoadRunningPicture(line, file.get());
    int matching = 0;
    for (const LoggedFrame& frame : logged) {
        if (frame.hex != Hex(line.frame)) break;
        tvk::StepTicker(line, Speed);
        ++matching;
    }
    return matching;
}

void RunEventLoopFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Presses Start, lets the line run for a random while, then presses Start/Pause from another
// thread at a random moment and measures how long the window takes to pause.
std::vector<double> PauseDelays(tvkticker::TForm1& form) {
    auto* button = form.findChild<QPushButton*>(QStringLiteral("BStartPause"));
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> runFor(300, 700);
    std::vector<double> delays;
    for (int press = 0; press < PausePresses; ++press) {
        button->click();  // start
        Clock::time_point pressed;
        Clock::time_point answered;
        QEventLoop loop;
        const auto connection = QObject::connect(button, &QPushButton::clicked, [&] {
            answered = Clock::now();
            loop.quit();
        });
        std::thread user([&, wait = std::chrono::milliseconds(runFor(random))] {
            std::this_thread::sleep_for(wait);
            pressed = Clock::now();
            QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
        });
        loop.exec();
        user.join();
        QObject::disconnect(connection);
        if (form.Running()) std::fprintf(stderr, "bench_ticker: the line did not pause\n");
        delays.push_back(std::chrono::duration<double, std::milli>(answered - pressed).count());
    }
    return delays;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));

    tvktest::TempDir dir;
    std::string picture(600, '\0');
    for (std::size_t k = 0; k < picture.size(); ++k) picture[k] = static_cast<char>(k * 7 + 1);
    const auto picturePath = dir.Write("bench.tvk", picture);
    const auto logPath = dir / "frames.log";

    tvktest::ChildProcess sim(
        {TVK_SIM_PATH, "--baud", "14400", "--headless", "--log", logPath.string()});
    const std::string port = sim.FirstLine();
    if (port.empty()) {
        std::fprintf(stderr, "bench_ticker: tvksim did not start: %s\n", sim.Errors().c_str());
        return 1;
    }

    tvkgui::Prompts prompts;
    prompts.showMessage = [](const QString& text) {
        std::fprintf(stderr, "bench_ticker: %s\n", qPrintable(text));
    };
    prompts.showError = prompts.showMessage;
    tvkticker::TForm1 form({.port = QString::fromStdString(port),
                            .speed = Speed,
                            .start = false,
                            .file = {},
                            .memory = {}},
                           prompts);
    form.show();
    form.LoadPicture(QString::fromStdString(picturePath.string()));
    int ticks = 0;
    QObject::connect(form.findChild<QTimer*>(QStringLiteral("T")), &QTimer::timeout,
                     [&] { ++ticks; });

    form.BStartPauseClick();
    const auto started = Clock::now();
    RunEventLoopFor(std::chrono::duration_cast<std::chrono::milliseconds>(RunTime));
    form.BStartPauseClick();
    const double windowSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    const int framesSent = ticks;
    RunEventLoopFor(300ms);  // the simulator takes the last frame off the wire

    const std::vector<LoggedFrame> logged = ReadFrameLog(logPath);
    const std::vector<double> delays = PauseDelays(form);
    sim.Signal(SIGTERM);
    sim.Wait(5s);

    if (logged.size() < 2) {
        std::fprintf(stderr, "bench_ticker: the simulator logged %zu frames\n", logged.size());
        return 1;
    }
    // Between the first and the last frame's arrival, logged.size() - 1 frames came in.
    const double displaySeconds =
        static_cast<double>(logged.back().milliseconds - logged.front().milliseconds) / 1000;
    const double displayRate = static_cast<double>(logged.size() - 1) / displaySeconds;
    const double lineLimit = tvk::PortBaudRate / 10.0 / tvk::FrameColumns;

    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    const double frameMilliseconds = 1000.0 / lineLimit;

    std::printf("tvkticker through tvksim --baud 14400 --headless, speed %d, %.1f s\n", Speed,
                windowSeconds);
    std::printf("  frames per second at the display: %.2f   line limit %.2f   goal >= 7.90\n",
                displayRate, lineLimit);
    std::printf("  frames sent by the window:        %d in %.2f s (%.2f per second)\n", framesSent,
                windowSeconds, framesSent / windowSeconds);
    std::printf("  frames as the engine cuts them:   %d of %zu\n",
                FramesMatchingTheEngine(picturePath, logged), logged.size());
    std::printf(
        "  Start/Pause answered after:       median %.0f ms, worst %.0f ms of %d presses"
        " (one frame: %.0f ms)\n",
        sorted[sorted.size() / 2], sorted.back(), PausePresses, frameMilliseconds);
    return 0;
}
