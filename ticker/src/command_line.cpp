#include "tvkticker/command_line.h"

#include <QCommandLineParser>

namespace tvkticker {

TickerCommandLine ParseTickerArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Scrolls a picture file across the display."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The serial port of the display."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption speed(QStringLiteral("speed"),
                                   QStringLiteral("Columns moved per frame, 0 to 10."),
                                   QStringLiteral("N"));
    const QCommandLineOption start(QStringLiteral("start"),
                                   QStringLiteral("Start the running line at once."));
    parser.addOption(port);
    parser.addOption(speed);
    parser.addOption(start);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A picture to load."),
                                 QStringLiteral("[FILE]"));

    TickerCommandLine result;
    result.usage = parser.helpText();
    if (!parser.parse(arguments)) {
        result.problem = parser.errorText();
        return result;
    }
    result.helpAsked = parser.isSet(help);

    TickerSettings& settings = result.settings;
    if (parser.isSet(port)) settings.port = parser.value(port);
    if (parser.isSet(speed)) {
        bool isNumber = false;
        const int value = parser.value(speed).toInt(&isNumber);
        if (!isNumber || value < 0 || value > MaxSpeed) {
            result.problem = QStringLiteral("--speed takes a whole number from 0 to 10.");
            return result;
        }
        settings.speed = value;
    }
    settings.start = parser.isSet(start);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        result.problem = QStringLiteral("Only one picture file can be given.");
        return result;
    }
    if (!files.isEmpty()) settings.file = files.front();
    return result;
}

}  // namespace tvkticker
