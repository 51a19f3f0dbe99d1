// tvksim: stands in for the Tarvik display. `tvksim --help` lists its options.

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "board_view.h"
#include "braille.h"
#include "options.h"
#include "recorder.h"
#include "session.h"
#include "sim_line.h"

namespace {

using namespace tvksim;

// The write end of the pipe through which a stopping signal reaches the event loop.
int exitSignalPipe = -1;

void OnExitSignal(int) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(exitSignalPipe, &byte, 1);
}

// SIGINT, SIGTERM and SIGHUP end the program cleanly through the event loop; a reader of our
// standard output that goes away must not kill it with SIGPIPE. Returns the pipe's read end.
int CatchExitSignals() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    exitSignalPipe = ends[1];
    struct sigaction action {};
    action.sa_handler = OnExitSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return ends[0];
}

void DrawInTerminal(const tvk::DisplayFrame& frame, bool redraw) {
    // Back up over the board's two lines to draw over them.
    const std::string text = (redraw ? "\x1b[2F" : "") + BrailleBoard(frame);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "tvksim: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    SimOptions options;
    std::string error;
    if (!ParseSimOptions(arguments, options, error)) {
        std::fprintf(stderr, "tvksim: %s\n%s", error.c_str(), SimUsageText().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(SimUsageText().c_str(), stdout);
        return 0;
    }

    const int exitSignals = CatchExitSignals();
    if (exitSignals < 0) return Fail("cannot watch for signals");

    std::unique_ptr<QCoreApplication> app;
    if (options.view == View::Window) {
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    std::optional<SimLine> line =
        options.devicePath.empty()
            ? SimLine::OpenPseudoTerminal(options.baudRate, error)
            : SimLine::OpenDevice(options.devicePath, options.baudRate, error);
    if (!line) return Fail(error);
    std::optional<LineLink> link;
    if (!options.linkPath.empty()) {
        link = LineLink::Create(options.linkPath, line->Path(), error);
        if (!link) return Fail(error);
    }
    Recorder recorder;
    if (!recorder.Open(options.recordPath, options.logPath, error)) return Fail(error);

    SimSession session(options, *line, recorder);
    QSocketNotifier stopRequested(exitSignals, QSocketNotifier::Read);
    QObject::connect(&stopRequested, &QSocketNotifier::activated, app.get(),
                     &QCoreApplication::quit);
    int exitCode = 0;
    QObject::connect(&session, &SimSession::LineGone, app.get(), [&] {
        std::fprintf(stderr, "tvksim: %s hung up\n", line->Path().c_str());
        exitCode = 1;
        app->quit();
    });

    std::unique_ptr<BoardWidget> window;
    if (options.view == View::Window) {
        window = std::make_unique<BoardWidget>();
        window->setWindowTitle(QString::fromStdString("tvksim — " + line->Path()));
        QObject::connect(&session, &SimSession::FrameArrived, window.get(),
                         &BoardWidget::ShowFrame);
        window->show();
    } else if (options.view == View::Terminal) {
        QObject::connect(&session, &SimSession::FrameArrived, app.get(),
                         [drawn = false](const tvk::DisplayFrame& frame) mutable {
                             DrawInTerminal(frame, drawn);
                             drawn = true;
                         });
    }

    std::printf("%s\n", line->Path().c_str());
    std::fflush(stdout);

    app->exec();

    if (!options.pngPath.empty() &&
        !SaveBoardPicture(QString::fromStdString(options.pngPath), session.LastFrame())) {
        Fail("cannot write " + options.pngPath);
        exitCode = 1;
    }
    if (recorder.WriteFailed()) exitCode = 1;
    if (options.stats) {
        const StreamStats& stats = session.Stats();
        std::fprintf(stderr, "tvksim: %lld frames, %lld dropped, %lld bytes in all\n",
                     static_cast<long long>(stats.frames),
                     static_cast<long long>(stats.droppedPartials),
                     static_cast<long long>(stats.bytes));
    }
    return exitCode;
}
