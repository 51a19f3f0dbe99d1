#pragma once

// The converter without its window: tvktext [--font FONT] INPUT -o OUTPUT.

#include <QStringList>

#include "tvk/program.h"

namespace tvktext {

// The exit statuses of the command-line form, as tvktext(1) gives them.
using tvk::ExitDone;
using tvk::ExitFailed;  // the glyph table, the input or the output failed
using tvk::ExitUsage;   // the arguments were wrong

// Converts the text file named in `arguments` (the program name first; "-" reads standard
// input) into the picture file named by -o, exactly as the window would write the same text.
// Reports failures, and characters replaced by "?", on standard error. Needs a core application
// object but no window system.
int RunCommandLine(const QStringList& arguments);

}  // namespace tvktext
