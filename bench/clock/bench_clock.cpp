// How steadily the clock feeds the display. tvkclock (offscreen, display output on) sends to
// tvksim (headless) for a while, and the simulator's frame log gives the frames per second and
// how far each frame's arrival strays from the clock's 200 ms grid.
//
//   bench_clock [--seconds N]     N defaults to 10; 60 for a full run

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>
#include <vector>

namespace {

constexpr double TickMilliseconds = 200;
constexpr double GoalFramesPerSecond = 1000 / TickMilliseconds;

struct Options {
    int seconds = 10;
};

std::optional<Options> ParseOptions(const QStringList& arguments) {
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        bool isNumber = false;
        if (arguments[i] == QStringLiteral("--seconds") && i + 1 < arguments.size()) {
            options.seconds = arguments[++i].toInt(&isNumber);
        }
        if (!isNumber || options.seconds < 2) return std::nullopt;
    }
    return options;
}

// Arrival times in milliseconds, one per frame: the first field of each line of the log.
std::vector<double> ReadArrivals(const QString& logPath) {
    std::vector<double> arrivals;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly)) return arrivals;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine();
        bool isNumber = false;
        const double milliseconds = line.left(line.indexOf(' ')).toDouble(&isNumber);
        if (isNumber) arrivals.push_back(milliseconds);
    }
    return arrivals;
}

// Runs the simulator and the clock against each other for `seconds`; returns the frame log.
std::vector<double> RunClockIntoSimulator(int seconds, const QString& logPath) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess simulator;
    simulator.setProcessEnvironment(environment);
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator.start(QStringLiteral(TVKSIM_PATH),
                    {QStringLiteral("--headless"), QStringLiteral("--log"), logPath});
    while (!simulator.canReadLine() && simulator.waitForReadyRead(10000)) {
    }
    const QString line = QString::fromLocal8Bit(simulator.readLine()).trimmed();
    if (line.isEmpty()) {
        std::fprintf(stderr, "bench_clock: the simulator gave no line to send to\n");
        return {};
    }

    QProcess clock;
    clock.setProcessEnvironment(environment);
    clock.setWorkingDirectory(QStringLiteral(TVK_FONTS_DIR));  // where chartable.tvk is
    clock.setStandardOutputFile(QProcess::nullDevice());
    clock.setStandardErrorFile(QProcess::nullDevice());
    clock.start(QStringLiteral(TVKCLOCK_PATH),
                {QStringLiteral("--port"), line, QStringLiteral("--send")});
    if (!clock.waitForStarted()) {
        std::fprintf(stderr, "bench_clock: cannot start %s\n", TVKCLOCK_PATH);
        return {};
    }
    QThread::sleep(static_cast<unsigned long>(seconds));
    clock.terminate();
    clock.waitForFinished();
    simulator.terminate();
    simulator.waitForFinished();
    return ReadArrivals(logPath);
}

void Report(const std::vector<double>& arrivals, int seconds) {
    if (arrivals.size() < 3) {
        std::printf("only %zu frames arrived in %d s\n", arrivals.size(), seconds);
        return;
    }
    const double span = arrivals.back() - arrivals.front();
    const double framesPerSecond = static_cast<double>(arrivals.size() - 1) * 1000 / span;
    const double error = (framesPerSecond / GoalFramesPerSecond - 1) * 100;

    // Each arrival's distance from the grid through the first one, then centred on the mean:
    // the clock's grid is its own, so only the spread around it tells.
    std::vector<double> offsets;
    int skipped = 0;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        const double sinceFirst = arrivals[i] - arrivals.front();
        offsets.push_back(sinceFirst -
                          TickMilliseconds * std::round(sinceFirst / TickMilliseconds));
        if (i > 0 && arrivals[i] - arrivals[i - 1] > 1.5 * TickMilliseconds) ++skipped;
    }
    const double mean = std::accumulate(offsets.begin(), offsets.end(), 0.0) / offsets.size();
    double squares = 0;
    for (double& offset : offsets) {
        offset -= mean;
        squares += offset * offset;
    }
    const auto [lowest, highest] = std::minmax_element(offsets.begin(), offsets.end());

    std::printf("frames: %zu over %.3f s\n", arrivals.size(), span / 1000);
    std::printf("frames per second: %.3f (goal %.1f within 1 %%: %+.2f %%, %s)\n", framesPerSecond,
                GoalFramesPerSecond, error, std::abs(error) <= 1 ? "met" : "missed");
    std::printf("arrival around the 200 ms grid: sd %.2f ms, from %+.1f to %+.1f ms\n",
                std::sqrt(squares / offsets.size()), *lowest, *highest);
    std::printf("gaps longer than one tick: %d\n", skipped);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const auto options = ParseOptions(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(stderr, "usage: bench_clock [--seconds N]   (N >= 2, default 10)\n");
        return 2;
    }
    QTemporaryDir folder;
    std::printf("tvkclock --send into tvksim --headless for %d s\n", options->seconds);
    std::fflush(stdout);
    Report(RunClockIntoSimulator(options->seconds, folder.filePath(QStringLiteral("frames.log"))),
           options->seconds);
    return 0;
}
