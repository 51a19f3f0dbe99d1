#pragma once

// tvkclock [--port NAME] [--send] [--position N]: each option given takes the place of what the
// clock remembers from its last run.

#include <QStringList>
#include <optional>

#include "tvkgui/remembered.h"

namespace tvkclock {

// Reads the program's arguments (its path first) into `given`. Empty when the program goes on;
// otherwise the exit status to end with at once, the help, the version or the mistake printed.
std::optional<int> ReadClockArguments(const QStringList& arguments, tvkgui::Remembered& given);

}  // namespace tvkclock
