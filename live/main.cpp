// tvklive [--port NAME]: what is typed goes to the Tarvik display at once.

#include <QApplication>

#include "live_window.h"
#include "tvkgui/application.h"
#include "tvkgui/command_line.h"

int main(int argc, char* argv[]) {
    tvkgui::ProgramCommandLine commandLine(
        QStringLiteral("tvklive"), QStringLiteral("Shows typed text on the Tarvik display."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Serial port to open at start (default COM1)."),
                                  QStringLiteral("NAME"));
    commandLine.parser.addOption(port);
    if (const auto ended = commandLine.Read(tvkgui::ArgumentList(argc, argv))) return *ended;
    if (const QStringList extra = commandLine.parser.positionalArguments(); !extra.isEmpty()) {
        return commandLine.Refuse(QStringLiteral("unexpected argument %1").arg(extra.first()));
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tvklive"));
    tvkgui::SetUpWindowProgram(app, QStringLiteral("tvklive"));
    tvklive::LiveSettings settings;
    if (commandLine.parser.isSet(port)) settings.port = commandLine.parser.value(port);

    tvklive::LiveWindow window(settings);
    window.FormCreate();
    window.show();
    return app.exec();
}
