// tvkclock [--port NAME] [--send] [--position N]: the time of day on the Tarvik display.

#include <QApplication>

#include "clock_icon.h"
#include "clock_window.h"
#include "tvkgui/application.h"
#include "tvkgui/command_line.h"

int main(int argc, char* argv[]) {
    tvkgui::ProgramCommandLine commandLine(
        QStringLiteral("tvkclock"), QStringLiteral("Shows the time of day on the Tarvik display."));
    QCommandLineParser& parser = commandLine.parser;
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
    if (const auto ended = commandLine.Read(tvkgui::ArgumentList(argc, argv))) return *ended;
    if (!parser.positionalArguments().isEmpty()) {
        return commandLine.Refuse(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    }

    tvkclock::ClockSettings settings;
    if (parser.isSet(port)) settings.port = parser.value(port);
    settings.send = parser.isSet(send);
    if (parser.isSet(position)) {
        bool isNumber = false;
        settings.position = parser.value(position).toInt(&isNumber);
        if (!isNumber || settings.position < 0 || settings.position > tvkclock::MaxPosition) {
            return commandLine.Refuse(
                QStringLiteral("--position takes a whole number from 0 to %1, not %2")
                    .arg(tvkclock::MaxPosition)
                    .arg(parser.value(position)));
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tvkclock"));
    tvkgui::SetUpWindowProgram(app, QStringLiteral("tvkclock"));
    QApplication::setWindowIcon(tvkclock::ClockIcon());  // the time drawn, as in the tray
    tvkclock::ClockWindow window(settings);
    window.FormCreate();
    window.show();
    return app.exec();
}
