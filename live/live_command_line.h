#pragma once

// tvklive [--port NAME]: the port given takes the place of the one remembered from the last run.

#include <QStringList>
#include <optional>

#include "tvkgui/remembered.h"

namespace tvklive {

// Reads the program's arguments (its path first) into `given`. Empty when the program goes on;
// otherwise the exit status to end with at once, the help, the version or the mistake printed.
std::optional<int> ReadLiveArguments(const QStringList& arguments, tvkgui::Remembered& given);

}  // namespace tvklive
