/*
 * Turns the arguments into either an exit status or a port in the caller's `given`, which is
 * written last, so that an early end leaves it untouched.
 */
#include "live_command_line.h"

#include "live_window.h"
#include "tvkgui/command_line.h"

namespace tvklive {

std::optional<int> ReadLiveArguments(const QStringList& arguments, tvkgui::Remembered& given) {
    tvkgui::ProgramCommandLine commandLine(
        QStringLiteral("tvklive"), QStringLiteral("Shows typed text on the Tarvik display."));
    const QCommandLineOption port = tvkgui::PortOption();
    commandLine.parser.addOption(port);
    if (const auto ended = commandLine.Read(arguments)) return ended;
    if (const QStringList extra = commandLine.parser.positionalArguments(); !extra.isEmpty()) {
        return commandLine.Refuse(QStringLiteral("unexpected argument %1").arg(extra.first()));
    }
    // Without the option `given` keeps its port as it was.
    if (commandLine.parser.isSet(port)) given.port = commandLine.parser.value(port);
    return std::nullopt;
}

}  // namespace tvklive
