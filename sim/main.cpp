// tvksim: stands in for the Tarvik display. `tvksim --help` lists its options.

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "options.h"
#include "recorder.h"
#include "session.h"
#include "sim_line.h"
#include "tvk/terminal_board.h"
#include "tvkgui/application.h"
#include "tvkgui/board_view.h"
#include "tvkgui/command_line.h"

namespace {

using namespace tvksim;

// The write ends of the pipes through which signals reach the event loop: one for the signals
// that stop the program, one for SIGWINCH.
int exitSignalPipe = -1;
int resizeSignalPipe = -1;

void OnExitSignal(int) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(exitSignalPipe, &byte, 1);
}

void OnResizeSignal(int) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(resizeSignalPipe, &byte, 1);
}

// Routes the signals `caught` to `handler`, which writes a byte into a new pipe whose write end
// goes to `writeEnd`. Returns the pipe's read end, or -1.
int CatchSignals(std::initializer_list<int> caught, void (*handler)(int), int& writeEnd) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : caught) sigaction(signal, &action, nullptr);
    return ends[0];
}

// SIGINT, SIGTERM and SIGHUP end the program cleanly through the event loop; a reader of our
// standard output that goes away must not kill it with SIGPIPE. Returns the pipe's read end.
int CatchExitSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    return CatchSignals({SIGINT, SIGTERM, SIGHUP}, OnExitSignal, exitSignalPipe);
}

// A resized terminal, through the event loop. Returns the pipe's read end, or -1.
int CatchResizeSignal() {
    return CatchSignals({SIGWINCH}, OnResizeSignal, resizeSignalPipe);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "tvksim: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    if (const auto ended = ReadSimOptions(tvkgui::ArgumentList(argc, argv), options)) return *ended;

    const int exitSignals = CatchExitSignals();
    if (exitSignals < 0) return Fail("cannot watch for signals");

    std::unique_ptr<QCoreApplication> app;
    if (options.view == View::Window) {
        auto windowApp = std::make_unique<QApplication>(argc, argv);
        tvkgui::SetUpWindowProgram(*windowApp, QStringLiteral("tvksim"));
        app = std::move(windowApp);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    auto line = options.devicePath.empty()
                    ? SimLine::OpenPseudoTerminal(options.baudRate)
                    : SimLine::OpenDevice(options.devicePath, options.baudRate);
    if (!line) return Fail(line.Message());
    std::optional<LineLink> link;
    if (!options.linkPath.empty()) {
        auto made = LineLink::Create(options.linkPath, line->Path());
        if (!made) return Fail(made.Message());
        link = std::move(*made);
    }
    Recorder recorder;
    if (const auto opened = recorder.Open(options.recordPath, options.logPath); !opened) {
        return Fail(opened.Message());
    }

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

    std::unique_ptr<tvkgui::BoardWidget> window;
    if (options.view == View::Window) {
        window = std::make_unique<tvkgui::BoardWidget>();
        window->setWindowTitle(QString::fromStdString("tvksim — " + line->Path()));
        QObject::connect(&session, &SimSession::FrameArrived, window.get(),
                         &tvkgui::BoardWidget::ShowFrame);
        window->show();
    }
    tvk::TerminalBoard terminal;
    std::unique_ptr<QSocketNotifier> resized;
    if (options.view == View::Terminal) {
        QObject::connect(&session, &SimSession::FrameArrived, app.get(),
                         [&terminal](const tvk::DisplayFrame& frame) { terminal.Show(frame); });
        const int resizeSignals = CatchResizeSignal();
        if (resizeSignals < 0) return Fail("cannot watch for terminal resizes");
        resized = std::make_unique<QSocketNotifier>(resizeSignals, QSocketNotifier::Read);
        // The pipe's descriptor by value: this block's locals are gone when the signal comes.
        QObject::connect(resized.get(), &QSocketNotifier::activated, app.get(),
                         [&terminal, resizeSignals] {
                             char drained[64];
                             while (read(resizeSignals, drained, sizeof(drained)) > 0) {
                             }
                             terminal.Resized();
                         });
    }

    std::printf("%s\n", line->Path().c_str());
    std::fflush(stdout);

    app->exec();

    if (!options.pngPath.empty() &&
        !tvkgui::SaveBoardPicture(QString::fromStdString(options.pngPath), session.LastFrame())) {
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
