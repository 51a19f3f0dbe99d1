#include "tvkticker/command_line.h"

#include <QLineEdit>
#include <QSlider>
#include <QTimer>

#include "tvkgui/command_line.h"
#include "tvkticker/ticker_window.h"

TickerCommandLine ParseTickerArguments(const QStringList& arguments) {
    tvkgui::ProgramCommandLine commandLine(
        QStringLiteral("tvkticker"), QStringLiteral("Scrolls a picture file across the display."));
    QCommandLineParser& parser = commandLine.parser;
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
    result.usage = commandLine.Usage();
    switch (commandLine.Parse(arguments)) {
        case tvkgui::ProgramCommandLine::Outcome::Wrong:
            result.problem = parser.errorText();
            return result;
        case tvkgui::ProgramCommandLine::Outcome::Help:
            result.helpAsked = true;
            return result;
        case tvkgui::ProgramCommandLine::Outcome::Version:
            result.version = commandLine.VersionText();
            return result;
        case tvkgui::ProgramCommandLine::Outcome::GoOn:
            break;
    }

    TickerOptions& options = result.options;
    if (parser.isSet(port)) options.port = parser.value(port);
    if (parser.isSet(speed)) {
        bool isNumber = false;
        const int value = parser.value(speed).toInt(&isNumber);
        if (!isNumber || value < 0 || value > 10) {
            result.problem = QStringLiteral("--speed takes a whole number from 0 to 10, not %1")
                                 .arg(parser.value(speed));
            return result;
        }
        options.speed = value;
    }
    options.start = parser.isSet(start);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        result.problem = QStringLiteral("only one picture file can be given");
        return result;
    }
    if (!files.isEmpty()) options.file = files.front();
    return result;
}

void ApplyTickerOptions(TForm1& form, const TickerOptions& options) {
    if (options.port) form.findChild<QLineEdit*>(QStringLiteral("PNum"))->setText(*options.port);
    if (options.speed)
        form.findChild<QSlider*>(QStringLiteral("SpeedBar"))->setValue(*options.speed);
    if (options.file) form.LoadPicture(*options.file);
    if (options.start) QTimer::singleShot(0, &form, &TForm1::BStartPauseClick);
}
