// tvkticker: scrolls a picture file across the Tarvik display as a running line.

#include <QApplication>

#include <cstdio>

#include "tvkgui/application.h"
#include "tvkgui/command_line.h"
#include "tvkticker/command_line.h"
#include "tvkticker/ticker_window.h"

int main(int argc, char** argv) {
    // Read before the window system starts, so that --help and --version need no display.
    const tvkticker::TickerCommandLine commandLine =
        tvkticker::ParseTickerArguments(tvkgui::ArgumentList(argc, argv));
    if (commandLine.helpAsked || !commandLine.version.isEmpty()) {
        std::fputs(qPrintable(commandLine.helpAsked ? commandLine.usage : commandLine.version),
                   stdout);
        return 0;
    }
    if (!commandLine.problem.isEmpty()) {
        std::fprintf(stderr, "tvkticker: %s\n\n%s", qPrintable(commandLine.problem),
                     qPrintable(commandLine.usage));
        return tvkgui::ExitUsage;
    }

    QApplication app(argc, argv);
    // Message boxes take the application's name as their caption.
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    tvkgui::SetUpWindowProgram(app, QStringLiteral("tvkticker"));
    tvkticker::TForm1 form(tvkticker::StartSettings(
        tvkgui::Memory::ForProgram(QStringLiteral("tvkticker")), commandLine));
    form.show();
    form.FormCreate();
    return QApplication::exec();
}
