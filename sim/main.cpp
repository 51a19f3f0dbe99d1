// tvksim: stands in for the Tarvik display. `tvksim --help` lists its options.

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

    // One board of the wall (the only one, without --wall): its line, its records, its session.
    struct Board {
        std::optional<SimLine> line;
        std::optional<LineLink> link;
        Recorder recorder;
        std::unique_ptr<SimSession> session;
    };
    const WallShape& wall = options.wall;
    std::vector<std::unique_ptr<Board>> boards;
    for (int place = 1; place <= wall.Boards(); ++place) {
        auto board = std::make_unique<Board>();
        auto line = options.devicePath.empty()
                        ? SimLine::OpenPseudoTerminal(options.baudRate)
                        : SimLine::OpenDevice(options.devicePath, options.baudRate);
        if (!line) return Fail(line.Message());
        board->line.emplace(std::move(*line));
        if (!options.linkPath.empty()) {
            auto made =
                LineLink::Create(PathOfPlace(options.linkPath, place, wall), board->line->Path());
            if (!made) return Fail(made.Message());
            board->link = std::move(*made);
        }
        if (const auto opened = board->recorder.Open(PathOfPlace(options.recordPath, place, wall),
                                                     PathOfPlace(options.logPath, place, wall));
            !opened) {
            return Fail(opened.Message());
        }
        const std::string label =
            wall.Boards() == 1 ? std::string() : "board " + std::to_string(place) + ": ";
        board->session =
            std::make_unique<SimSession>(options, *board->line, board->recorder, label);
        boards.push_back(std::move(board));
    }

    QSocketNotifier stopRequested(exitSignals, QSocketNotifier::Read);
    QObject::connect(&stopRequested, &QSocketNotifier::activated, app.get(),
                     &QCoreApplication::quit);
    int exitCode = 0;
    for (const auto& board : boards) {
        QObject::connect(board->session.get(), &SimSession::LineGone, app.get(),
                         [&, path = board->line->Path()] {
                             std::fprintf(stderr, "tvksim: %s hung up\n", path.c_str());
                             exitCode = 1;
                             app->quit();
                         });
    }

    // The window: the boards in their places, each as large as its share of the window allows.
    std::unique_ptr<QWidget> window;
    if (options.view == View::Window) {
        if (boards.size() == 1) {
            auto view = std::make_unique<tvkgui::BoardWidget>();
            QObject::connect(boards[0]->session.get(), &SimSession::FrameArrived, view.get(),
                             &tvkgui::BoardWidget::ShowFrame);
            window = std::move(view);
            window->setWindowTitle(QString::fromStdString("tvksim — " + boards[0]->line->Path()));
        } else {
            window = std::make_unique<QWidget>();
            auto* grid = new QGridLayout(window.get());
            grid->setSpacing(6);
            const int pixelsPerLight = wall.columns > 2 ? 3 : 5;
            for (int place = 0; place < wall.Boards(); ++place) {
                auto* view = new tvkgui::BoardWidget(pixelsPerLight, window.get());
                view->setObjectName(QStringLiteral("board-%1").arg(place + 1));
                view->setToolTip(QString::fromStdString(boards[place]->line->Path()));
                QObject::connect(boards[place]->session.get(), &SimSession::FrameArrived, view,
                                 &tvkgui::BoardWidget::ShowFrame);
                grid->addWidget(view, place / wall.columns, place % wall.columns);
            }
            window->setWindowTitle(
                QStringLiteral("tvksim — %1×%2").arg(wall.columns).arg(wall.rows));
        }
        window->show();
    }
    tvk::TerminalBoard terminal;
    std::unique_ptr<QSocketNotifier> resized;
    if (options.view == View::Terminal) {
        QObject::connect(boards[0]->session.get(), &SimSession::FrameArrived, app.get(),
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

    for (const auto& board : boards) std::printf("%s\n", board->line->Path().c_str());
    std::fflush(stdout);

    app->exec();

    std::vector<tvk::DisplayFrame> lastFrames;
    for (const auto& board : boards) lastFrames.push_back(board->session->LastFrame());
    if (!options.pngPath.empty() &&
        !tvkgui::SaveWallPicture(QString::fromStdString(options.pngPath), lastFrames,
                                 wall.columns)) {
        Fail("cannot write " + options.pngPath);
        exitCode = 1;
    }
    for (std::size_t place = 0; place < boards.size(); ++place) {
        if (boards[place]->recorder.WriteFailed()) exitCode = 1;
        if (!options.stats) continue;
        const StreamStats& stats = boards[place]->session->Stats();
        std::fprintf(stderr, "tvksim: %s%lld frames, %lld dropped, %lld bytes in all\n",
                     boards[place]->session->Label().c_str(), static_cast<long long>(stats.frames),
                     static_cast<long long>(stats.droppedPartials),
                     static_cast<long long>(stats.bytes));
    }
    return exitCode;
}
