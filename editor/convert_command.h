#pragma once

// tvkeditor --convert IN -o OUT: a picture file to a PNG image or an image to a picture file,
// chosen by OUT's extension (.tvk, or .png), without a window.

#include <QString>

namespace tvkeditor {

inline constexpr int ExitConverted = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitWrongArguments = 2;

// Whether the command line asks for a conversion rather than the window.
bool AsksForConversion(int argc, char* argv[]);

// Parses and runs the conversion under a QCoreApplication; prints failures on standard error.
int RunConversion(int argc, char* argv[]);

// Converts `input` to `output`. Returns an empty string when done, otherwise why not; a failed
// conversion leaves `output` as it was.
QString Convert(const QString& input, const QString& output);

}  // namespace tvkeditor
