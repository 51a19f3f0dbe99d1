/*
 * Turns the argument list into a plain result the caller can act on without touching the parser,
 * then joins it with the remembered values into the window's settings. Parsing returns at the
 * first thing that settles the outcome, so a result with help, version or a problem set may have
 * other fields still at their defaults. Nothing here prints or exits; the caller does that.
 */
#include "tvkticker/command_line.h"

#include <QCommandLineParser>

#include "tvkgui/command_line.h"

namespace tvkticker {

TickerCommandLine ParseTickerArguments(const QStringList& arguments) {
    tvkgui::ProgramCommandLine commandLine(
        QStringLiteral("tvkticker"), QStringLiteral("Scrolls a picture file across the display."));
    QCommandLineParser& parser = commandLine.parser;
    const QCommandLineOption port = tvkgui::PortOption();
    const QCommandLineOption speed(
        QStringLiteral("speed"),
        QStringLiteral("Columns moved per frame, 0 to 10 (default: the last used, or 1)."),
        QStringLiteral("N"));
    const QCommandLineOption start(QStringLiteral("start"),
                                   QStringLiteral("Start the running line at once."));
    parser.addOption(port);
    parser.addOption(speed);
    parser.addOption(start);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A picture to load."),
                                 QStringLiteral("[FILE]"));

    TickerCommandLine result;
    // Filled before parsing, because the caller prints it for help and also after a problem.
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

    // Set only when the option was given, so that StartSettings can tell an absent value from a
    // given one.
    if (parser.isSet(port)) result.given.port = parser.value(port);
    if (parser.isSet(speed)) {
        bool isNumber = false;
        const int value = parser.value(speed).toInt(&isNumber);
        // toInt gives 0 for text it cannot read, and 0 is a valid speed, so the flag must be
        // tested too: "abc" is refused by the flag, 11 and -1 by the range.
        if (!isNumber || value < 0 || value > MaxSpeed) {
            result.problem = QStringLiteral("--speed takes a whole number from 0 to %1, not %2")
                                 .arg(MaxSpeed)
                                 .arg(parser.value(speed));
            return result;
        }
        result.given.speed = value;
    }
    result.start = parser.isSet(start);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        result.problem = QStringLiteral("only one picture file can be given");
        return result;
    }
    if (!files.isEmpty()) result.file = files.front();
    return result;
}

TickerSettings StartSettings(const tvkgui::Memory& memory, const TickerCommandLine& commandLine) {
    // The shared merge takes the port and the speed; start and file come from the command line
    // alone.
    TickerSettings settings = tvkgui::StartSettings<TickerSettings>(memory, commandLine.given);
    settings.start = commandLine.start;
    settings.file = commandLine.file;
    return settings;
}

}  // namespace tvkticker
