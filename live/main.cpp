// tvklive [--port NAME]: what is typed goes to the Tarvik display at once.

#include <QApplication>
#include <QCommandLineParser>

#include "live_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tvklive"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows typed text on the Tarvik display."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Serial port to open at start (default COM1)."),
                                  QStringLiteral("NAME"));
    parser.addOption(port);
    parser.process(app);

    tvklive::LiveSettings settings;
    if (parser.isSet(port)) settings.port = parser.value(port);

    tvklive::LiveWindow window(settings);
    window.FormCreate();
    window.show();
    return app.exec();
}
