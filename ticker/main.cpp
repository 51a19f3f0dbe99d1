// tvkticker: scrolls a picture file across the Tarvik display as a running line.

#include <QApplication>

#include <cstdio>

#include "tvkticker/command_line.h"
#include "tvkticker/ticker_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Message boxes take the application's name as their caption.
    QApplication::setApplicationName(QStringLiteral("Tarvik"));

    const tvkticker::TickerCommandLine commandLine =
        tvkticker::ParseTickerArguments(QApplication::arguments());
    if (commandLine.helpAsked) {
        std::printf("%s\n", qPrintable(commandLine.usage));
        return 0;
    }
    if (!commandLine.problem.isEmpty()) {
        std::fprintf(stderr, "tvkticker: %s\n\n%s\n", qPrintable(commandLine.problem),
                     qPrintable(commandLine.usage));
        return 2;
    }

    tvkticker::TForm1 form(commandLine.settings);
    form.show();
    form.FormCreate();
    return QApplication::exec();
}
