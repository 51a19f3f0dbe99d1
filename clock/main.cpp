// tvkclock [--port NAME] [--send] [--position N]: the time of day on the Tarvik display.

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "clock_icon.h"
#include "clock_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tvkclock"));
    QApplication::setWindowIcon(tvkclock::ClockIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows the time of day on the Tarvik display."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Serial port to open at start (default COM1)."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption send(QStringLiteral("send"),
                                  QStringLiteral("Switch display output on from the start."));
    const QCommandLineOption position(
        QStringLiteral("position"),
        QStringLiteral("Text cell where the time starts on the display, 0 to %1 (default 0).")
            .arg(tvkclock::MaxPosition),
        QStringLiteral("N"));
    parser.addOptions({port, send, position});
    parser.process(app);

    tvkclock::ClockSettings settings;
    if (parser.isSet(port)) settings.port = parser.value(port);
    settings.send = parser.isSet(send);
    if (parser.isSet(position)) {
        bool isNumber = false;
        settings.position = parser.value(position).toInt(&isNumber);
        if (!isNumber || settings.position < 0 || settings.position > tvkclock::MaxPosition) {
            std::fprintf(stderr, "tvkclock: --position takes a whole number from 0 to %d\n",
                         tvkclock::MaxPosition);
            return 2;
        }
    }

    tvkclock::ClockWindow window(settings);
    window.FormCreate();
    window.show();
    return app.exec();
}
