#pragma once

// The converter without its window: tvktext [--font FONT] INPUT -o OUTPUT.

#include <QStringList>

namespace tvktext {

// Exit codes of the command-line form.
inline constexpr int ExitConverted = 0;
inline constexpr int ExitFailed = 1;  // the glyph table, the input or the output failed
inline constexpr int ExitUsage = 2;   // the arguments were wrong

// Converts the text file named in `arguments` (the program name first; "-" reads standard
// input) into the picture file named by -o, exactly as the window would write the same text.
// Reports failures, and characters replaced by "?", on standard error. Needs a core application
// object but no window system.
int RunCommandLine(const QStringList& arguments);

}  // namespace tvktext
