/*
 * Lays the command-line options over the settings remembered from the last run. Parsing comes
 * first and may already end the program; stray words are refused next, and then each option given
 * overwrites its own field, so an absent option leaves the remembered value alone. A later check
 * can still refuse after earlier fields were written, so `given` is meant for use only when the
 * result is empty.
 */
#include "clock_command_line.h"

#include "clock_window.h"
#include "tvkgui/command_line.h"

namespace tvkclock {

std::optional<int> ReadClockArguments(const QStringList& arguments, tvkgui::Remembered& given) {
    tvkgui::ProgramCommandLine commandLine(
        QStringLiteral("tvkclock"), QStringLiteral("Shows the time of day on the Tarvik display."));
    QCommandLineParser& parser = commandLine.parser;
    const QCommandLineOption port = tvkgui::PortOption();
    const QCommandLineOption send(QStringLiteral("send"),
                                  QStringLiteral("Switch display output on from the start."));
    const QCommandLineOption noSend(
        QStringLiteral("no-send"),
        QStringLiteral("Keep display output off at the start, whatever was used last."));
    const QCommandLineOption position(
        QStringLiteral("position"),
        QStringLiteral("Text cell where the time starts on the display, 0 to %1 (default: the "
                       "last one used, or 0).")
            .arg(MaxPosition),
        QStringLiteral("N"));
    parser.addOptions({port, send, noSend, position});
    if (const auto ended = commandLine.Read(arguments)) return ended;
    if (!parser.positionalArguments().isEmpty()) {
        return commandLine.Refuse(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    }

    if (parser.isSet(port)) given.port = parser.value(port);
    // The pair is refused because the two assignments below would otherwise let --no-send win
    // silently.
    if (parser.isSet(send) && parser.isSet(noSend)) {
        return commandLine.Refuse(QStringLiteral("--send and --no-send cannot both be given"));
    }
    if (parser.isSet(send)) given.send = true;
    if (parser.isSet(noSend)) given.send = false;
    if (parser.isSet(position)) {
        bool isNumber = false;
        given.position = parser.value(position).toInt(&isNumber);
        // toInt gives 0 for text it cannot read, so the flag is what tells "abc" from a real 0.
        if (!isNumber || *given.position < 0 || *given.position > MaxPosition) {
            return commandLine.Refuse(
                QStringLiteral("--position takes a whole number from 0 to %1, not %2")
                    .arg(MaxPosition)
                    .arg(parser.value(position)));
        }
    }
    return std::nullopt;
}

}  // namespace tvkclock
